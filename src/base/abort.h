// An aborted expansion: a plain message, no span, no output. Thrown by the
// builders and caught once, where the core meets its caller.
#ifndef WIPELET_BASE_ABORT_H
#define WIPELET_BASE_ABORT_H

#include "base/containers.h"

namespace wl {

struct Abort {
  Text message;
};

[[noreturn]] inline void abort_expansion(Text message) {
  throw Abort{wl::move(message)};
}

}  // namespace wl

#endif
