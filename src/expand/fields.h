// The field-wiping body shared by both derives: a `match self` whose arms
// bind every field and call METHOD on each field not marked skip.
#ifndef WIPELET_EXPAND_FIELDS_H
#define WIPELET_EXPAND_FIELDS_H

#include "model/emit/stream.h"
#include "model/parse/parser.h"
#include "model/parse/syntax.h"

namespace wl {

// BODY for `item`, calling the tokens of `method` on every wiped field.
// Aborts on a union, a repeated skip option, or an option list that does
// not parse.
TokenStream generate_fields(Ast& ast, const ItemInput& item,
                            const TokenStream& method);

// The name a field is bound by: its own identifier, or `__wipelet_field_N`.
void field_ident(const Ast& ast, uint32_t n, const FieldDef& field,
                 TokenStream& out);

}  // namespace wl

#endif
