// Output token streams and the token builder.
//
// Output is a pre-order vector of `OutToken`, the form the shim turns
// back into the compiler's tokens (the C entry point hands the records out
// as they are and checks that their layout is its reply record's). A token
// printed from the model is a "copy" when it reproduces an input token (the
// shim reuses the compiler's own object), and a new token with its span
// otherwise.
#ifndef WIPELET_MODEL_EMIT_STREAM_H
#define WIPELET_MODEL_EMIT_STREAM_H

#include "model/lex/token.h"

namespace wl {

enum class OutOp : uint8_t {
  Copy,     // reuse input token tree `text_off` whole
  Ident,    // new identifier; text starting with `r#` is raw
  Punct,    // new punctuation char `text_off`
  Literal,  // new literal parsed from its source text
  String,   // new string literal whose value is the text
  Group,    // new group; contents follow up to `end`
};

struct OutToken {
  OutOp op;
  Delimiter delim;  // Group
  Spacing spacing;  // Punct
  uint8_t reserved;
  uint32_t text_off;  // Copy: input index; Punct: the char; else text offset
  uint32_t text_len;
  SpanIndex span;  // or kCallSite
  uint32_t end;    // one past the last entry of this tree
};

class TokenStream {
 public:
  Vec<OutToken> toks;
  Text text;

  bool empty() const { return toks.empty(); }

  // New identifier with the call-site span (or `span`); text beginning with
  // `r#` makes the raw identifier of the rest.
  void ident(StrView s, SpanIndex span = kCallSite);
  // One punctuation char.
  void punct(char c, Spacing spacing = Spacing::Alone,
             SpanIndex span = kCallSite);
  // A two-character operator (`::`, `=>`): first joint, second alone.
  void punct2(const char* two, SpanIndex span = kCallSite);
  // A string literal whose value is `value`.
  void string_literal(StrView value, SpanIndex span = kCallSite);
  // A literal from its source text.
  void literal(StrView src, SpanIndex span = kCallSite);
  // A group around what is appended until `close_group`.
  size_t open_group(Delimiter d, SpanIndex span = kCallSite);
  void close_group(size_t group);
  // A copy of another stream.
  void append(const TokenStream& other);

  // Token tree `i` of the buffer, with its contents: reused when it
  // reproduces an input token, rebuilt otherwise.
  void token_tree(const TokenBuffer& buf, TokenIndex i);
  // The sibling token trees of a range.
  void tokens(const TokenBuffer& buf, TokenRange r);

 private:
  OutToken& push(OutOp op, SpanIndex span);
  uint32_t add_text(StrView s);
};

}  // namespace wl

#endif
