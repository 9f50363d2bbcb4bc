// The audit report: for every derived type, what its derives wipe and how
// they are bounded.
#ifndef WIPELET_TOOLS_REPORT_H
#define WIPELET_TOOLS_REPORT_H

#include <vector>

namespace wl {
namespace cli {

// A Markdown table of the types and one of their fields, or with `json` one
// JSON document. Exit status as for `expand_files`.
int report_files(const std::vector<const char*>& files, bool json);

}  // namespace cli
}  // namespace wl

#endif
