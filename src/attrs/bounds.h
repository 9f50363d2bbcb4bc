// The explicit bound option: `#[wipelet(bound = "T: MyTrait, U: Other")]`.
#ifndef WIPELET_ATTRS_BOUNDS_H
#define WIPELET_ATTRS_BOUNDS_H

#include "model/parse/syntax.h"

namespace wl {

// Where predicates written in a bound string, in source order, with their
// separating commas. Empty means "no bounds at all".
struct Bounds {
  Vec<WherePredicate> predicates;
};

// The bound-string conversion: the contents of string literal token
// `literal` lexed, re-spanned to the literal's span and parsed as
// `,`-separated where predicates. Aborts with "error parsing bounds: ..."
// when they do not lex or parse, or when the literal has a suffix.
Bounds parse_bound_string(Ast& ast, TokenIndex literal);

}  // namespace wl

#endif
