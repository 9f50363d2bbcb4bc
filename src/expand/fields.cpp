/*
 * Writes a `match self { ... }` token stream that calls one given method on the fields of a struct
 * or enum. The item's body is first turned into a list of arms, so an abort comes before output is
 * written; then each arm becomes a pattern that binds the fields and a block that makes the calls.
 * Pattern and block name a field through the same function, so the names agree.
 */
#include "expand/fields.h"

#include "attrs/helper_attr.h"
#include "base/abort.h"
#include "expand/impl_header.h"
#include "model/emit/print.h"
#include "model/emit/render_text.h"
#include "model/parse/parser.h"

namespace wl {

namespace {

// One arm to build: the path naming the struct or variant, and its fields.
struct ArmSource {
  TokenIndex type_name;
  TokenIndex variant;  // kNone for a struct
  // Borrowed from the item, which must outlive the arm.
  const FieldSet* fields;
};

void build_arm(Ast& ast, const ArmSource& arm, const TokenStream& method,
               TokenStream& out) {
  // Skipped fields are bound in the pattern too but never used in the block.
  list_attribute(out, "allow", {"unused_variables", "unused_assignments"});
  out.token_tree(ast.buf, arm.type_name);
  if (arm.variant != kNone) {
    out.punct2("::");
    out.token_tree(ast.buf, arm.variant);
  }
  const FieldSet& set = *arm.fields;
  const Vec<FieldDef>& fields = field_list(set);
  if (set.kind != FieldSetKind::Unit) {
    size_t g = out.open_group(set.kind == FieldSetKind::Named
                                  ? Delimiter::Brace
                                  : Delimiter::Parenthesis);
    for (uint32_t n = 0; n < fields.size(); ++n) {
      if (n > 0) out.punct(',');
      field_ident(ast, n, fields[n], out);
    }
    out.close_group(g);
  }
  out.punct2("=>");
  size_t block = out.open_group(Delimiter::Brace);
  bool first = true;
  for (uint32_t n = 0; n < fields.size(); ++n) {
    // Separators depend on calls written, not on `n`: with field 0 skipped, field 1 opens the
    // block without a `;`.
    if (attr_skip(ast, fields[n].attrs)) continue;
    if (!first) out.punct(';');
    first = false;
    field_ident(ast, n, fields[n], out);
    out.punct('.');
    out.append(method);
    out.close_group(out.open_group(Delimiter::Parenthesis));
  }
  out.close_group(block);
}

}  // namespace

void field_ident(const Ast& ast, uint32_t n, const FieldDef& field,
                 TokenStream& out) {
  if (field.ident != kNone) {
    out.token_tree(ast.buf, field.ident);
    return;
  }
  char name[32] = "__wipelet_field_";
  size_t len = sizeof "__wipelet_field_" - 1;
  char digits[12];
  size_t d = 0;
  // Digits come out lowest first and are reversed below: 12 gives '2', '1', then
  // `__wipelet_field_12`. The loop runs once even for 0. Sixteen prefix characters plus at most
  // ten digits fit in `name`.
  do {
    digits[d++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (d > 0) name[len++] = digits[--d];
  out.ident(StrView(name, len));
}

TokenStream generate_fields(Ast& ast, const ItemInput& item,
                            const TokenStream& method) {
  const ItemBody& body = item.body;
  Vec<ArmSource> arms;
  switch (body.kind) {
    case BodyKind::Struct:
      arms.push_back(ArmSource{item.ident, kNone, &body.fields});
      break;
    case BodyKind::Enum:
      // Every variant is examined before any arm is built.
      for (const VariantDef& v : body.variants) {
        if (attr_skip(ast, v.attrs)) {
          // A skip on a field inside an already skipped variant aborts the expansion.
          for (const FieldDef& f : field_list(v.fields))
            if (attr_skip(ast, f.attrs)) abort_expansion(kDuplicateSkip);
          continue;
        }
        arms.push_back(ArmSource{item.ident, v.ident, &v.fields});
      }
      break;
    case BodyKind::Union:
      abort_expansion("Cannot generate fields for untagged union " +
                      debug_union_body(ast, body));
  }

  TokenStream out;
  out.ident("match");
  out.ident("self");
  size_t arms_group = out.open_group(Delimiter::Brace);
  for (size_t i = 0; i < arms.size(); ++i) {
    if (i > 0) out.punct(',');
    build_arm(ast, arms[i], method, out);
  }
  // Catches skipped variants, and keeps the match valid when there are no arms. No comma is needed
  // before it, since each arm ends in a brace block.
  out.ident("_");
  out.punct2("=>");
  out.close_group(out.open_group(Delimiter::Brace));
  out.close_group(arms_group);
  return out;
}

}  // namespace wl
