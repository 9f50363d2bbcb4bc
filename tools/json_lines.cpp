// JSON lines as the batch tools read and write them.
#include "tools/json_lines.h"

#include <stdio.h>

namespace wl {
namespace json {
namespace {

void skip_ws(std::string_view s, size_t& i) {
  while (i < s.size() &&
         (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
    ++i;
}

// The ranges pick the shortest form: 0xE9 takes the second branch and becomes C3 A9.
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

// Leaves `i` alone, so that `parse_string` can test the second half of a pair before consuming it.
// Each digit shifts the earlier ones up: `00e9` gives 14 * 16 + 9 = 233.
bool parse_hex4(std::string_view s, size_t i, uint32_t& v) {
  if (i + 4 > s.size()) return false;
  v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    char c = s[k];
    uint32_t d = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                 : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                 : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                        : 16;
    if (d == 16) return false;
    v = v * 16 + d;
  }
  return true;
}

// A JSON string at `i` (at its opening quote); decoded into `out`.
bool parse_string(std::string_view s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  while (i < s.size()) {
    // Moves past the byte at once, so on success `i` is just after the closing quote, where the
    // callers go on.
    char c = s[i++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= s.size()) return false;
    char e = s[i++];
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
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
        uint32_t v;
        if (!parse_hex4(s, i, v)) return false;
        i += 4;
        // Six more bytes make a whole second escape. They are consumed only when they hold a low
        // half; otherwise `i` stays and the main loop reads them next.
        if (v >= 0xD800 && v < 0xDC00 && i + 6 <= s.size() && s[i] == '\\' &&
            s[i + 1] == 'u') {
          uint32_t lo;
          if (parse_hex4(s, i + 2, lo) && lo >= 0xDC00 && lo < 0xE000) {
            // D834 and DD1E give 0x10000 + (0x34 << 10) + 0x11E = 0x1D11E.
            v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
            i += 6;
          }
        }
        append_utf8(out, v);
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// Skips any JSON value at `i`, iteratively.
bool skip_value(std::string_view s, size_t& i) {
  // Counts open containers. For `{"a":[1]}` it goes 1, 2, 1, 0 and the loop ends; a lone string or
  // number leaves it at 0 and takes one pass, which is why the test comes last.
  int depth = 0;
  do {
    skip_ws(s, i);
    if (i >= s.size()) return false;
    char c = s[i];
    if (c == '"') {
      // Strings are decoded and thrown away, so that a bracket inside quotes does not change the
      // depth.
      std::string ignored;
      if (!parse_string(s, i, ignored)) return false;
    } else if (c == '{' || c == '[') {
      ++depth;
      ++i;
    } else if (c == '}' || c == ']') {
      --depth;
      ++i;
    } else if (c == ',' || c == ':') {
      ++i;
    } else {
      // The first character is none of the stops, as the branches above took those, so this moves
      // at least one byte and the outer loop cannot stall.
      while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' &&
             s[i] != ' ' && s[i] != '\n')
        ++i;
    }
  } while (depth > 0);
  return true;
}

}  // namespace

bool parse_line(std::string_view s, std::string& id, std::string& src) {
  size_t i = 0;
  skip_ws(s, i);
  if (i >= s.size() || s[i] != '{') return false;
  ++i;
  bool have_src = false;
  while (true) {
    skip_ws(s, i);
    // At the end of the input this does not match, and `parse_string` below then refuses the
    // truncated line.
    if (i < s.size() && s[i] == '}') break;
    std::string key;
    if (!parse_string(s, i, key)) return false;
    skip_ws(s, i);
    if (i >= s.size() || s[i] != ':') return false;
    ++i;
    skip_ws(s, i);
    size_t start = i;
    if (key == "src") {
      if (!parse_string(s, i, src)) return false;
      have_src = true;
    } else {
      if (!skip_value(s, i)) return false;
      // Copies the source text undecoded, so a string id keeps its quotes.
      if (key == "id") id.assign(s.data() + start, i - start);
    }
    skip_ws(s, i);
    if (i < s.size() && s[i] == ',') ++i;
  }
  if (id.empty()) id = "null";
  return have_src;
}

void append_string(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    // The comparison with 0x20 needs an unsigned value: a signed byte of a UTF-8 sequence would be
    // negative and be escaped as a control character.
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

}  // namespace json
}  // namespace wl
