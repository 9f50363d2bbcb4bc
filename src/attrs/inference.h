// Bound inference: the generic type parameters that field types use
// directly, each to get a `PARAM: Wipelet` predicate.
#ifndef WIPELET_ATTRS_INFERENCE_H
#define WIPELET_ATTRS_INFERENCE_H

#include "model/parse/syntax.h"

namespace wl {

class BoundAccumulator {
 public:
  BoundAccumulator(const Ast& ast, const GenericsDef& item_generics);

  // Offers every path inside the type (a TypeDef node) to `visit_path`, in
  // source order, without entering segment arguments, macro tokens or
  // verbatim tokens. Iterative: node trees may be as deep as an operator
  // chain is long.
  void traverse_type(NodeIndex type);
  // The same walk over an expression (a field's default value); nothing
  // for kNone.
  void traverse_expr(NodeIndex expr) { traverse_type(expr); }
  // Collects the path's one segment when it names a type parameter.
  void visit_path(NodeIndex path);

  // The declaring identifier tokens of the collected parameters, in order of
  // first use, each once.
  Vec<TokenIndex> inferred_params;

 private:
  const Ast& ast_;
  const GenericsDef& item_generics_;
  // The type parameters, and an open-addressing table of their names, so
  // that a path is looked up in constant time however many there are.
  // Names are read from the buffer at each use: a bound string lexed in the
  // same pass appends to the buffer's text, which may move it.
  struct Param {
    TokenIndex ident;
    bool collected;
  };
  StrView name_of(const Param& p) const { return ast_.buf.text_of(p.ident); }
  Param* find(StrView name);
  Vec<Param> params_;
  Vec<uint32_t> slots_;  // index into `params_` + 1; 0 when empty
};

// `PARAM: Wipelet`: the parameter's declaring identifier, a call-site `:` and
// the bare trait name, parsed as one where predicate.
NodeIndex predicate_for_param(Ast& ast, TokenIndex param);

}  // namespace wl

#endif
