// The whole-file form: every derive of ours in Rust source files, expanded
// and laid out as Rust.
#ifndef WIPELET_TOOLS_EXPAND_FILE_H
#define WIPELET_TOOLS_EXPAND_FILE_H

#include <string>
#include <vector>

#include "cli/source_scan.h"

namespace wl {
namespace cli {

enum class Layout { Auto, Plain };  // Auto: rustfmt when on PATH

// Prints, per derive, a comment naming the item and its place, then the
// expansion. Returns the exit status: 0, 1 when an input cannot be read or
// is not text, else 2 when a definition failed to expand.
int expand_files(const std::vector<const char*>& files, Layout layout);

// What the file forms share: one input read, checked and scanned. On
// failure prints the message, raises `status` and returns false.
bool load_file(const char* path, std::string& name, ScannedFile& file,
               int& status);

// `FILE:LINE:COLUMN: message` on stderr, and the status raised to 2.
void report_error(const std::string& name, SourcePos pos,
                  const std::string& message, int& status);

// One derive of an item run: its output tokens, or the error the compiler
// would show and its place.
struct DeriveResult {
  bool ok = false;
  std::string tokens;
  SourcePos pos{0, 0};
  std::string message;
};
DeriveResult run_item_derive(const ScannedFile& file, const ScannedItem& item,
                             size_t k);

// The item as the comment line and the report name it: `m::S`.
std::string item_path(const ScannedFile& file, const ScannedItem& item);

}  // namespace cli
}  // namespace wl

#endif
