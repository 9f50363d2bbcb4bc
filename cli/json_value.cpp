#include "cli/json_value.h"

#include <stdlib.h>

namespace wl {
namespace json {

const std::string Value::kEmpty;

const Value& Value::operator[](std::string_view key) const {
  static const Value null_value;
  for (const auto& m : members)
    if (m.first == key) return m.second;
  return null_value;
}

const std::string& Value::text(const std::string& fallback) const {
  return type == Type::String ? str : fallback;
}

namespace {

constexpr int kMaxDepth = 256;

void append_utf8(std::string& out, unsigned long c) {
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

struct Parser {
  std::string_view s;
  size_t i = 0;
  std::string error;

  bool fail(const char* message) {
    if (error.empty())
      error = std::string(message) + " (offset " + std::to_string(i) + ")";
    return false;
  }
  void ws() {
    while (i < s.size() &&
           (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
      ++i;
  }
  bool word(std::string_view w) {
    if (s.substr(i, w.size()) != w) return fail("expected a value");
    i += w.size();
    return true;
  }
  bool hex4(unsigned long& v) {
    if (i + 4 > s.size()) return fail("truncated \\u escape");
    std::string h(s.substr(i, 4));
    char* end;
    v = strtoul(h.c_str(), &end, 16);
    if (end != h.c_str() + 4) return fail("invalid \\u escape");
    i += 4;
    return true;
  }
  bool string(std::string& out) {
    ++i;  // the opening quote
    while (i < s.size()) {
      char c = s[i++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20)
        return fail("control character in a string");
      if (c != '\\') {
        out += c;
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
          unsigned long c1 = 0;
          if (!hex4(c1)) return false;
          if (c1 >= 0xD800 && c1 < 0xDC00 && s.substr(i, 2) == "\\u") {
            i += 2;
            unsigned long c2 = 0;
            if (!hex4(c2)) return false;
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          }
          append_utf8(out, c1);
          break;
        }
        default:
          return fail("invalid escape in a string");
      }
    }
    return fail("unterminated string");
  }
  bool value(Value& v, int depth) {
    if (depth > kMaxDepth) return fail("nesting is too deep");
    ws();
    if (i >= s.size()) return fail("expected a value");
    char c = s[i];
    if (c == '{') {
      v.type = Value::Type::Object;
      ++i;
      ws();
      if (i < s.size() && s[i] == '}') return ++i, true;
      while (true) {
        ws();
        if (i >= s.size() || s[i] != '"') return fail("expected a string");
        std::string key;
        if (!string(key)) return false;
        ws();
        if (i >= s.size() || s[i] != ':') return fail("expected `:`");
        ++i;
        v.members.emplace_back(std::move(key), Value());
        if (!value(v.members.back().second, depth + 1)) return false;
        ws();
        if (i < s.size() && s[i] == ',') {
          ++i;
        } else if (i < s.size() && s[i] == '}') {
          return ++i, true;
        } else {
          return fail("expected `,` or `}`");
        }
      }
    }
    if (c == '[') {
      v.type = Value::Type::Array;
      ++i;
      ws();
      if (i < s.size() && s[i] == ']') return ++i, true;
      while (true) {
        v.items.emplace_back();
        if (!value(v.items.back(), depth + 1)) return false;
        ws();
        if (i < s.size() && s[i] == ',') {
          ++i;
        } else if (i < s.size() && s[i] == ']') {
          return ++i, true;
        } else {
          return fail("expected `,` or `]`");
        }
      }
    }
    if (c == '"') {
      v.type = Value::Type::String;
      return string(v.str);
    }
    if (c == 't')
      return v.type = Value::Type::Bool, v.boolean = true, word("true");
    if (c == 'f') return v.type = Value::Type::Bool, word("false");
    if (c == 'n') return word("null");
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::string num;
      while (i < s.size() &&
             (s[i] == '-' || s[i] == '+' || s[i] == '.' || s[i] == 'e' ||
              s[i] == 'E' || (s[i] >= '0' && s[i] <= '9')))
        num += s[i++];
      char* end;
      v.type = Value::Type::Number;
      v.number = strtod(num.c_str(), &end);
      if (end != num.c_str() + num.size()) return fail("invalid number");
      return true;
    }
    return fail("expected a value");
  }
};

}  // namespace

bool parse(std::string_view text, Value& out, std::string& error) {
  Parser p{text, 0, std::string()};
  out = Value();
  if (!p.value(out, 0)) {
    error = p.error;
    return false;
  }
  p.ws();
  if (p.i != text.size()) {
    p.fail("text after the document");
    error = p.error;
    return false;
  }
  return true;
}

}  // namespace json
}  // namespace wl
