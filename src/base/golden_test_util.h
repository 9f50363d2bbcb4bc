// Whether the golden tests rewrite their expectations: asked for on the
// command line of the core's tests (`--bless`, as `checks/bless.sh` runs
// them), never by the environment, so that a mismatch fails every other run.
#ifndef WIPELET_BASE_GOLDEN_TEST_UTIL_H
#define WIPELET_BASE_GOLDEN_TEST_UTIL_H

namespace wl {

bool bless_golden_files();

}  // namespace wl

#endif
