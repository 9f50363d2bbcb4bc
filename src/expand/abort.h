// An aborted expansion: a plain message, no span, no output. Thrown by the
// builders and caught once, where the core meets its caller.
#ifndef WIPELET_EXPAND_ABORT_H
#define WIPELET_EXPAND_ABORT_H

#include <string>

namespace wl {

struct Abort {
  std::string message;
};

[[noreturn]] inline void abort_expansion(std::string message) {
  throw Abort{static_cast<std::string&&>(message)};
}

}  // namespace wl

#endif
