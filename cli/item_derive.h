// One derive of a scanned item run through the core, and the names the
// forms show the item and its derives by.
#ifndef WIPELET_CLI_ITEM_DERIVE_H
#define WIPELET_CLI_ITEM_DERIVE_H

#include <stddef.h>

#include <string>
#include <vector>

#include "cli/source_scan.h"

namespace wl {
namespace cli {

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

// The derive's name with the predicate of the `cfg_attr` it came from, and
// the name it was written under: `Wipelet (cfg_attr(test))`.
std::string derive_label(const DeriveUse& d);

// `cfg(a), cfg(b)` for the predicates an item stands under, or empty.
std::string cfg_label(const std::vector<std::string>& cfg);

}  // namespace cli
}  // namespace wl

#endif
