// Rust source text to token trees.
//
// The derives receive tokens from the compiler; the lexer serves the bound
// strings of the helper attribute, the CLI and the tests.
#ifndef WIPELET_MODEL_LEX_LEXER_H
#define WIPELET_MODEL_LEX_LEXER_H

#include "model/lex/token.h"

namespace wl {

// A place in source text: line counted from 1, column in characters from 0.
struct SourcePos {
  uint32_t line;
  uint32_t column;
};

struct LexOptions {
  // When set, every token gets a new span: the index of its position in
  // this table (a group also adds the position of its closing delimiter).
  Vec<SourcePos>* positions = nullptr;
  // Otherwise every token, groups and their contents included, gets this.
  SpanIndex fixed_span = kCallSite;
};

struct LexResult {
  bool ok = false;
  TokenRange range;  // the appended top-level token trees
  SourcePos error_pos{1, 0};
};

// The one message for text that does not form a valid token stream.
extern const char* const
    kLexErrorMessage;  // "cannot parse string into token stream"

// Appends the token trees of `src` to `buf`. Doc comments become `doc`
// attributes as the compiler makes them. On failure `buf` is restored to its
// size before the call.
LexResult lex(StrView src, TokenBuffer& buf, const LexOptions& opts);

// Identifier characters (Unicode XID_Start / XID_Continue).
bool is_xid_start(uint32_t c);
bool is_xid_continue(uint32_t c);
// Characters that a doc comment's string shows as `\u{..}`, as Rust's
// `char::escape_debug` does: grapheme extenders and unprintable characters.
bool is_debug_escaped(uint32_t c);

// The value of a string literal token's text: `"..."` with escapes resolved,
// or `r#"..."#` taken as written. Returns false if `lit` is not a plain or
// raw string literal. `suffix` receives the characters after the closing
// quote.
bool string_literal_value(StrView lit, Text& value, StrView& suffix);

}  // namespace wl

#endif
