// Paths, generic arguments, lifetimes and bounds, in types and
// expressions.
#include "model/parse/parser.h"

namespace wl {

namespace {

// `<` that opens generic arguments after a type path's segment: not the
// first half of `<=` or `<<=` (`x as usize <= 4`). `<<` and `<-` open them,
// as the compiler reads them.
bool peek_args_open(const Parser& p) {
  return p.peek_punct('<') && !p.peek_punct2("<=") && !p.peek_punct3("<<=");
}

}  // namespace

// ---- Paths ------------------------------------------------------------------

bool Parser::peek_macro_args(uint32_t k) const {
  TokenIndex g = peek(k + 1);
  return peek_punct('!', k) && g != kNone && tok(g).kind == TokenKind::Group &&
         tok(g).delim != Delimiter::None;
}

// MacroInvocation: SimplePath `!` DelimTokenTree, after the path
bool Parser::consume_macro_args(NodeIndex n, NodeKind kind) {
  if (!peek_macro_args()) return false;
  bump();
  ast[n].kind = kind;
  ast[n].set_aux_token(bump());
  finish(n);
  return true;
}

// TypePath: `::`? TypePathSegment ( `::` TypePathSegment )*
NodeIndex Parser::parse_type_path() { return parse_path(false); }

// PathInExpression: `::`? PathExprSegment ( `::` PathExprSegment )*
NodeIndex Parser::parse_expr_path() { return parse_path(true); }

NodeIndex Parser::parse_path(bool expr_style) {
  NodeIndex n = start_node(NodeKind::Path);
  if (consume_punct2("::")) ast[n].flags |= kFlagLeadingColon;
  parse_path_segments(n, expr_style);
  return finish(n);
}

// A macro's `$path` arrives in an invisible group: its segments are the
// path's, and nothing follows the group (as the compiler reads it).
void Parser::parse_path_segments(NodeIndex path, bool expr_style) {
  if (peek_group(Delimiter::None)) {
    DepthGuard guard(*this);
    TokenIndex g = bump();
    in_group(g, [&] {
      if (consume_punct2("::")) ast[path].flags |= kFlagLeadingColon;
      parse_path_segments(path, expr_style);
    });
    return;
  }
  for (;;) {
    add_child(path, parse_path_segment(expr_style));
    if (!peek_punct2("::") || !peek_path_segment(2)) break;
    bump_n(2);
  }
}

// TypePathSegment: PathIdentSegment ( `::`? ( GenericArgs | TypePathFn ) )?
// PathExprSegment: PathIdentSegment ( `::` GenericArgs )?
NodeIndex Parser::parse_path_segment(bool expr_style) {
  NodeIndex n = start_node(NodeKind::PathSegment);
  if (peek_path_segment())
    bump();
  else if (peek_keyword("_"))
    fail("expected identifier, found reserved identifier `_`");
  else
    parse_ident();
  if (peek_punct2("::") && peek_punct('<', 2))
    add_child(n, parse_angle_args());
  else if (!expr_style && peek_args_open(*this))
    add_child(n, parse_angle_args());
  else if (!expr_style && peek_group(Delimiter::Parenthesis))
    add_child(n, parse_paren_args());
  return finish(n);
}

// QualifiedPathType: `<` Type ( `as` TypePath )? `>` ( `::` PathSegment )+
// The QSelf node covers `<` ... `>`; the Path starts at the trait inside
// the brackets (`Tr::A`), or at the `::` after them (`<T>::A`).
void Parser::parse_qualified_path(NodeIndex owner, bool expr_style) {
  DepthGuard guard(*this);
  NodeIndex q = start_node(NodeKind::QSelf);
  parse_punct('<');
  add_child(q, parse_type());
  NodeIndex path = kNone;
  uint32_t inside = 0;
  if (consume_keyword("as")) {
    path = start_node(NodeKind::Path);
    if (consume_punct2("::")) ast[path].flags |= kFlagLeadingColon;
    parse_path_segments(path, false);
    for (NodeIndex s = ast[path].child; s != kNone; s = ast[s].next) ++inside;
  }
  parse_punct('>');
  finish(q);
  if (path == kNone) {
    path = start_node(NodeKind::Path);
    ast[path].flags |= kFlagLeadingColon;
  }
  add_child(owner, q);
  add_child(owner, path);
  do {
    parse_punct2("::");
    add_child(path, parse_path_segment(expr_style));
  } while (peek_punct2("::") && peek_path_segment(2));
  finish(path);
  ast[owner].aux = inside;
}

// GenericArgs: `::`? `<` ( GenericArg `,` )* GenericArg? `>`
// A `>` that starts `>>`, `>=` or `>>=` is one token here like any other.
NodeIndex Parser::parse_angle_args() {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::AngleArgs);
  if (consume_punct2("::")) ast[n].flags |= kFlagLeadingColon;
  parse_punct('<');
  while (!peek_punct('>')) {
    add_child(n, parse_generic_arg());
    if (!consume_punct(',')) break;
    if (peek_punct('>')) ast[n].flags |= kFlagTrailingSep;
  }
  parse_punct('>');
  return finish(n);
}

