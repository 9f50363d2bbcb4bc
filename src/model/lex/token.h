// Token trees of one input, flattened into one vector.
//
// A group is followed by its contents and records the index one past its
// last descendant, so skipping a whole group is one step. Token text lives in
// one side buffer; spans are indexes into a table kept by whoever produced
// the tokens (the Rust shim, or the CLI's table of source positions).
#ifndef WIPELET_MODEL_LEX_TOKEN_H
#define WIPELET_MODEL_LEX_TOKEN_H

#include <stdint.h>

#include "base/containers.h"

namespace wl {

// `kNone`: "no token", "no node", an absent optional element of any index
// type, whose raw value is `kNoneValue`.
struct NoIndex {};
constexpr NoIndex kNone{};
constexpr uint32_t kNoneValue = 0xFFFFFFFFu;

// An index into one kind of table: tokens, nodes or spans. Each kind is its
// own type, so that one kind is never passed where another is due; the raw
// number is `value`, made and read explicitly. Trivial, so that records of
// indexes stay plain data (copied by the byte, zero when value-initialised).
template <class Kind>
struct Index {
  uint32_t value;

  Index() = default;
  WL_INLINE constexpr explicit Index(uint32_t v) : value(v) {}
  WL_INLINE constexpr Index(NoIndex) : value(kNoneValue) {}
  // The index of position `n` of a table, which its owner keeps below
  // `kNoneValue` entries.
  WL_INLINE static constexpr Index at(size_t n) {
    return Index(static_cast<uint32_t>(n));
  }

  // Found only for an index operand (`kNone` converts), so that they do not
  // join every other comparison's overload set.
  friend WL_INLINE constexpr bool operator==(Index a, Index b) {
    return a.value == b.value;
  }
  friend WL_INLINE constexpr bool operator!=(Index a, Index b) {
    return a.value != b.value;
  }
  // Against `kNone` without making an index of it first.
  friend WL_INLINE constexpr bool operator==(Index a, NoIndex) {
    return a.value == kNoneValue;
  }
  friend WL_INLINE constexpr bool operator!=(Index a, NoIndex) {
    return a.value != kNoneValue;
  }
  friend WL_INLINE constexpr bool operator<(Index a, Index b) {
    return a.value < b.value;
  }
  friend WL_INLINE constexpr bool operator<=(Index a, Index b) {
    return a.value <= b.value;
  }
  friend WL_INLINE constexpr bool operator>(Index a, Index b) {
    return a.value > b.value;
  }
  friend WL_INLINE constexpr bool operator>=(Index a, Index b) {
    return a.value >= b.value;
  }
};

using TokenIndex = Index<struct TokenIndexTag>;
using SpanIndex = Index<struct SpanIndexTag>;

// Tokens are a flat array: an index moves by a count of tokens, and two
// indexes are a count apart.
WL_INLINE constexpr TokenIndex operator+(TokenIndex t, uint32_t n) {
  return TokenIndex(t.value + n);
}
WL_INLINE constexpr TokenIndex operator-(TokenIndex t, uint32_t n) {
  return TokenIndex(t.value - n);
}
WL_INLINE constexpr uint32_t operator-(TokenIndex a, TokenIndex b) {
  return a.value - b.value;
}
WL_INLINE TokenIndex& operator+=(TokenIndex& t, uint32_t n) {
  t.value += n;
  return t;
}
WL_INLINE TokenIndex& operator++(TokenIndex& t) {
  ++t.value;
  return t;
}
WL_INLINE TokenIndex operator++(TokenIndex& t, int) {
  TokenIndex before = t;
  ++t.value;
  return before;
}

// The derive's call-site span; distinct from every table index.
constexpr SpanIndex kCallSite{0xFFFFFFFFu};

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
  TokenIndex begin{0};
  TokenIndex end{0};
  bool empty() const { return begin == end; }
};

class TokenBuffer {
 public:
  Vec<Token> tokens;
  Text text;

  WL_INLINE size_t size() const { return tokens.size(); }
  WL_INLINE const Token& operator[](TokenIndex i) const {
    return tokens.data()[i.value];
  }
  WL_INLINE Token& operator[](TokenIndex i) { return tokens.data()[i.value]; }
  WL_INLINE StrView text_of(TokenIndex i) const {
    const Token& t = tokens.data()[i.value];
    return StrView(text.data() + t.text_off, t.text_len);
  }
  WL_INLINE char punct_char(TokenIndex i) const {
    return text.data()[tokens.data()[i.value].text_off];
  }
  // Index of the next sibling of token `i` (skips a group's contents).
  WL_INLINE TokenIndex next(TokenIndex i) const {
    return tokens.data()[i.value].end;
  }
  // The token that tree `i` stands for: a macro hands a fragment of one
  // token (`$b:literal`, an `$e:expr` that is one literal) on in an
  // invisible group, nested when macros pass it along; such a group stands
  // for its one leaf token. Any other tree stands for itself.
  WL_INLINE TokenIndex single_token(TokenIndex i) const {
    // Every look-ahead comes here; only an invisible group needs the walk.
    const Token& t = tokens.data()[i.value];
    if (t.kind != TokenKind::Group || t.delim != Delimiter::None) return i;
    return single_token_of_group(i);
  }
  // Tree `i` out of the invisible groups that hold it alone: the innermost
  // tree that is not one.
  TokenIndex unwrap_invisible(TokenIndex i) const;
  // `single_token` of an invisible group.
  TokenIndex single_token_of_group(TokenIndex i) const;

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
