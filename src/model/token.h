// Token trees of one input, flattened into one vector.
//
// A group is followed by its contents and records the index one past its
// last descendant, so skipping a whole group is one step. Token text lives in
// one side buffer; spans are indexes into a table kept by whoever produced
// the tokens (the Rust shim, or the CLI's table of source positions).
#ifndef WIPELET_MODEL_TOKEN_H
#define WIPELET_MODEL_TOKEN_H

#include <stdint.h>

#include "base/containers.h"

namespace wl {

using TokenIndex = uint32_t;
using SpanIndex = uint32_t;

// "No token", "no node": an absent optional element.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The derive's call-site span; distinct from every table index.
constexpr SpanIndex kCallSite = 0xFFFFFFFFu;

enum class TokenKind : uint8_t { Group, Ident, Punct, Literal };
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };

struct Token {
  TokenKind kind;
  Delimiter delim;  // groups
  Spacing spacing;  // punctuation
  uint8_t reserved;
  uint32_t text_off;  // ident (with `r#` when raw), punct char, literal
  uint32_t text_len;
  TokenIndex end;        // one past the last descendant
  SpanIndex span;        // a group's whole span
  SpanIndex close_span;  // a group's closing delimiter; else == span
  TokenIndex origin;     // input token this one reproduces, or kNone if new
};
static_assert(sizeof(Token) == 28, "Token grows with every input token");

// A run of sibling token trees [begin, end): the contents of a group, a
// whole input, or a segment appended later (a lexed bound string).
struct TokenRange {
  TokenIndex begin = 0;
  TokenIndex end = 0;
  bool empty() const { return begin == end; }
};

class TokenBuffer {
 public:
  Vec<Token> tokens;
  Text text;

  WL_INLINE size_t size() const { return tokens.size(); }
  WL_INLINE const Token& operator[](TokenIndex i) const { return tokens[i]; }
  WL_INLINE Token& operator[](TokenIndex i) { return tokens[i]; }
  WL_INLINE StrView text_of(TokenIndex i) const {
    const Token& t = tokens[i];
    return StrView(text.data() + t.text_off, t.text_len);
  }
  WL_INLINE char punct_char(TokenIndex i) const {
    return text[tokens[i].text_off];
  }
  // Index of the next sibling of token `i` (skips a group's contents).
  WL_INLINE TokenIndex next(TokenIndex i) const { return tokens[i].end; }
  // The token that tree `i` stands for: a macro hands a fragment of one
  // token (`$b:literal`, an `$e:expr` that is one literal) on in an
  // invisible group, nested when macros pass it along; such a group stands
  // for its one leaf token. Any other tree stands for itself.
  TokenIndex single_token(TokenIndex i) const;

  // Appends a leaf and returns its index. Groups are opened and closed.
  TokenIndex add_ident(StrView s, SpanIndex span, TokenIndex origin = kNone);
  TokenIndex add_punct(char c, Spacing spacing, SpanIndex span,
                       TokenIndex origin = kNone);
  TokenIndex add_literal(StrView s, SpanIndex span, TokenIndex origin = kNone);
  TokenIndex open_group(Delimiter d, SpanIndex span, TokenIndex origin = kNone);
  void close_group(TokenIndex group, SpanIndex close_span);
  // Makes every token of `r` (contents included) stand for itself, as the
  // shim's input tokens do; used where tokens come from lexed source.
  void mark_as_input(TokenRange r);

 private:
  TokenIndex add_leaf(TokenKind kind, StrView s, SpanIndex span,
                      TokenIndex origin);
};

}  // namespace wl

#endif
