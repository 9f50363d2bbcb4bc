// The `wipelet` helper attribute as both derives read it: the options of one
// attribute, and the skip test on a field or variant.
#ifndef WIPELET_ATTRS_HELPER_ATTR_H
#define WIPELET_ATTRS_HELPER_ATTR_H

#include "model/parse/parser.h"
#include "model/parse/syntax.h"

namespace wl {

// The abort message of a skip option given twice.
inline constexpr char kDuplicateSkip[] = "duplicate #[wipelet] skip flags";

// The options of `attr` when it is the list form `#[wipelet(...)]`; false
// for every other attribute. Aborts with "error parsing attribute: ..."
// when the list does not parse, showing the whole attribute or, with
// `whole` false, its list form.
bool wipelet_options(Ast& ast, NodeIndex attr, bool whole,
                     Vec<MetaEntry>& options);

// Whether the attributes carry `#[wipelet(skip)]`; aborts on a repeated
// skip or an option list that does not parse.
bool attr_skip(Ast& ast, const AttributeList& attrs);

}  // namespace wl

#endif
