// JSON lines of type definitions: `{"id": ..., "src": "..."}` in, and the
// string quoting for results out; its string decoding serves the CLI's
// document reader too.
#ifndef WIPELET_TOOLS_JSON_LINES_H
#define WIPELET_TOOLS_JSON_LINES_H

#include <string>
#include <string_view>
#include <vector>

namespace wl {
namespace json {

// One object line: `id` gets the raw JSON text of its "id" member (`null`
// when absent), `src` the decoded "src" string. False when the line is not
// one JSON object with a string "src"; `error` (when given) then says why,
// with the column where reading stopped.
bool parse_line(std::string_view line, std::string& id, std::string& src,
                std::string* error = nullptr);

// The corpus of real-world definitions: ids and sources of the lines of an
// xz-compressed JSON lines file (read through `xz -dc`), or of the file
// that `WIPELET_CORPUS` names when it is set (a name without `.xz` is read
// as it is: where no `xz` runs, as under wine, a decompressed copy).
// `status`: 0 read, 1 absent, 2 `xz` failed, the file cannot be read or a
// line is not a definition (`error` says which).
struct CorpusLines {
  std::vector<std::string> ids;
  std::vector<std::string> srcs;
  int status = 1;
  std::string error;
};
CorpusLines read_corpus(const char* path);

// Decodes the JSON string whose opening quote is at `i` onto `out` and
// moves `i` past its closing quote. Null when it is one; else the reason,
// with `i` where the fault is.
const char* read_string(std::string_view s, size_t& i, std::string& out);

// Appends `s` as a JSON string literal.
void append_string(std::string& out, std::string_view s);

}  // namespace json
}  // namespace wl

#endif
