// The options of the `Wipelet` derive, read from the `wipelet` helper
// attributes of an item, its variants and its fields.
#ifndef WIPELET_ATTRS_OPTIONS_H
#define WIPELET_ATTRS_OPTIONS_H

#include "attrs/bounds.h"
#include "model/parse/syntax.h"

namespace wl {

struct WipeletAttrs {
  bool drop_flag = false;
  bool has_bound_override = false;
  Bounds bound_override;  // meaningful when `has_bound_override`
  // Declaring identifier tokens of the type parameters that non-skipped
  // field types use directly, in order of first use.
  Vec<TokenIndex> inferred_params;

  // Reads every option of the item in reading order (item attributes, then
  // per field, or per variant and its fields) and collects the inferred
  // parameters in the same walk. Aborts on any misuse and on a union.
  static WipeletAttrs parse(Ast& ast, const ItemInput& item);

  // One attribute, read where it stands: `variant` and `field` are null on
  // the item.
  void parse_attr(Ast& ast, NodeIndex attr, const VariantDef* variant,
                  const FieldDef* field);
  // One option of a `wipelet(...)` list.
  void parse_meta(Ast& ast, NodeIndex meta, const VariantDef* variant,
                  const FieldDef* field);
};

}  // namespace wl

#endif
