// Sources nested to a chosen depth, for the parser's depth-limit tests.
#ifndef WIPELET_MODEL_PARSE_NESTING_TEST_UTIL_H
#define WIPELET_MODEL_PARSE_NESTING_TEST_UTIL_H

#include <string>

namespace wl {

// `before`, then `open` n times, `leaf`, `close` n times, then `after`.
template <class Case>
std::string nested_source(const Case& c, int n) {
  std::string s = c.before;
  for (int i = 0; i < n; ++i) s += c.open;
  s += c.leaf;
  for (int i = 0; i < n; ++i) s += c.close;
  return s + c.after;
}

}  // namespace wl

#endif
