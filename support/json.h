// JSON (RFC 8259), read strictly: the one reader of the CLI's documents
// (the audit baseline, `cargo metadata`) and of the JSON lines of the batch
// tools and the corpus.
#ifndef WIPELET_SUPPORT_JSON_H
#define WIPELET_SUPPORT_JSON_H

#include <stddef.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wl {
namespace json {

struct Value {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string str;
  std::vector<Value> items;                            // array
  std::vector<std::pair<std::string, Value>> members;  // object, in order

  // The member `key` of an object, or a null value.
  const Value& operator[](std::string_view key) const;
  bool is_null() const { return type == Type::Null; }
};

// Values nested more deeply than this many levels are an error, not a
// deeper stack.
constexpr int kMaxDepth = 256;

// Moves `i` past white space.
void skip_space(std::string_view s, size_t& i);

// Reads the value at `i` (after white space) into `out`, or only checks it
// when `out` is null, and moves `i` past it. Null when it is one; else the
// reason, with `i` where the fault is.
const char* read_value(std::string_view s, size_t& i, Value* out);

// Decodes the JSON string whose opening quote is at `i` onto `out` and
// moves `i` past its closing quote. Null when it is one; else the reason,
// with `i` where the fault is.
const char* read_string(std::string_view s, size_t& i, std::string& out);

// Parses one JSON document; false with `error` (and its offset) when it is
// not one.
bool parse(std::string_view text, Value& out, std::string& error);

// Appends `s` as a JSON string literal.
void append_string(std::string& out, std::string_view s);

}  // namespace json
}  // namespace wl

#endif
