// Edits of a where clause for generated implementations: a clause made when
// absent, predicates appended with their separators.
#ifndef WIPELET_EXPAND_WHERE_EDIT_H
#define WIPELET_EXPAND_WHERE_EDIT_H

#include "model/parse/syntax.h"

namespace wl {

// The existing clause, or a new empty one whose `where` has the call-site
// span.
WhereClauseDef& ensure_where_clause(Ast& ast, GenericsDef& g);
// Appends predicates without their own separators, adding a call-site `,`
// before each when the clause does not already end with one.
void append_predicates(Ast& ast, WhereClauseDef& clause,
                       const Vec<WherePredicate>& predicates);

}  // namespace wl

#endif
