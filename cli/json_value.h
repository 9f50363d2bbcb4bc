// A JSON document read into values: the audit baseline and the output of
// `cargo metadata`.
#ifndef WIPELET_TOOLS_JSON_VALUE_H
#define WIPELET_TOOLS_JSON_VALUE_H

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

// Parses one JSON document; false with `error` (and its offset) when it is
// not one. Nesting deeper than a fixed limit is an error.
bool parse(std::string_view text, Value& out, std::string& error);

}  // namespace json
}  // namespace wl

#endif
