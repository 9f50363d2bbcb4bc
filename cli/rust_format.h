// Generated code as readable Rust: through rustfmt when it is installed,
// else in a plain layout of our own.
#ifndef WIPELET_TOOLS_RUST_FORMAT_H
#define WIPELET_TOOLS_RUST_FORMAT_H

#include <string>
#include <string_view>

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

}  // namespace cli
}  // namespace wl

#endif
