/*
 * Turns parsed elements back into an output stream, in source order for whole items and reordered
 * for implementation headers. The element printers nest from the item through variants and field
 * sets to fields, and come down to token ranges of `ast.buf` handed to `out`. Optional tokens are
 * stored as `kNone` and print as nothing, so one path serves written and omitted parts. Both
 * header forms share one routine and differ only in how much of each parameter it prints.
 */
#include "model/emit/print.h"

namespace wl {

// ---- Elements as written --------------------------------------------------

void print_node(const Ast& ast, NodeIndex n, TokenStream& out) {
  out.tokens(ast.buf, TokenRange{ast[n].first, ast[n].end});
}

void print_attributes(const Ast& ast, const AttributeList& attrs,
                      TokenStream& out) {
  for (NodeIndex a : attrs) print_node(ast, a, out);
}

namespace {

// Lets callers pass optional tokens unchecked; `print_node` has no such guard, so optional nodes
// are tested against `kNone` before the call.
void print_token(const Ast& ast, TokenIndex t, TokenStream& out) {
  if (t != kNone) out.token_tree(ast.buf, t);
}

void print_bounds(const Ast& ast, const Vec<Bound>& bounds, TokenStream& out) {
  for (const Bound& b : bounds) {
    print_node(ast, b.node, out);
    print_token(ast, b.sep, out);
  }
}

// A lifetime parameter's `: 'b + 'c` or a type parameter's `: Bounds`, only
// when there are bounds.
void print_colon_bounds(const Ast& ast, const GenericParamDef& p,
                        TokenStream& out) {
  // A bare colon, as in `T:`, is dropped here, although `print_generic_param` keeps it.
  if (p.bounds.empty()) return;
  // If there are bounds but no colon token was recorded, one is made.
  if (p.colon != kNone)
    print_token(ast, p.colon, out);
  else
    out.punct(':');
  print_bounds(ast, p.bounds, out);
}

}  // namespace

void print_generic_param(const Ast& ast, const GenericParamDef& p,
                         TokenStream& out) {
  print_attributes(ast, p.attrs, out);
  if (p.kind == GenericParamKind::Lifetime) {
    print_node(ast, p.lifetime, out);
  } else {
    print_token(ast, p.const_tok, out);
    print_token(ast, p.ident, out);
  }
  // One colon serves both forms: bounds follow it in `T: Clone = u8`, the type in `const N: usize
  // = 4`.
  print_token(ast, p.colon, out);
  print_bounds(ast, p.bounds, out);
  if (p.ty != kNone) print_node(ast, p.ty, out);
  print_token(ast, p.eq, out);
  if (p.default_value != kNone) print_node(ast, p.default_value, out);
  print_token(ast, p.sep, out);
}

void print_generics(const Ast& ast, const GenericsDef& g, TokenStream& out) {
  print_token(ast, g.lt, out);
  for (const GenericParamDef& p : g.params) print_generic_param(ast, p, out);
  print_token(ast, g.gt, out);
}

void print_where_clause_as_written(const Ast& ast, const WhereClauseDef& w,
                                   TokenStream& out) {
  print_token(ast, w.where_tok, out);
  for (const WherePredicate& p : w.predicates) {
    print_node(ast, p.node, out);
    print_token(ast, p.sep, out);
  }
}

void print_field(const Ast& ast, const FieldDef& f, TokenStream& out) {
  print_attributes(ast, f.attrs, out);
  out.tokens(ast.buf, f.vis);
  print_token(ast, f.ident, out);
  print_token(ast, f.colon, out);
  print_node(ast, f.ty, out);
  print_token(ast, f.eq, out);
  if (f.default_value != kNone) print_node(ast, f.default_value, out);
  print_token(ast, f.sep, out);
}

void print_field_set(const Ast& ast, const FieldSet& set, TokenStream& out) {
  // Returns before `group` is read, as a unit struct or variant has no delimiters.
  if (set.kind == FieldSetKind::Unit) return;
  const Token& g = ast.buf[set.group];
  // The group is rebuilt around its fields so that what is printed is the
  // model, not the input's token tree.
  size_t group = out.open_group(g.delim, g.span);
  for (const FieldDef& f : set.fields) print_field(ast, f, out);
  out.close_group(group);
}

void print_variant(const Ast& ast, const VariantDef& v, TokenStream& out) {
  print_attributes(ast, v.attrs, out);
  out.tokens(ast.buf, v.vis);
  print_token(ast, v.ident, out);
  print_field_set(ast, v.fields, out);
  print_token(ast, v.eq, out);
  if (v.discriminant != kNone) print_node(ast, v.discriminant, out);
  print_token(ast, v.sep, out);
}

void print_item(const Ast& ast, const ItemInput& item, TokenStream& out) {
  print_attributes(ast, item.attrs, out);
  out.tokens(ast.buf, item.vis);
  print_token(ast, item.body.keyword, out);
  print_token(ast, item.ident, out);
  print_generics(ast, item.generics, out);
  const ItemBody& body = item.body;
  const GenericsDef& g = item.generics;
  // A tuple struct has its clause after the fields, as in `struct T<U>(U) where U: Clone;`, and a
  // braced one before them, so the two tests of `where_after_fields` print the clause in exactly
  // one place.
  bool where_first = g.has_where_clause && !body.where_after_fields;
  if (where_first) print_where_clause_as_written(ast, g.where_clause, out);
  if (body.kind == BodyKind::Enum) {
    const Token& brace = ast.buf[body.brace];
    size_t group = out.open_group(brace.delim, brace.span);
    for (const VariantDef& v : body.variants) print_variant(ast, v, out);
    out.close_group(group);
  } else {
    print_field_set(ast, body.fields, out);
  }
  if (g.has_where_clause && body.where_after_fields)
    print_where_clause_as_written(ast, g.where_clause, out);
  print_token(ast, body.semi, out);
}

// ---- Implementation headers ----------------------------------------------

namespace {

// The five steps shared by both header forms; `whole` prints each parameter
// as an impl header needs it, otherwise only its name.
void print_header_generics(const Ast& ast, const GenericsDef& g, bool whole,
                           TokenStream& out) {
  if (g.params.empty()) return;
  if (g.lt != kNone)
    print_token(ast, g.lt, out);
  else
    out.punct('<');
  // Starts true so that a list without lifetimes gets no leading comma.
  bool ends_with_sep = true;
  // Two passes over the parameters put lifetimes ahead of types and consts, each keeping the
  // separator it was written with.
  for (const GenericParamDef& p : g.params) {
    if (p.kind != GenericParamKind::Lifetime) continue;
    if (whole) print_attributes(ast, p.attrs, out);
    print_node(ast, p.lifetime, out);
    if (whole) print_colon_bounds(ast, p, out);
    print_token(ast, p.sep, out);
    ends_with_sep = p.sep != kNone;
  }
  bool first = true;
  for (const GenericParamDef& p : g.params) {
    if (p.kind == GenericParamKind::Lifetime) continue;
    // For `<T, 'a>` the last lifetime has no separator, so a comma is added before `T`; `T` keeps
    // its own and the result is `<'a, T,>`, where the trailing comma is legal.
    if (first && !ends_with_sep) out.punct(',');
    first = false;
    if (whole) {
      print_attributes(ast, p.attrs, out);
      print_token(ast, p.const_tok, out);
      print_token(ast, p.ident, out);
      // A const parameter needs its type here, since `const N` alone is not a declaration;
      // defaults are left out for both kinds, as impl headers may not have them.
      if (p.kind == GenericParamKind::Const) {
        print_token(ast, p.colon, out);
        print_node(ast, p.ty, out);
      } else {
        print_colon_bounds(ast, p, out);
      }
    } else {
      print_token(ast, p.ident, out);
    }
    print_token(ast, p.sep, out);
  }
  if (g.gt != kNone)
    print_token(ast, g.gt, out);
  else
    out.punct('>');
}

}  // namespace

void print_impl_generics(const Ast& ast, const GenericsDef& g,
                         TokenStream& out) {
  print_header_generics(ast, g, true, out);
}

void print_type_generics(const Ast& ast, const GenericsDef& g,
                         TokenStream& out) {
  print_header_generics(ast, g, false, out);
}

void print_where_clause(const Ast& ast, const GenericsDef& g,
                        TokenStream& out) {
  // `ensure_where_clause` can leave a clause without predicates; treating it as absent keeps a
  // bare `where` out of the header.
  if (!g.has_where_clause || g.where_clause.predicates.empty()) return;
  print_where_clause_as_written(ast, g.where_clause, out);
}

}  // namespace wl
