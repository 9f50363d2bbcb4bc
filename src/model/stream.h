// Output token streams and the token builder.
//
// Output is a pre-order vector of `wl_out_token`, the form the shim turns
// back into the compiler's tokens. A token printed from the model is a
// "copy" when it reproduces an input token (the shim reuses the compiler's
// own object), and a new token with its span otherwise.
#ifndef WIPELET_MODEL_STREAM_H
#define WIPELET_MODEL_STREAM_H

#include "bridge/abi.h"
#include "model/token.h"

namespace wl {

class TokenStream {
 public:
  Vec<wl_out_token> toks;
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
  wl_out_token& push(uint8_t op, SpanIndex span);
  uint32_t add_text(StrView s);
};

}  // namespace wl

#endif
