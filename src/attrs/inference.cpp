#include "attrs/inference.h"

#include "base/abort.h"
#include "model/parse/parser.h"

namespace wl {

namespace {

uint32_t hash_name(StrView s) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Forms whose inside is not walked: the tokens they hold have no structure.
bool is_opaque(NodeKind k) {
  return k == NodeKind::TypeVerbatim || k == NodeKind::BoundVerbatim ||
         k == NodeKind::ExprVerbatim || k == NodeKind::PatVerbatim;
}

}  // namespace

BoundAccumulator::BoundAccumulator(const Ast& ast,
                                   const GenericsDef& item_generics)
    : ast_(ast), item_generics_(item_generics) {
  for (const GenericParamDef& p : item_generics_.params)
    if (p.kind == GenericParamKind::Type)
      params_.push_back(Param{p.ident, false});
  if (params_.empty()) return;
  size_t size = 4;
  while (size < 2 * params_.size()) size *= 2;
  slots_.assign(size, 0);
  for (uint32_t i = 0; i < params_.size(); ++i) {
    // Of two parameters with one name, the first declared is the one found.
    if (find(name_of(params_[i])) != nullptr) continue;
    size_t at = hash_name(name_of(params_[i])) & (size - 1);
    while (slots_[at] != 0) at = (at + 1) & (size - 1);
    slots_[at] = i + 1;
  }
}

BoundAccumulator::Param* BoundAccumulator::find(StrView name) {
  size_t mask = slots_.size() - 1;
  for (size_t at = hash_name(name) & mask; slots_[at] != 0;
       at = (at + 1) & mask) {
    Param& p = params_[slots_[at] - 1];
    if (name_of(p) == name) return &p;
  }
  return nullptr;
}

void BoundAccumulator::traverse_type(NodeIndex type) {
  // Nothing can match without type parameters; most items have none.
  if (params_.empty() || type == kNone) return;

  // Pre-order over the children lists. The stack holds, per level, the next
  // sibling still to walk, so it grows with the depth of the tree only.
  // A path is offered whole and never entered: its segments' arguments are
  // not walked. Macro invocations and list-form attributes hold their path
  // as their only child, so it is offered and their tokens are not.
  Vec<NodeIndex> pending;
  NodeIndex n = type;
  for (;;) {
    const Node& node = ast_[n];
    if (node.kind == NodeKind::Path)
      visit_path(n);
    else if (!is_opaque(node.kind) && node.child != kNone)
      pending.push_back(node.child);
    if (pending.empty()) break;
    n = pending.back();
    pending.pop_back();
    if (ast_[n].next != kNone) pending.push_back(ast_[n].next);
  }
}

void BoundAccumulator::visit_path(NodeIndex path) {
  // Exactly one segment; a leading `::` and the segment's arguments do not
  // matter.
  NodeIndex seg = ast_[path].child;
  if (seg == kNone || ast_[seg].next != kNone) return;
  StrView name = ast_.buf.text_of(ast_.buf.single_token(ast_[seg].first));
  Param* p = params_.empty() ? nullptr : find(name);
  if (p == nullptr || p->collected) return;
  p->collected = true;
  inferred_params.push_back(p->ident);
}

NodeIndex predicate_for_param(Ast& ast, TokenIndex param) {
  TokenBuffer& buf = ast.buf;
  TokenIndex first = TokenIndex::at(buf.size());
  // The parameter's own identifier keeps its declaration's span.
  Token ident = buf[param];
  ident.end = first + 1;
  buf.tokens.push_back(ident);
  buf.add_punct(':', Spacing::Alone, kCallSite);
  buf.add_ident("Wipelet", kCallSite);
  NodeIndex predicate = kNone;
  SpannedError err;
  TokenRange range{first, TokenIndex::at(buf.size())};
  if (!parse_where_predicate(ast, range, kCallSite, predicate, err))
    abort_expansion(err.message);
  return predicate;
}

}  // namespace wl