namespace {

// `Name` or `Name<...>` as a type: the segment, when `ty` is exactly that.
NodeIndex lone_segment(const Ast& ast, NodeIndex ty) {
  const Node& t = ast[ty];
  if (t.kind != NodeKind::TypePath || ast[t.child].kind != NodeKind::Path)
    return kNone;
  const Node& p = ast[t.child];
  if (p.flags & kFlagLeadingColon) return kNone;
  NodeIndex seg = p.child;
  if (ast[seg].next != kNone) return kNone;
  NodeIndex args = ast[seg].child;
  if (args != kNone && (ast[args].kind != NodeKind::AngleArgs ||
                        (ast[args].flags & kFlagLeadingColon)))
    return kNone;
  return seg;
}

}  // namespace

// GenericArg: Lifetime | Type | GenericArgsConst | GenericArgsBinding
//           | GenericArgsBounds
NodeIndex Parser::parse_generic_arg() {
  uint32_t lifetime = lifetime_trees();
  if (lifetime != 0 && !peek_punct('+', lifetime)) {
    NodeIndex n = start_node(NodeKind::ArgLifetime);
    add_child(n, parse_lifetime());
    return finish(n);
  }
  if (peek_const_arg()) {
    NodeIndex n = start_node(NodeKind::ArgConst);
    add_child(n, parse_const_arg());
    return finish(n);
  }
  NodeIndex ty = parse_type();
  NodeIndex seg = lone_segment(ast, ty);
  bool eq = peek_lone_eq();
  bool colon = peek_punct(':') && !peek_punct2("::");
  if (seg != kNone && (eq || colon)) {
    // The name's own arguments move to the new node.
    NodeIndex args = ast[seg].child;
    ast[seg].child = ast[seg].last_child = kNone;
    bump();
    if (eq) {
      // GenericArgsBinding: IDENTIFIER GenericArgs? `=` ( Type | ConstArg )
      bool is_const = peek_const_arg();
      NodeIndex n = start_node_at(
          is_const ? NodeKind::AssocConst : NodeKind::AssocType, ast[ty].first);
      add_child(n, args);
      add_child(n, is_const ? parse_const_arg() : parse_type());
      return finish(n);
    }
    // GenericArgsBounds: IDENTIFIER GenericArgs? `:` Bounds
    NodeIndex n = start_node_at(NodeKind::AssocConstraint, ast[ty].first);
    add_child(n, args);
    parse_bounds(n, nullptr);
    return finish(n);
  }
  NodeIndex n = start_node_at(NodeKind::ArgType, ast[ty].first);
  add_child(n, ty);
  return finish(n);
}

// TypePathFn: `(` ( Type `,` )* Type? `)` ( `->` TypeNoBounds )?
NodeIndex Parser::parse_paren_args() {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::ParenArgs);
  TokenIndex g = bump();
  in_group(g, [&] {
    if (parse_type_list(n)) ast[n].flags |= kFlagTrailingSep;
  });
  if (peek_punct2("->")) add_child(n, parse_return_type());
  return finish(n);
}

// ---- Lifetimes and bounds ---------------------------------------------------

// Lifetime: `'` IDENTIFIER
NodeIndex Parser::parse_lifetime() {
  uint32_t trees = lifetime_trees();
  if (trees == 0) fail_expected("lifetime");
  NodeIndex n = start_node(NodeKind::Lifetime);
  bump_n(trees);
  return finish(n);
}

// LifetimeParam: OuterAttribute* Lifetime ( `:` LifetimeBounds )?
NodeIndex Parser::parse_lifetime_param() {
  NodeIndex n = start_node(NodeKind::LifetimeParam);
  while (peek_attribute()) add_child(n, parse_attribute());
  add_child(n, parse_lifetime());
  if (peek_punct(':') && !peek_punct2("::")) {
    bump();
    parse_lifetime_bounds(n, nullptr);
  }
  return finish(n);
}

