/*
 * Reads a JSON text by recursive descent into a tree of Value. parse drives the Parser, whose
 * methods share the position `i` and return false as soon as something does not fit, so a failure
 * unwinds through every level with the first error kept.
 */
#include "cli/json_value.h"

#include <stdlib.h>

#include "support/json_lines.h"

namespace wl {
namespace json {

// A missing key gives a shared null, as does a value that is not an object, so lookups can be
// chained without checks. With duplicate keys the first one wins.
const Value& Value::operator[](std::string_view key) const {
  static const Value null_value;
  for (const auto& m : members)
    if (m.first == key) return m.second;
  return null_value;
}

namespace {

// Bounds the recursion, so deeply nested input ends in an error and not in an exhausted stack.
constexpr int kMaxDepth = 256;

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
  bool string(std::string& out) {
    const char* bad = read_string(s, i, out);
    return bad == nullptr || fail(bad);
  }
  // `v` must be a fresh Value: `null` and `false` set no more than they need and rely on its
  // defaults.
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
        // After a comma the loop wants another key, so `{"a": 1,}` fails with `expected a string`.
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
      // The copy gives strtod the terminating NUL that a string_view lacks. Characters are
      // gathered loosely and strtod must use them all: `1-2` is collected whole, but strtod stops
      // after `1`, so it is refused.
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
  // Only white space may follow the value: `{} x` is an error at offset 3.
  if (p.i != text.size()) {
    p.fail("text after the document");
    error = p.error;
    return false;
  }
  return true;
}

}  // namespace json
}  // namespace wl
