/*
 * Appends the fixed token shapes of generated Rust code to a caller's stream, with each group
 * opened here also closed here except the method body, which the caller fills and closes.
 */
#include "expand/impl_header.h"

#include "model/emit/print.h"

namespace wl {

void absolute_path(TokenStream& out, std::initializer_list<const char*> segs) {
  for (const char* s : segs) {
    out.punct2("::");
    out.ident(s);
  }
}

void list_attribute(TokenStream& out, const char* name,
                    std::initializer_list<const char*> words) {
  out.punct('#');
  size_t bracket = out.open_group(Delimiter::Bracket);
  out.ident(name);
  size_t paren = out.open_group(Delimiter::Parenthesis);
  // The comma goes before each word but the first, so an empty list gives `#[name()]`.
  bool first = true;
  for (const char* w : words) {
    if (!first) out.punct(',');
    first = false;
    out.ident(w);
  }
  out.close_group(paren);
  out.close_group(bracket);
}

void impl_header_start(const Ast& ast, const GenericsDef& generics,
                       TokenStream& out) {
  out.ident("impl");
  print_impl_generics(ast, generics, out);
}

// Type generics carry names only, since the header start has declared the bounds; the where clause
// must come last, just before the body brace.
void impl_header_end(const Ast& ast, const ItemInput& item,
                     const GenericsDef& generics, TokenStream& out) {
  out.ident("for");
  out.token_tree(ast.buf, item.ident);
  print_type_generics(ast, generics, out);
  print_where_clause(ast, generics, out);
}

size_t method_mut_self(const char* name, TokenStream& out) {
  out.ident("fn");
  out.ident(name);
  size_t params = out.open_group(Delimiter::Parenthesis);
  out.punct('&');
  out.ident("mut");
  out.ident("self");
  out.close_group(params);
  return out.open_group(Delimiter::Brace);
}

}  // namespace wl
