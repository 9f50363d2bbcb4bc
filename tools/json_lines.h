// JSON lines of type definitions: `{"id": ..., "src": "..."}` in, and the
// string quoting for results out.
#ifndef WIPELET_TOOLS_JSON_LINES_H
#define WIPELET_TOOLS_JSON_LINES_H

#include <string>
#include <string_view>

namespace wl {
namespace json {

// One object line: `id` gets the raw JSON text of its "id" member (`null`
// when absent), `src` the decoded "src" string. False when the line is not
// one JSON object with a string "src"; `error` (when given) then says why,
// with the column where reading stopped.
bool parse_line(std::string_view line, std::string& id, std::string& src,
                std::string* error = nullptr);

// Appends `s` as a JSON string literal.
void append_string(std::string& out, std::string_view s);

}  // namespace json
}  // namespace wl

#endif
