/*
 * Generates a `Drop` implementation that wipes the fields, followed by the empty marker
 * implementation. Both headers print the item's generics as parsed, with no predicates added.
 */
#include "expand/derive.h"
#include "expand/fields.h"
#include "expand/impl_header.h"

namespace wl {

TokenStream impl_wipelet_on_drop(const Ast& ast, const ItemInput& item) {
  TokenStream out;
  list_attribute(out, "doc", {"hidden"});
  impl_header_start(ast, item.generics, out);
  absolute_path(out, {"wipelet", "WipeletOnDrop"});
  impl_header_end(ast, item, item.generics, out);
  out.close_group(out.open_group(Delimiter::Brace));
  return out;
}

TokenStream derive_wipelet_on_drop_impl(Ast& ast, const ItemInput& item) {
  TokenStream method;
  method.ident("wipelet_or_on_drop");
  // Built before any header, so an abort for a union or a bad option leaves no partial output.
  TokenStream body = generate_fields(ast, item, method);

  TokenStream out;
  impl_header_start(ast, item.generics, out);
  out.ident("Drop");
  impl_header_end(ast, item, item.generics, out);
  size_t impl_body = out.open_group(Delimiter::Brace);
  size_t fn_body = method_mut_self("drop", out);
  // These imports open the function because a trait's methods can be called only where the trait
  // is in scope.
  for (const char* assert_trait : {"AssertWipelet", "AssertWipeletOnDrop"}) {
    out.ident("use");
    absolute_path(out, {"wipelet", "__internal", assert_trait});
    out.punct(';');
  }
  out.append(body);
  out.close_group(fn_body);
  out.close_group(impl_body);

  out.append(impl_wipelet_on_drop(ast, item));
  return out;
}

}  // namespace wl
