// The `Wipelet` derive: options first, then the generics extended with the
// explicit or inferred predicates, the implementation, and for the `drop`
// option a `Drop` implementation that calls it.
#include "attrs/inference.h"
#include "attrs/options.h"
#include "expand/derive.h"
#include "expand/fields.h"
#include "expand/impl_header.h"
#include "expand/where_edit.h"
#include "model/emit/print.h"

namespace wl {

TokenStream derive_wipelet_impl(Ast& ast, const ItemInput& item) {
  WipeletAttrs attrs = WipeletAttrs::parse(ast, item);

  // Predicates go to a copy: the item itself, from which the body is built,
  // stays as parsed.
  GenericsDef generics = item.generics;
  Vec<WherePredicate> predicates;
  if (attrs.has_bound_override) {
    predicates = wl::move(attrs.bound_override.predicates);
  } else {
    predicates.reserve(attrs.inferred_params.size());
    for (TokenIndex param : attrs.inferred_params)
      predicates.push_back(WherePredicate{predicate_for_param(ast, param)});
  }
  append_predicates(ast, ensure_where_clause(ast, generics), predicates);

  TokenStream drop_impl;
  if (attrs.drop_flag) {
    list_attribute(drop_impl, "doc", {"hidden"});
    impl_header_start(ast, generics, drop_impl);
    drop_impl.ident("Drop");
    impl_header_end(ast, item, generics, drop_impl);
    size_t impl_body = drop_impl.open_group(Delimiter::Brace);
    size_t fn_body = method_mut_self("drop", drop_impl);
    drop_impl.ident("self");
    drop_impl.punct('.');
    drop_impl.ident("wipelet");
    drop_impl.close_group(drop_impl.open_group(Delimiter::Parenthesis));
    drop_impl.close_group(fn_body);
    drop_impl.close_group(impl_body);
  }

  TokenStream method;
  method.ident("wipelet");
  TokenStream body = generate_fields(ast, item, method);

  TokenStream out;
  impl_header_start(ast, generics, out);
  absolute_path(out, {"wipelet", "Wipelet"});
  impl_header_end(ast, item, generics, out);
  size_t impl_body = out.open_group(Delimiter::Brace);
  size_t fn_body = method_mut_self("wipelet", out);
  out.append(body);
  out.close_group(fn_body);
  out.close_group(impl_body);
  out.append(drop_impl);
  return out;
}

}  // namespace wl
