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
  // The 2021 edition's reserved prefixes (`k#x`, `k"x"`, `'a#`), C strings
  // and raw lifetimes; before it, `k#x` is three tokens.
  bool reserved_prefixes = true;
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

}  // namespace wl

#endif
