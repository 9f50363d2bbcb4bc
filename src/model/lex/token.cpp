/*
 * Appends tokens to the flat array and looks through invisible groups. Leaves and group openings
 * share one append path, and the callers then set the spacing or delimiter. A group's end holds
 * only once close_group runs, after its contents are appended and its inner groups closed.
 */
#include "model/lex/token.h"

namespace wl {

TokenIndex TokenBuffer::add_leaf(TokenKind kind, StrView s, SpanIndex span,
                                 TokenIndex origin) {
  TokenIndex i = TokenIndex::at(tokens.size());
  Token t{};
  t.kind = kind;
  t.text_off = static_cast<uint32_t>(text.size());
  t.text_len = static_cast<uint32_t>(s.size());
  // Right for a leaf; an open group looks empty until it is closed.
  t.end = i + 1;
  t.span = span;
  t.close_span = span;
  t.origin = origin;
  text.append(s.data(), s.size());
  tokens.push_back(t);
  return i;
}

// With invisible groups at 0 and 1 around a leaf at 2, all three end at 3, so 0 leads to 2. An
// empty group, or one with several children, stops the walk.
TokenIndex TokenBuffer::unwrap_invisible(TokenIndex i) const {
  // One child exactly: the first one's tree ends where the group ends.
  while (tokens[i.value].kind == TokenKind::Group &&
         tokens[i.value].delim == Delimiter::None &&
         i + 1 < tokens[i.value].end &&
         tokens[i.value + 1].end == tokens[i.value].end)
    ++i;
  return i;
}

// Falls back to the outer group, not to the inner one where the walk stopped.
TokenIndex TokenBuffer::single_token_of_group(TokenIndex i) const {
  TokenIndex t = unwrap_invisible(i);
  return tokens[t.value].kind == TokenKind::Group ? i : t;
}

TokenIndex TokenBuffer::add_ident(StrView s, SpanIndex span,
                                  TokenIndex origin) {
  return add_leaf(TokenKind::Ident, s, span, origin);
}

TokenIndex TokenBuffer::add_punct(char c, Spacing spacing, SpanIndex span,
                                  TokenIndex origin) {
  TokenIndex i = add_leaf(TokenKind::Punct, StrView(&c, 1), span, origin);
  tokens[i.value].spacing = spacing;
  return i;
}

TokenIndex TokenBuffer::add_literal(StrView s, SpanIndex span,
                                    TokenIndex origin) {
  return add_leaf(TokenKind::Literal, s, span, origin);
}

TokenIndex TokenBuffer::open_group(Delimiter d, SpanIndex span,
                                   TokenIndex origin) {
  TokenIndex i = add_leaf(TokenKind::Group, StrView(), span, origin);
  tokens[i.value].delim = d;
  return i;
}

void TokenBuffer::close_group(TokenIndex group, SpanIndex close_span) {
  // A group at 4 with two leaves ends at 7.
  tokens[group.value].end = TokenIndex::at(tokens.size());
  tokens[group.value].close_span = close_span;
}

void TokenBuffer::mark_as_input(TokenRange r) {
  // Steps by one, not by sibling, to reach tokens inside groups.
  for (TokenIndex k = r.begin; k < r.end; ++k) tokens[k.value].origin = k;
}

}  // namespace wl