// ForLifetimes: `for` GenericLifetimes
NodeIndex Parser::parse_bound_lifetimes() {
  NodeIndex n = start_node(NodeKind::BoundLifetimes);
  parse_keyword("for");
  parse_lifetime_param_list(n);
  return finish(n);
}

// GenericLifetimes: `<` ( LifetimeParam `,` )* LifetimeParam? `>`
void Parser::parse_lifetime_param_list(NodeIndex n) {
  parse_punct('<');
  while (!peek_punct('>')) {
    add_child(n, parse_lifetime_param());
    if (!consume_punct(',')) break;
    if (peek_punct('>')) ast[n].flags |= kFlagTrailingSep;
  }
  parse_punct('>');
}

// Records one element of a bound list in the node and/or the vector.
void Parser::add_bound(NodeIndex parent, Vec<Bound>* out, Bound b) {
  if (parent != kNone) {
    add_child(parent, b.node);
    if (b.sep != kNone)
      ast[parent].flags |= kFlagTrailingSep;
    else
      ast[parent].flags &= static_cast<uint8_t>(~kFlagTrailingSep);
  }
  if (out) out->push_back(b);
}

// LifetimeBounds: ( Lifetime `+` )* Lifetime?
void Parser::parse_lifetime_bounds(NodeIndex parent, Vec<Bound>* out) {
  while (peek_lifetime()) {
    Bound b;
    b.node = parse_lifetime();
    if (peek_punct('+')) b.sep = bump();
    add_bound(parent, out, b);
    if (b.sep == kNone) break;
  }
}

// TypeParamBounds: TypeParamBound ( `+` TypeParamBound )* `+`?
void Parser::parse_bounds(NodeIndex parent, Vec<Bound>* out) {
  while (peek_bound_start()) {
    Bound b;
    b.node = parse_bound();
    if (peek_punct('+')) b.sep = bump();
    add_bound(parent, out, b);
    if (b.sep == kNone) break;
  }
}

// TypeParamBound: Lifetime | UseBound | `(` TraitBound `)` | TraitBound
NodeIndex Parser::parse_bound() {
  if (peek_lifetime()) {
    NodeIndex n = start_node(NodeKind::BoundLifetime);
    add_child(n, parse_lifetime());
    return finish(n);
  }
  if (peek_keyword("use") && peek_punct('<', 1)) return parse_bound_use();
  NodeIndex n = start_node(NodeKind::BoundTrait);
  if (peek_group(Delimiter::Parenthesis) || peek_group(Delimiter::None)) {
    // `(?Sized)`, or a macro's `$path` in an invisible group.
    if (peek_group(Delimiter::Parenthesis)) ast[n].flags |= kFlagParenthesized;
    TokenIndex g = bump();
    in_group(g, [&] { parse_trait_bound(n); });
  } else {
    parse_trait_bound(n);
  }
  return finish(n);
}

// TraitBound: ForLifetimes? ( `[` `const` `]` | `~`? `const` )? `async`?
//   ( `?` | `!` )? TypePath
void Parser::parse_trait_bound(NodeIndex bound) {
  if (peek_keyword("for")) add_child(bound, parse_bound_lifetimes());
  if (peek_punct('~') && peek_keyword("const", 1))
    bump_n(2);
  else if (!consume_keyword("const") && peek_const_brackets())
    bump();
  if (peek_keyword("async") && (peek_path_start(1) || peek_punct('?', 1) ||
                                peek_punct('!', 1) || peek_keyword("for", 1)))
    bump();
  if (consume_punct('?'))
    ast[bound].flags |= kFlagMaybe;
  else
    consume_punct('!');
  // `?for<'a> Trait` is taken as written.
  if (peek_keyword("for") && ast[bound].child == kNone)
    add_child(bound, parse_bound_lifetimes());
  add_child(bound, parse_type_path());
}

// UseBound: `use` `<` ( UseBoundArg `,` )* UseBoundArg? `>`
// UseBoundArg: Lifetime | IDENTIFIER | `Self`
NodeIndex Parser::parse_bound_use() {
  NodeIndex n = start_node(NodeKind::BoundUse);
  bump();
  parse_punct('<');
  while (!peek_punct('>')) {
    if (peek_lifetime())
      add_child(n, parse_lifetime());
    else
      parse_any_ident();
    if (!consume_punct(',')) break;
    if (peek_punct('>')) ast[n].flags |= kFlagTrailingSep;
  }
  parse_punct('>');
  return finish(n);
}

}  // namespace wl
