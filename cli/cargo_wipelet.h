// The two programs' entry points: `wipelet-expand` over files, and the
// cargo subcommand `cargo wipelet` over a crate's module tree.
#ifndef WIPELET_TOOLS_CARGO_WIPELET_H
#define WIPELET_TOOLS_CARGO_WIPELET_H

extern "C" int wipelet_expand_main(int argc, char** argv);
extern "C" int wipelet_cargo_main(int argc, char** argv);

namespace wl {
namespace cli {
extern const char kVersion[];
}  // namespace cli
}  // namespace wl

#endif
