// JSON lines of type definitions: `{"id": ..., "src": "..."}` in, read
// with the one JSON reader (support/json.h), and the string quoting for
// results out.
#ifndef WIPELET_SUPPORT_JSON_LINES_H
#define WIPELET_SUPPORT_JSON_LINES_H

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace wl {
namespace json {

// One object line: `id` gets the raw JSON text of its "id" member (`null`
// when absent), `src` the decoded "src" string. False when the line is not
// one JSON object with a string "src"; `error` (when given) then says why,
// with the column where reading stopped.
bool parse_line(std::string_view line, std::string& id, std::string& src,
                std::string* error = nullptr);

// The corpus of real-world definitions: `WIPELET_CORPUS` when set, else
// the build's default, `../shared/corpus/dev.jsonl.xz` beside the
// repository (checks/corpus_path.sh prints it; CMake passes it in); "" in
// a build that names none.
const char* corpus_path();

// The corpus's ids and sources: the lines of an xz-compressed JSON lines
// file (read through `xz -dc`), or of a file whose name does not end in
// `.xz` as it is (where no `xz` runs, as under wine, a decompressed copy).
// `status`: 0 read, 1 absent, 2 `xz` failed, the file cannot be read or a
// line is not a definition (`error` says which).
struct CorpusLines {
  std::vector<std::string> ids;
  std::vector<std::string> srcs;
  int status = 1;
  std::string error;
};
CorpusLines read_corpus(const char* path);

}  // namespace json
}  // namespace wl

#endif
