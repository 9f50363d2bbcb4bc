/*
 * Turns a parsed definition into the output of the chosen derive, or turns a parse failure into
 * tokens that raise the message as a compile error in the user's crate.
 */
#include "expand/derive.h"

#include "base/abort.h"

namespace wl {

TokenStream render_compile_error(const SpannedError& error) {
  TokenStream out;
  out.punct(':', Spacing::Joint, error.start);
  out.punct(':', Spacing::Alone, error.start);
  out.ident("core", error.start);
  out.punct(':', Spacing::Joint, error.start);
  out.punct(':', Spacing::Alone, error.start);
  out.ident("compile_error", error.start);
  out.punct('!', Spacing::Alone, error.start);
  // The path above carries the error's start span, the group and its literal the end span, so the
  // output marks both ends of the faulty range.
  size_t g = out.open_group(Delimiter::Brace, error.end);
  out.string_literal(error.message, error.end);
  out.close_group(g);
  return out;
}

TokenStream expand_derive(Ast& ast, Derive derive, SpannedError* parse_error) {
  ItemInput item;
  SpannedError err;
  if (!parse_item_input(ast, ast.input, item, err)) {
    if (parse_error) *parse_error = err;
    return render_compile_error(err);
  }
  switch (derive) {
    case Derive::WipeletOnDrop:
      return derive_wipelet_on_drop_impl(ast, item);
    case Derive::Wipelet:
      return derive_wipelet_impl(ast, item);
  }
  // Reached only if `derive` holds neither enumerator; the call throws, so no return is needed.
  abort_expansion("unknown derive");
}

}  // namespace wl
