// The expression productions that parse_expr.cpp (operators, postfix
// operators, the forms without blocks) and parse_block.cpp (the forms with
// blocks, statements) call in each other. The grammar is one, the sources
// two so that neither is a long compile of its own.
#ifndef WIPELET_MODEL_PARSE_PARSE_EXPR_FORMS_H
#define WIPELET_MODEL_PARSE_PARSE_EXPR_FORMS_H

#include "model/parse/parser.h"

namespace wl {
namespace expr_forms {

// parse_expr.cpp
NodeIndex expr_full(Parser& p, bool no_struct);
// An expression in statement position (a statement, a match arm's body),
// whose outer attributes the caller has read; `complete` when it is a
// block-like expression that ends there.
NodeIndex expr_stmt(Parser& p, TokenIndex first, const AttributeList& attrs,
                    bool& complete);
// Wraps the finished `inner` in a new node of `kind` that starts where it
// does (left-recursive forms).
NodeIndex wrap(Parser& p, NodeKind kind, NodeIndex inner);

// parse_block.cpp; each gets the node begun by `expr_primary`.
NodeIndex expr_closure(Parser& p, NodeIndex n, bool no_struct);
NodeIndex expr_if(Parser& p, NodeIndex n);
NodeIndex expr_match(Parser& p, NodeIndex n);
NodeIndex expr_loop(Parser& p, NodeIndex n, bool labeled);
NodeIndex expr_keyword_block(Parser& p, NodeIndex n, NodeKind kind,
                             uint32_t words);

}  // namespace expr_forms
}  // namespace wl

#endif
