// JSON lines as the batch tools read and write them.
#include "support/json_lines.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "support/json.h"

namespace wl {
namespace json {

// Takes `src` decoded but `id` as raw JSON text, so `"id": "a"` yields the three characters `"a"`
// and a number keeps its spelling. Other members are checked and dropped. `id` is not cleared at
// the start, so the caller must pass it empty.
bool parse_line(std::string_view line, std::string& id, std::string& src,
                std::string* error) {
  size_t i = 0;
  bool have_src = false;
  // Captures `i` by reference, so the column is where reading stopped, counted in bytes from 1.
  auto failed = [&](const char* message) {
    if (error) {
      char at[32];
      snprintf(at, sizeof at, " (column %zu)", i + 1);
      *error = std::string(message) + at;
    }
    return false;
  };
  skip_space(line, i);
  if (i >= line.size() || line[i] != '{')
    return failed("expected a JSON object");
  ++i;
  bool first = true;
  while (true) {
    skip_space(line, i);
    if (i >= line.size()) return failed("truncated line");
    if (line[i] == '}') {
      ++i;
      break;
    }
    // From the second member on a comma must come first. A key must then follow it, so
    // `{"src":"a",}` is rejected.
    if (!first) {
      if (line[i] != ',') return failed("expected `,` or `}`");
      ++i;
      skip_space(line, i);
    }
    first = false;
    std::string key;
    if (i >= line.size() || line[i] != '"') return failed("expected a string");
    if (const char* bad = read_string(line, i, key)) return failed(bad);
    skip_space(line, i);
    if (i >= line.size() || line[i] != ':') return failed("expected `:`");
    ++i;
    skip_space(line, i);
    size_t start = i;
    if (key == "src") {
      if (i >= line.size() || line[i] != '"')
        return failed("\"src\" is not a string");
      // read_string appends, so without this a repeated `src` would be joined to the earlier one;
      // as it is, the last one wins.
      src.clear();
      if (const char* bad = read_string(line, i, src)) return failed(bad);
      have_src = true;
    } else {
      if (const char* bad = read_value(line, i, nullptr)) {
        // A value cut off by the line's end, not a string left open.
        bool cut = i >= line.size() && strcmp(bad, "unterminated string") != 0;
        return failed(cut ? "truncated line" : bad);
      }
      // `start` lies after the white space and read_value stops right behind the value, so the
      // text has no padding.
      if (key == "id") id.assign(line.data() + start, i - start);
    }
  }
  skip_space(line, i);
  if (i < line.size()) return failed("text after the object");
  if (!have_src) {
    // The whole line is at fault, so column 1 is reported.
    i = 0;
    return failed("no \"src\" member");
  }
  if (id.empty()) id = "null";
  return true;
}

const char* corpus_path() {
  const char* path = getenv("WIPELET_CORPUS");
  // A variable that is set but empty counts as unset.
  if (path != nullptr && *path != '\0') return path;
#ifdef WIPELET_CORPUS_DEFAULT
  return WIPELET_CORPUS_DEFAULT;
#else
  return "";
#endif
}

namespace {

// The shell command that decompresses `path` to standard output, the path
// quoted so that no character of it is read by the shell.
std::string xz_command(const char* path) {
#ifdef _WIN32
  // cmd.exe: a Windows path holds no double quote.
  return std::string("xz -dc \"") + path + "\"";
#else
  std::string cmd = "xz -dc '";
  for (const char* c = path; *c; ++c) {
    // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: `it's` becomes `'it'\''s'`.
    if (*c == '\'') {
      cmd += "'\\''";
    } else {
      cmd += *c;
    }
  }
  return cmd + "'";
#endif
}

bool ends_with(const char* s, const char* tail) {
  size_t n = strlen(s), m = strlen(tail);
  // The length test comes first, as n - m would wrap around for a string shorter than the tail.
  return n >= m && strcmp(s + n - m, tail) == 0;
}

}  // namespace

CorpusLines read_corpus(const char* path) {
  CorpusLines c;
  struct stat st;
  // A path that cannot be found returns the untouched default result, without an error text.
  if (stat(path, &st) != 0) return c;
  // Failure is assumed from here on; status becomes 0 only at the end, once reading succeeded and
  // no line was bad.
  c.status = 2;
  bool compressed = ends_with(path, ".xz");
  FILE* f =
      compressed ? popen(xz_command(path).c_str(), "r") : fopen(path, "rb");
  if (f == nullptr) {
    c.error = compressed ? "cannot run xz" : "cannot open " + std::string(path);
    return c;
  }
  std::string line;
  char chunk[1 << 16];
  bool lines_ok = true;
  while (fgets(chunk, sizeof chunk, f)) {
    line += chunk;
    // fgets returns at most 65535 bytes at a time, so a longer line arrives in pieces and is
    // joined until its newline comes.
    if (line.back() != '\n') continue;
    std::string id, src;
    if (parse_line(line, id, src)) {
      // ids and srcs grow together, so equal indexes belong to the same line.
      c.ids.push_back(static_cast<std::string&&>(id));
      c.srcs.push_back(static_cast<std::string&&>(src));
    } else if (lines_ok) {
      // The first bad line alone is reported, cut to 200 bytes; later good lines are still
      // collected, but the status stays 2.
      lines_ok = false;
      c.error = "not a definition: " + line.substr(0, 200);
    }
    line.clear();
  }
  bool read_ok =
      compressed ? pclose(f) == 0 : (ferror(f) == 0) & (fclose(f) == 0);
  // A read failure replaces the message about a bad line.
  if (!read_ok) {
    c.error = compressed ? "xz failed" : "cannot read " + std::string(path);
  } else if (lines_ok) {
    c.status = 0;
  }
  return c;
}

}  // namespace json
}  // namespace wl
