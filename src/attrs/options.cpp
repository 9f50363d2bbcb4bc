#include "attrs/options.h"

#include "attrs/helper_attr.h"
#include "attrs/inference.h"
#include "base/abort.h"
#include "model/emit/render_text.h"
#include "model/parse/parser.h"

namespace wl {

namespace {

// "enum" for a field of a variant, "struct" for a field of a struct.
Text not_on_fields(const char* option, const VariantDef* variant) {
  const char* container = variant != nullptr ? "enum" : "struct";
  Text m = "The #[wipelet(";
  m += option;
  m += ")] attribute is not allowed on ";
  m += container;
  m += " fields. Use it on the containing ";
  m += container;
  m += " instead.";
  return m;
}

Text not_on_variants(const char* option) {
  Text m = "The #[wipelet(";
  m += option;
  m += ")] attribute is not allowed on enum variants. Use it on the "
       "containing enum instead.";
  return m;
}

// An item-only option met where it stands.
void check_item_placement(const char* option, const VariantDef* variant,
                          const FieldDef* field) {
  if (field != nullptr) abort_expansion(not_on_fields(option, variant));
  if (variant != nullptr) abort_expansion(not_on_variants(option));
}

}  // namespace

WipeletAttrs WipeletAttrs::parse(Ast& ast, const ItemInput& item) {
  WipeletAttrs attrs;
  BoundAccumulator accumulator(ast, item.generics);
  for (NodeIndex a : item.attrs) attrs.parse_attr(ast, a, nullptr, nullptr);

  // Each field's attributes are read before its skip test, and a field not
  // skipped has its type walked right after, then its default value, an
  // expression like an array length.
  auto read_field = [&](const VariantDef* variant, const FieldDef& field) {
    for (NodeIndex a : field.attrs) attrs.parse_attr(ast, a, variant, &field);
    if (attr_skip(ast, field.attrs)) return;
    accumulator.traverse_type(field.ty);
    accumulator.traverse_expr(field.default_value);
  };
  const ItemBody& body = item.body;
  switch (body.kind) {
    case BodyKind::Struct:
      for (const FieldDef& f : field_list(body.fields)) read_field(nullptr, f);
      break;
    case BodyKind::Enum:
      // A variant's own skip leaves its fields' types to be walked.
      for (const VariantDef& v : body.variants) {
        for (NodeIndex a : v.attrs) attrs.parse_attr(ast, a, &v, nullptr);
        for (const FieldDef& f : field_list(v.fields)) read_field(&v, f);
      }
      break;
    case BodyKind::Union:
      abort_expansion("Unsupported untagged union " +
                      debug_union_body(ast, body));
  }
  attrs.inferred_params = wl::move(accumulator.inferred_params);
  return attrs;
}

void WipeletAttrs::parse_attr(Ast& ast, NodeIndex attr,
                              const VariantDef* variant,
                              const FieldDef* field) {
  Vec<MetaEntry> options;
  if (!wipelet_options(ast, attr, true, options)) return;
  for (const MetaEntry& o : options) parse_meta(ast, o.meta, variant, field);
}

void WipeletAttrs::parse_meta(Ast& ast, NodeIndex meta,
                              const VariantDef* variant,
                              const FieldDef* field) {
  NodeIndex path = meta_path(ast, meta);
  // The duplicate tests come first: after the item's own `drop` or `bound`,
  // the same option anywhere is a duplicate, not misplaced.
  if (is_word(ast, path, "drop")) {
    if (drop_flag) abort_expansion("duplicate #[wipelet] drop flags");
    check_item_placement("drop", variant, field);
    drop_flag = true;
    return;
  }
  if (is_word(ast, path, "bound")) {
    if (has_bound_override) abort_expansion("duplicate #[wipelet] bound flags");
    check_item_placement("bound", variant, field);
    TokenIndex literal = kNone;
    if (ast[meta].kind == NodeKind::MetaNameValue)
      literal = string_literal_of(ast, ast[meta].last_child);
    if (literal == kNone)
      abort_expansion(
          "The #[wipelet(bound)] attribute expects a name-value syntax with a "
          "string literal value.E.g. #[wipelet(bound = \"T: MyTrait\")].");
    bound_override = parse_bound_string(ast, literal);
    has_bound_override = true;
    return;
  }
  if (is_word(ast, path, "skip")) {
    if (variant == nullptr && field == nullptr)
      abort_expansion(
          "The #[wipelet(skip)] attribute is not allowed on a `struct` or "
          "`enum`. Use it on a field or variant instead.");
    return;
  }
  abort_expansion("unknown #[wipelet] attribute type: " +
                  debug_path(ast, path));
}

}  // namespace wl
