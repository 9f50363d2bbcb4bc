// Test failure messages show the core's text as text.
#ifndef WIPELET_BASE_TEXT_TEST_UTIL_H
#define WIPELET_BASE_TEXT_TEST_UTIL_H

#include <ostream>

#include "base/containers.h"

namespace wl {

inline std::ostream& operator<<(std::ostream& os, StrView s) {
  return os.write(s.data(), static_cast<std::streamsize>(s.size()));
}
inline std::ostream& operator<<(std::ostream& os, const Text& s) {
  return os << StrView(s);
}

}  // namespace wl

#endif
