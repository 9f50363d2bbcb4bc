// Source with invisible groups, as macro substitution hands fragments over:
// each run `__open ... __close` of the lexed source becomes one.
#ifndef WIPELET_MODEL_LEX_MARKED_TEST_UTIL_H
#define WIPELET_MODEL_LEX_MARKED_TEST_UTIL_H

#include <string>
#include <string_view>

#include "model/lex/lexer.h"
#include "model/lex/token.h"

namespace wl {

// Copies token trees [i, end) of `raw` into `out`, turning each run
// `__open ... __close` into an invisible group.
inline void copy_marked(const TokenBuffer& raw, TokenIndex i, TokenIndex end,
                        TokenBuffer& out, Vec<TokenIndex>& open) {
  for (; i < end; i = raw.next(i)) {
    const Token& t = raw[i];
    std::string_view s(raw.text_of(i).data(), raw.text_of(i).size());
    if (t.kind == TokenKind::Ident && s == "__open") {
      open.push_back(out.open_group(Delimiter::None, t.span));
    } else if (t.kind == TokenKind::Ident && s == "__close") {
      out.close_group(open.back(), t.span);
      open.pop_back();
    } else if (t.kind == TokenKind::Group) {
      TokenIndex g = out.open_group(t.delim, t.span);
      copy_marked(raw, i + 1, t.end, out, open);
      out.close_group(g, t.close_span);
    } else if (t.kind == TokenKind::Punct) {
      out.add_punct(s[0], t.spacing, t.span);
    } else if (t.kind == TokenKind::Ident) {
      out.add_ident(StrView(s.data(), s.size()), t.span);
    } else {
      out.add_literal(StrView(s.data(), s.size()), t.span);
    }
  }
}

// Lexes `src` into `out` with its marked runs made invisible groups; the
// tokens stand for themselves. False when it does not lex or the marks do
// not pair up.
inline bool lex_marked(const std::string& src, TokenBuffer& out,
                       TokenRange& range, LexOptions opts = LexOptions()) {
  TokenBuffer raw;
  LexResult lexed = lex(src, raw, opts);
  if (!lexed.ok) return false;
  Vec<TokenIndex> open;
  copy_marked(raw, TokenIndex(0), TokenIndex::at(raw.size()), out, open);
  if (!open.empty()) return false;
  range = TokenRange{TokenIndex(0), TokenIndex::at(out.size())};
  out.mark_as_input(range);
  return true;
}

}  // namespace wl

#endif
