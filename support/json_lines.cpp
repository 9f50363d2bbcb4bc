// JSON lines as the batch tools read and write them.
#include "support/json_lines.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

namespace wl {
namespace json {
namespace {

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A `\u` escape's code unit: the four hex digits at `i`, moved over.
const char* read_hex4(std::string_view s, size_t& i, uint32_t& v) {
  if (i + 4 > s.size()) return "truncated \\u escape";
  v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    char c = s[k];
    uint32_t d = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                 : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                 : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                        : 16;
    if (d == 16) return "invalid \\u escape";
    v = v * 16 + d;
  }
  i += 4;
  return nullptr;
}

}  // namespace

const char* read_string(std::string_view s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return "expected a string";
  ++i;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      ++i;
      return nullptr;
    }
    if (c < 0x20) return "control character in a string";
    ++i;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (i >= s.size()) break;
    char e = s[i++];
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        size_t escape = i - 2;
        uint32_t v;
        if (const char* bad = read_hex4(s, i, v)) return bad;
        bool high = v >= 0xD800 && v < 0xDC00;
        uint32_t lo = 0;
        if (high && s.substr(i, 2) == "\\u") {
          i += 2;
          if (const char* bad = read_hex4(s, i, lo)) return bad;
        }
        if ((v >= 0xDC00 && v < 0xE000) ||
            (high && (lo < 0xDC00 || lo >= 0xE000))) {
          i = escape;
          return "lone surrogate escape";
        }
        if (high) v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
        append_utf8(out, v);
        break;
      }
      default:
        i -= 2;
        return "invalid escape in a string";
    }
  }
  return "unterminated string";
}

namespace {

// A reader over one line. The first error stops it; `error` then holds the
// message and `i` the offset where reading stopped.
struct Reader {
  std::string_view s;
  size_t i = 0;
  std::string error;

  bool fail(const char* message) {
    if (error.empty()) error = message;
    return false;
  }
  bool at_end() const { return i >= s.size(); }

  void skip_ws() {
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
      ++i;
  }

  // A string at `i` (its opening quote), decoded into `out`.
  bool string(std::string& out) {
    const char* bad = read_string(s, i, out);
    return bad == nullptr || fail(bad);
  }

  // A number, `true`, `false` or `null`.
  bool scalar() {
    size_t start = i;
    while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' &&
           s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n')
      ++i;
    std::string_view word = s.substr(start, i - start);
    if (word == "true" || word == "false" || word == "null") return true;
    bool digit = false;
    for (char c : word) {
      if (c >= '0' && c <= '9') {
        digit = true;
      } else if (c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') {
        i = start;
        return fail("expected a value");
      }
    }
    if (!digit) {
      i = start;
      return fail("expected a value");
    }
    return true;
  }

  // Any value, nested ones read with an explicit stack.
  bool value() {
    std::vector<char> open;  // the closers still due
    while (true) {
      // A value is due here; an empty container may close instead.
      skip_ws();
      if (at_end()) return fail("truncated line");
      char c = s[i];
      if (c == '{' || c == '[') {
        open.push_back(c == '{' ? '}' : ']');
        ++i;
        skip_ws();
        if (!at_end() && s[i] == open.back()) {
          ++i;
          open.pop_back();
        } else {
          continue;
        }
      } else if (c == '"') {
        std::string ignored;
        if (!string(ignored)) return false;
      } else if (c == '}' || c == ']' || c == ',' || c == ':') {
        return fail("expected a value");
      } else if (!scalar()) {
        return false;
      }
      // After a value: a separator, or closers.
      while (true) {
        if (open.empty()) return true;
        skip_ws();
        if (at_end()) return fail("truncated line");
        if (s[i] == open.back()) {
          ++i;
          open.pop_back();
          continue;
        }
        if (s[i] == ',' || (s[i] == ':' && open.back() == '}')) {
          ++i;
          break;
        }
        return fail(open.back() == '}' ? "expected `,` or `}`"
                                       : "expected `,` or `]`");
      }
    }
  }
};

}  // namespace

bool parse_line(std::string_view line, std::string& id, std::string& src,
                std::string* error) {
  Reader r;
  r.s = line;
  bool have_src = false;
  auto failed = [&]() {
    if (error) {
      char at[32];
      snprintf(at, sizeof at, " (column %zu)", r.i + 1);
      *error = r.error + at;
    }
    return false;
  };
  r.skip_ws();
  if (r.at_end() || line[r.i] != '{') {
    r.fail("expected a JSON object");
    return failed();
  }
  ++r.i;
  r.skip_ws();
  bool first = true;
  while (true) {
    r.skip_ws();
    if (r.at_end()) {
      r.fail("truncated line");
      return failed();
    }
    if (line[r.i] == '}') {
      ++r.i;
      break;
    }
    if (!first) {
      if (line[r.i] != ',') {
        r.fail("expected `,` or `}`");
        return failed();
      }
      ++r.i;
      r.skip_ws();
    }
    first = false;
    std::string key;
    if (!r.string(key)) return failed();
    r.skip_ws();
    if (r.at_end() || line[r.i] != ':') {
      r.fail(r.at_end() ? "truncated line" : "expected `:`");
      return failed();
    }
    ++r.i;
    r.skip_ws();
    size_t start = r.i;
    if (key == "src") {
      if (r.at_end() || line[r.i] != '"') {
        r.fail(r.at_end() ? "truncated line" : "\"src\" is not a string");
        return failed();
      }
      src.clear();
      if (!r.string(src)) return failed();
      have_src = true;
    } else {
      if (!r.value()) return failed();
      if (key == "id") id.assign(line.data() + start, r.i - start);
    }
  }
  r.skip_ws();
  if (!r.at_end()) {
    r.fail("text after the object");
    return failed();
  }
  if (!have_src) {
    r.i = 0;
    r.fail("no \"src\" member");
    return failed();
  }
  if (id.empty()) id = "null";
  return true;
}

void append_string(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20) {
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  out += '"';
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
  return n >= m && strcmp(s + n - m, tail) == 0;
}

}  // namespace

CorpusLines read_corpus(const char* path) {
  CorpusLines c;
  const char* chosen = getenv("WIPELET_CORPUS");
  if (chosen != nullptr && *chosen != '\0') path = chosen;
  struct stat st;
  if (stat(path, &st) != 0) return c;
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
    if (line.back() != '\n') continue;
    std::string id, src;
    if (parse_line(line, id, src)) {
      c.ids.push_back(static_cast<std::string&&>(id));
      c.srcs.push_back(static_cast<std::string&&>(src));
    } else if (lines_ok) {
      lines_ok = false;
      c.error = "not a definition: " + line.substr(0, 200);
    }
    line.clear();
  }
  bool read_ok =
      compressed ? pclose(f) == 0 : (ferror(f) == 0) & (fclose(f) == 0);
  if (!read_ok) {
    c.error = compressed ? "xz failed" : "cannot read " + std::string(path);
  } else if (lines_ok) {
    c.status = 0;
  }
  return c;
}

}  // namespace json
}  // namespace wl
