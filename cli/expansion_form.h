// The expansion form: every derive of ours in the inputs, expanded and laid
// out as Rust, each after a comment naming the item and its place.
#ifndef WIPELET_CLI_EXPANSION_FORM_H
#define WIPELET_CLI_EXPANSION_FORM_H

#include "cli/inputs.h"

namespace wl {
namespace cli {

enum class Layout { Auto, Plain };  // Auto: rustfmt when on PATH

// Prints, per derive, a comment naming the item and its place, then the
// expansion; each derive that cannot be expanded on stderr. Returns the
// exit status.
int expand_inputs(Inputs& in, Layout layout);

}  // namespace cli
}  // namespace wl

#endif
