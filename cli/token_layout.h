// Rust tokens laid out as text by rules of our own, with no program to run:
// over lines (the expansions' plain layout) or on one line (types and
// bounds in the audit and in messages). Both forms share one layout.
#ifndef WIPELET_CLI_TOKEN_LAYOUT_H
#define WIPELET_CLI_TOKEN_LAYOUT_H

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

}  // namespace cli
}  // namespace wl

#endif
