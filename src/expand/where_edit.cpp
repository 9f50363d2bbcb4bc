/*
 * Extends a where clause in place, so a caller that must keep the parsed item unchanged passes a
 * copy of its generics.
 */
#include "expand/where_edit.h"

namespace wl {

WhereClauseDef& ensure_where_clause(Ast& ast, GenericsDef& g) {
  if (!g.has_where_clause) {
    g.has_where_clause = true;
    g.where_clause = WhereClauseDef{};
    g.where_clause.where_tok = ast.buf.add_ident("where", kCallSite);
  }
  return g.where_clause;
}

void append_predicates(Ast& ast, WhereClauseDef& clause,
                       const Vec<WherePredicate>& predicates) {
  for (const WherePredicate& p : predicates) {
    // With `T: Copy` present and `U: A` added, the comma goes on `T: Copy`.
    if (!clause.predicates.empty() && clause.predicates.back().sep == kNone)
      clause.predicates.back().sep =
          ast.buf.add_punct(',', Spacing::Alone, kCallSite);
    clause.predicates.push_back(WherePredicate{p.node, kNone});
  }
}

}  // namespace wl
