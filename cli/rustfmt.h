// rustfmt as a child process, over one source or many at once.
#ifndef WIPELET_CLI_RUSTFMT_H
#define WIPELET_CLI_RUSTFMT_H

#include <string>
#include <vector>

namespace wl {
namespace cli {

// The path of `rustfmt` on PATH, or empty.
std::string find_rustfmt();

// `rustfmt --edition 2021 --emit stdout` as a child process over `source`;
// false when it cannot be run or fails.
bool run_rustfmt(const std::string& rustfmt, const std::string& source,
                 std::string& out);

// `run_rustfmt` over several sources with one child process: each output
// is what a run of its own gives. A source rustfmt fails on (then every
// source is run on its own) gets `ok[i]` false.
void run_rustfmt_each(const std::string& rustfmt,
                      const std::vector<std::string>& sources,
                      std::vector<std::string>& outs, std::vector<bool>& ok);

}  // namespace cli
}  // namespace wl

#endif
