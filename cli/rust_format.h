// Generated code as readable Rust: through rustfmt when it is installed,
// else in a plain layout of our own.
#ifndef WIPELET_TOOLS_RUST_FORMAT_H
#define WIPELET_TOOLS_RUST_FORMAT_H

#include <string>
#include <string_view>
#include <vector>

#include "model/lex/token.h"

namespace wl {
namespace cli {

// Rust tokens (as `render_stream` writes them) laid out one statement or
// item per line, braces opening indented blocks of four spaces.
std::string plain_layout(std::string_view tokens);

// The sibling trees [begin, end) of `b` as compact Rust text on one line.
std::string one_line(const TokenBuffer& b, TokenIndex begin, TokenIndex end);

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
