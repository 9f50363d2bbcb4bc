/*
 * Reads a file or standard input whole into a string, scans a text for its first unusable byte,
 * and tests and normalises the spelling of paths. Reading and checking are separate steps:
 * read_input takes any bytes, so a caller that needs clean UTF-8 passes the result to check_text,
 * which reports a position instead of changing the text. Opening files and telling folders apart
 * is left to the platform's functions declared in cli_io.h.
 */
#include "cli/cli_io.h"

#include <errno.h>
#include <string.h>

namespace wl {
namespace cli {

std::string input_name(const char* path) {
  if (path == nullptr || strcmp(path, "-") == 0) return "<stdin>";
  return path;
}

namespace {

bool read_all(FILE* f, std::string& out, std::string& error) {
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  // A zero from fread means either the end or a failure, and only ferror tells them apart. Bytes
  // read before a failure stay in `out`.
  if (ferror(f)) {
    error = strerror(errno);
    return false;
  }
  return true;
}

// Length of the UTF-8 sequence at `i`, or 0 when it is not one: overlong
// forms, surrogates and code points past U+10FFFF are refused.
size_t utf8_length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t len;
  uint32_t cp, min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Tested before the loop below, so a sequence cut off by the end of the text is refused without
  // reading past the view.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // `min` is the smallest code point that needs `len` bytes: C0 80 decodes to 0, below 0x80, and
  // is refused, as is ED A0 80, which gives the surrogate 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
  return len;
}

}  // namespace

bool read_input(const char* path, std::string& out, std::string& error) {
  if (path == nullptr || strcmp(path, "-") == 0)
    return read_all(stdin, out, error);
  FILE* f = open_file(path, "rb");
  if (!f) {
    // Windows refuses a folder as a file without saying why.
    error = is_directory(path) ? "Is a directory" : strerror(errno);
    return false;
  }
  bool ok = read_all(f, out, error);
  fclose(f);
  return ok;
}

TextProblem check_text(std::string_view text) {
  TextProblem p;
  // Line and column are counted along the way, so a long text is read once.
  uint32_t line = 1, column = 1;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = utf8_length(text, i);
    // NUL is a valid one-byte sequence with length 1, so it needs its own test.
    if (len == 0 || c == 0) {
      p.line = line;
      p.column = column;
      if (c == 0) {
        p.message = "NUL character";
      } else {
        char msg[64];
        snprintf(msg, sizeof msg, "invalid UTF-8 (byte 0x%02X)", c);
        p.message = msg;
      }
      return p;
    }
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    // The index moves by bytes but the column by one, so a two-byte `é` takes one column.
    i += len;
  }
  return p;
}

std::string portable_path(std::string path) {
#ifdef _WIN32
  for (char& c : path)
    if (c == '\\') c = '/';
  // Tested before the shorter prefix, which also matches it. `//?/UNC/srv/x` loses six characters
  // to become `C/srv/x`, and the `C` is then overwritten to give `//srv/x`.
  if (path.compare(0, 8, "//?/UNC/") == 0) {
    path.erase(0, 6);
    path[0] = '/';
  } else if (path.compare(0, 4, "//?/") == 0) {
    path.erase(0, 4);
  }
#endif
  return path;
}

bool is_absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return true;
#ifdef _WIN32
  if (!path.empty() && path[0] == '\\') return true;
  // The separator is required because `C:x` is relative to the current folder of drive C.
  return path.size() >= 3 && path[1] == ':' &&
         (path[2] == '/' || path[2] == '\\') &&
         ((path[0] >= 'A' && path[0] <= 'Z') ||
          (path[0] >= 'a' && path[0] <= 'z'));
#else
  return false;
#endif
}

}  // namespace cli
}  // namespace wl
