// The one JSON reader: strict RFC 8259 values, with bounded nesting.
#include "support/json.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace wl {
namespace json {
namespace {

// Writes one code point in one to four bytes, six bits in each byte after the first. U+20AC takes
// the three-byte branch and gives E2 82 AC. The caller must pass no surrogate and nothing above
// 0x10FFFF; read_string sees to both.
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
    // 16 cannot be a hex digit's value, so it marks a bad character.
    uint32_t d = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                 : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                 : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                        : 16;
    if (d == 16) return "invalid \\u escape";
    v = v * 16 + d;
  }
  // `i` moves only on success; after an error it still points at the first of the four characters.
  i += 4;
  return nullptr;
}

// False past the end, so callers can test the next character without a bounds check of their own.
bool is_digit(std::string_view s, size_t i) {
  return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// `-? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?`, and no number
// character right after it.
const char* read_number(std::string_view s, size_t& i, Value* out) {
  size_t start = i;
  if (s[i] == '-') ++i;
  // A leading zero must stand alone: for `01` this takes the 0, and the check after the exponent
  // rejects the 1.
  if (is_digit(s, i) && s[i] == '0') {
    ++i;
  } else if (is_digit(s, i)) {
    while (is_digit(s, i)) ++i;
  } else {
    i = start;
    return "invalid number";
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!is_digit(s, i)) return "invalid number";
    while (is_digit(s, i)) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!is_digit(s, i)) return "invalid number";
    while (is_digit(s, i)) ++i;
  }
  if (i < s.size() && (is_digit(s, i) || s[i] == '.' || s[i] == 'e' ||
                       s[i] == 'E' || s[i] == '+' || s[i] == '-'))
    return "invalid number";
  if (out) {
    // strtod needs a terminating null, which a string_view does not promise, so the number is
    // copied out first.
    std::string text(s.substr(start, i - start));
    out->type = Value::Type::Number;
    out->number = strtod(text.c_str(), nullptr);
  }
  return nullptr;
}

const char* read_word(std::string_view s, size_t& i, std::string_view word) {
  // substr is cut at the end of the text, so a truncated `tru` simply compares unequal. What
  // follows the word is not checked here: `nullx` reads as null, and the caller then stops at the
  // `x`.
  if (s.substr(i, word.size()) != word) return "expected a value";
  i += word.size();
  return nullptr;
}

// Declared early because containers and values call each other.
const char* read_nested(std::string_view s, size_t& i, Value* out, int depth);

// An object or array whose opener is at `i`.
const char* read_container(std::string_view s, size_t& i, Value* out,
                           int depth) {
  bool object = s[i] == '{';
  char close = object ? '}' : ']';
  if (out) out->type = object ? Value::Type::Object : Value::Type::Array;
  ++i;
  skip_space(s, i);
  // An empty container is accepted here and nowhere later, so a trailing comma is an error: after
  // `[1,` the loop demands another value, and after a comma in an object another key.
  if (i < s.size() && s[i] == close) return ++i, nullptr;
  std::string ignored_key;
  while (true) {
    Value* item = nullptr;
    skip_space(s, i);
    if (object) {
      if (i >= s.size() || s[i] != '"') return "expected a string";
      std::string key;
      if (const char* bad = read_string(s, i, out ? key : ignored_key))
        return bad;
      skip_space(s, i);
      if (i >= s.size() || s[i] != ':') return "expected `:`";
      ++i;
      // `item` points into the vector that was just grown. It stays valid through the nested read,
      // because this container adds its next element after that call has returned. Repeated keys
      // are all kept, in order.
      if (out) {
        out->members.emplace_back(std::move(key), Value());
        item = &out->members.back().second;
      }
    } else if (out) {
      out->items.emplace_back();
      item = &out->items.back();
    }
    if (const char* bad = read_nested(s, i, item, depth + 1)) return bad;
    skip_space(s, i);
    if (i < s.size() && s[i] == ',') {
      ++i;
    } else if (i < s.size() && s[i] == close) {
      return ++i, nullptr;
    } else {
      return object ? "expected `,` or `}`" : "expected `,` or `]`";
    }
  }
}

const char* read_nested(std::string_view s, size_t& i, Value* out, int depth) {
  // The outermost value has depth 0, so 256 nested arrays pass when the innermost is empty, while
  // a number inside that one would be at depth 256 and fails. This bounds the recursion.
  if (depth >= kMaxDepth) return "nesting is too deep";
  skip_space(s, i);
  if (i >= s.size()) return "expected a value";
  char c = s[i];
  if (c == '{' || c == '[') return read_container(s, i, out, depth);
  if (c == '"') {
    std::string ignored;
    if (out) out->type = Value::Type::String;
    return read_string(s, i, out ? out->str : ignored);
  }
  if (c == '-' || (c >= '0' && c <= '9')) return read_number(s, i, out);
  if (c == 't' || c == 'f') {
    if (out) {
      out->type = Value::Type::Bool;
      out->boolean = c == 't';
    }
    return read_word(s, i, c == 't' ? "true" : "false");
  }
  // The type is not set for null; it relies on `out` being a fresh Value, whose type is already
  // Null.
  if (c == 'n') return read_word(s, i, "null");
  return "expected a value";
}

}  // namespace

// Scans in order, so the first of several equal keys wins. A value that is not an object has no
// members and gives the shared null value, which lets lookups be chained through missing keys.
const Value& Value::operator[](std::string_view key) const {
  static const Value null_value;
  for (const auto& m : members)
    if (m.first == key) return m.second;
  return null_value;
}

void skip_space(std::string_view s, size_t& i) {
  while (i < s.size() &&
         (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
    ++i;
}

// `out` should be a fresh Value, since strings, items and members are appended to what it holds.
// After an error it may be partly filled.
const char* read_value(std::string_view s, size_t& i, Value* out) {
  return read_nested(s, i, out, 0);
}

const char* read_string(std::string_view s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return "expected a string";
  ++i;
  while (i < s.size()) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and get taken for
    // control characters. Those bytes are copied unchanged.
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
        // The backslash's position, kept so that a lone surrogate is reported at the start of its
        // escape, even after a second escape was read.
        size_t escape = i - 2;
        uint32_t v;
        if (const char* bad = read_hex4(s, i, v)) return bad;
        bool high = v >= 0xD800 && v < 0xDC00;
        uint32_t lo = 0;
        // A high surrogate needs a low one directly after it. Without a second escape `lo` stays
        // 0, which fails the range test below.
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
        // Back over the escape letter and the backslash, so the reported offset is that of the
        // backslash.
        i -= 2;
        return "invalid escape in a string";
    }
  }
  return "unterminated string";
}

bool parse(std::string_view text, Value& out, std::string& error) {
  // Clears what an earlier parse left, since the reader appends.
  out = Value();
  size_t i = 0;
  const char* bad = read_value(text, i, &out);
  if (bad == nullptr) {
    skip_space(text, i);
    // One document must fill the text: for `1 x` the reader stops after the 1, the space is
    // skipped, and the error names offset 2.
    if (i != text.size()) bad = "text after the document";
  }
  if (bad == nullptr) return true;
  error = std::string(bad) + " (offset " + std::to_string(i) + ")";
  return false;
}

void append_string(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    // Unsigned for the same reason as in read_string: bytes from 0x80 up must reach the last
    // branch and be copied as they are.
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
