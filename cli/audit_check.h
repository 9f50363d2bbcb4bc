// The audit as a check: a JSON report written before (the baseline) against
// the one of now, each change on one line.
#ifndef WIPELET_TOOLS_AUDIT_CHECK_H
#define WIPELET_TOOLS_AUDIT_CHECK_H

#include <string>

#include "cli/expand_file.h"

namespace wl {
namespace cli {

// Prints the changes from the baseline at `baseline_path` to `current` (a
// JSON report). Returns 3 when one of them weakens what is wiped (a type
// stops deriving, a field or variant is newly skipped, a `bound` changes,
// an inferred bound is gone), 1 when the baseline cannot be read, else 0.
// Only the baseline's types within what `in` read are compared; a baseline
// of another form, format, workspace or configuration is an error.
int check_against(const std::string& baseline_path, const std::string& current,
                  const Inputs& in);

}  // namespace cli
}  // namespace wl

#endif
