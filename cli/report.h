// The audit report: for every derived type, what its derives wipe and how
// they are bounded; what the scan could not expand; the inputs that failed.
#ifndef WIPELET_CLI_REPORT_H
#define WIPELET_CLI_REPORT_H

#include <string>

#include "cli/audit_check.h"
#include "cli/inputs.h"

namespace wl {
namespace cli {

// Markdown tables, or with `json` one JSON document. With a `baseline` (a
// JSON report written before), the changes from it instead, one line each;
// status 3 when one of them fails the check. Otherwise the status of the
// inputs.
int report_inputs(Inputs& in, bool json, const std::string& baseline,
                  Annotate annotate = Annotate::Auto);

}  // namespace cli
}  // namespace wl

#endif
