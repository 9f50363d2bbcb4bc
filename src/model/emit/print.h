// Printing model elements back to tokens: as written, and the three
// printings of generics that implementation headers need.
#ifndef WIPELET_MODEL_EMIT_PRINT_H
#define WIPELET_MODEL_EMIT_PRINT_H

#include "model/emit/stream.h"
#include "model/parse/syntax.h"

namespace wl {

// ---- Elements as written --------------------------------------------------

void print_node(const Ast& ast, NodeIndex n, TokenStream& out);
void print_attributes(const Ast& ast, const AttributeList& attrs,
                      TokenStream& out);
void print_generic_param(const Ast& ast, const GenericParamDef& p,
                         TokenStream& out);
// `<...>` as written, defaults included; nothing when not written.
void print_generics(const Ast& ast, const GenericsDef& g, TokenStream& out);
// The clause as written, also when it has no predicates.
void print_where_clause_as_written(const Ast& ast, const WhereClauseDef& w,
                                   TokenStream& out);
void print_field(const Ast& ast, const FieldDef& f, TokenStream& out);
void print_field_set(const Ast& ast, const FieldSet& set, TokenStream& out);
void print_variant(const Ast& ast, const VariantDef& v, TokenStream& out);
// The whole definition, every token in source order.
void print_item(const Ast& ast, const ItemInput& item, TokenStream& out);

// ---- Implementation headers ----------------------------------------------

// `<'a: 'static, T: Clone, const N: usize>`: bounds kept, defaults dropped,
// lifetimes first; nothing for an empty list.
void print_impl_generics(const Ast& ast, const GenericsDef& g,
                         TokenStream& out);
// `<'a, T, N>`: names only, lifetimes first.
void print_type_generics(const Ast& ast, const GenericsDef& g,
                         TokenStream& out);
// Nothing when the clause is absent or empty; else `where` and predicates
// with their separators, a trailing one included.
void print_where_clause(const Ast& ast, const GenericsDef& g, TokenStream& out);

}  // namespace wl

#endif
