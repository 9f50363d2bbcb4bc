// What the CLI's readers ask of one token of a lexed buffer: its text, and
// whether it is a given punctuation, word or group, never past the end of
// the range being read; and an identifier as the compiler compares it.
#ifndef WIPELET_CLI_TOKEN_QUERIES_H
#define WIPELET_CLI_TOKEN_QUERIES_H

#include <string_view>

#include "model/lex/token.h"

namespace wl {
namespace cli {

inline std::string_view text(const TokenBuffer& b, TokenIndex i) {
  wl::StrView t = b.text_of(i);
  return std::string_view(t.data(), t.size());
}

inline bool is_punct(const TokenBuffer& b, TokenIndex i, TokenIndex end,
                     char c) {
  return i < end && b[i].kind == TokenKind::Punct && b.punct_char(i) == c;
}

inline bool is_ident(const TokenBuffer& b, TokenIndex i, TokenIndex end,
                     std::string_view w) {
  return i < end && b[i].kind == TokenKind::Ident &&
         wl::StrView(w) == b.text_of(i);
}

inline bool is_any_ident(const TokenBuffer& b, TokenIndex i, TokenIndex end) {
  return i < end && b[i].kind == TokenKind::Ident;
}

inline bool is_group(const TokenBuffer& b, TokenIndex i, TokenIndex end,
                     Delimiter d) {
  return i < end && b[i].kind == TokenKind::Group && b[i].delim == d;
}

inline bool is_any_group(const TokenBuffer& b, TokenIndex i, TokenIndex end) {
  return i < end && b[i].kind == TokenKind::Group;
}

// `::` at `i`: a joint `:` then a `:`.
inline bool is_path_sep(const TokenBuffer& b, TokenIndex i, TokenIndex end) {
  return is_punct(b, i, end, ':') && b[i].spacing == Spacing::Joint &&
         is_punct(b, i + 1, end, ':');
}

// A word that begins an item wherever an item or a statement may stand,
// its end as the scan finds it (`;` or the brace body).
inline bool starts_item_word(std::string_view w) {
  static const char* const kWords[] = {
      "struct",      "enum",   "union", "fn",   "use",   "static",
      "const",       "type",   "mod",   "impl", "trait", "extern",
      "macro_rules", "unsafe", "async", "pub"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

// An identifier without its `r#`: the name the compiler compares, as the
// plain and the raw spelling name the same thing.
inline std::string_view bare(std::string_view ident) {
  return ident.substr(0, 2) == "r#" ? ident.substr(2) : ident;
}

}  // namespace cli
}  // namespace wl

#endif
