// A crate target's module tree, followed from its root file as the
// compiler follows it.
#ifndef WIPELET_CLI_MODULE_TREE_H
#define WIPELET_CLI_MODULE_TREE_H

#include <string>

#include "cli/inputs.h"

namespace wl {
namespace cli {

// A crate target's root file and every module file it reaches through
// `mod NAME;` (`NAME.rs` or `NAME/mod.rs` where the compiler looks, or
// `#[path]`), each read under `settings`; `include!("FILE")` followed, an
// `include!` under `OUT_DIR` listed as not expanded; circular modules an
// error.
void add_crate_target(Inputs& in, const std::string& root,
                      const ReadSettings& settings);

}  // namespace cli
}  // namespace wl

#endif
