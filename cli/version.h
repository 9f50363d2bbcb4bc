// The version both programs print: the package's, which both builds hand
// the compiler as WIPELET_VERSION.
#ifndef WIPELET_CLI_VERSION_H
#define WIPELET_CLI_VERSION_H

#ifndef WIPELET_VERSION
#define WIPELET_VERSION "unknown"
#endif

namespace wl {
namespace cli {
inline constexpr char kVersion[] = WIPELET_VERSION;
}  // namespace cli
}  // namespace wl

#endif
