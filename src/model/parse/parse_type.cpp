// Types, paths, generic arguments and bounds.
//
// A type's node covers its tokens; children follow in source order. Forms
// that are only known to be something else once a later token is seen (a
// path that turns out to be the first bound of a trait object, a type
// argument that turns out to name an associated type) are re-tagged in
// place rather than parsed twice.
#include "model/parse/parser.h"

namespace wl {

namespace {

bool is_path_keyword(StrView w) {
  return w == "self" || w == "super" || w == "crate" || w == "Self";
}

// `<` that opens generic arguments after a type path's segment: not the
// first half of `<=` or `<<=` (`x as usize <= 4`). `<<` and `<-` open them,
// as the compiler reads them.
bool peek_args_open(const Parser& p) {
  return p.peek_punct('<') && !p.peek_punct2("<=") && !p.peek_punct3("<<=");
}

}  // namespace

// ---- Lookahead --------------------------------------------------------------

bool Parser::peek_path_segment(uint32_t k) const {
  TokenIndex i = peek(k);
  if (i == kNone || tok(i).kind != TokenKind::Ident) return false;
  StrView w = text(i);
  if (w == "_") return false;
  return peek_ident(k) || is_path_keyword(w);
}

bool Parser::peek_path_start(uint32_t k) const {
  return peek_punct2("::", k) || peek_path_segment(k);
}

bool Parser::peek_bound_start(uint32_t k) const {
  return peek_path_start(k) || peek_lifetime(k) || peek_punct('?', k) ||
         peek_punct('~', k) || peek_group(Delimiter::Parenthesis, k) ||
         peek_group(Delimiter::None, k) || peek_keyword("for", k) ||
         peek_keyword("const", k) ||
         (peek_keyword("use", k) && peek_punct('<', k + 1));
}

// ---- Types ------------------------------------------------------------------

// Type: TypeNoBounds | ImplTraitType | TraitObjectType
NodeIndex Parser::parse_type() { return parse_type_any(true); }

// TypeNoBounds: a type with no `+` at its top level
NodeIndex Parser::parse_type_no_bounds() { return parse_type_any(false); }

// A type that nests others takes a depth guard in its own production (the
// groups, pointers, references, function pointers, qualified paths and
// generic argument lists), so one level of nesting costs one guard and a
// leaf type none.
NodeIndex Parser::parse_type_any(bool allow_plus) {
  if (peek_group(Delimiter::Parenthesis)) return parse_type_paren(allow_plus);
  if (peek_group(Delimiter::Bracket)) return parse_type_bracket();
  // A lifetime fragment is a bound, not a type in a group.
  if (peek_lifetime() || peek_punct('?'))
    return parse_bare_trait_object(parse_bound(), allow_plus);
  if (peek_group(Delimiter::None)) return parse_type_group(allow_plus);
  if (peek_punct('!')) {
    NodeIndex n = start_node(NodeKind::TypeNever);
    bump();
    return finish(n);
  }
  if (peek_punct('*')) return parse_type_ptr();
  if (peek_punct('&')) return parse_type_reference();
  if (peek_punct('<')) {
    NodeIndex n = start_node(NodeKind::TypePath);
    parse_qualified_path(n, false);
    return finish(n);
  }
  if (peek_any_ident()) {
    NodeIndex n = parse_type_keyword(allow_plus);
    if (n != kNone) return n;
  }
  if (peek_path_start()) return parse_type_path_like(allow_plus);
  fail_expected("type");
}

// The types that start with a keyword; kNone when the word starts none.
NodeIndex Parser::parse_type_keyword(bool allow_plus) {
  StrView w = token_text();
  if (w == "_") {
    NodeIndex n = start_node(NodeKind::TypeInfer);
    bump();
    return finish(n);
  }
  if (w == "impl")
    return parse_type_bounded(NodeKind::TypeImplTrait, allow_plus);
  if (w == "dyn" &&
      (peek_path_start(1) || peek_lifetime(1) || peek_punct('?', 1) ||
       peek_keyword("for", 1) || peek_group(Delimiter::Parenthesis, 1) ||
       peek_group(Delimiter::None, 1)))
    return parse_type_bounded(NodeKind::TypeTraitObject, allow_plus);
  if (w == "fn" || w == "unsafe" || w == "extern") return parse_bare_fn(kNone);
  if (w == "for") {
    NodeIndex binder = parse_bound_lifetimes();
    if (peek_keyword("fn") || peek_keyword("unsafe") || peek_keyword("extern"))
      return parse_bare_fn(binder);
    // `for<'a> Trait<'a>`: a trait object without `dyn`.
    NodeIndex b = start_node_at(NodeKind::BoundTrait, ast[binder].first);
    add_child(b, binder);
    add_child(b, parse_type_path());
    return parse_bare_trait_object(finish(b), allow_plus);
  }
  if (w == "typeof" && peek_group(Delimiter::Parenthesis, 1)) {
    // Reserved and refused only after expansion: kept as written.
    NodeIndex n = start_node(NodeKind::TypeVerbatim);
    bump_n(2);
    return finish(n);
  }
  return kNone;
}

// ParenthesizedType: `(` Type `)`
// TupleType: `(` `)` | `(` ( Type `,` )+ Type? `)`
NodeIndex Parser::parse_type_paren(bool allow_plus) {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::TypeTuple);
  TokenIndex g = bump();
  bool trailing = false;
  in_group(g, [&] { trailing = parse_type_list(n); });
  finish(n);
  NodeIndex inner = ast[n].child;
  if (inner == kNone || inner != ast[n].last_child || trailing) {
    if (trailing) ast[n].flags |= kFlagTrailingSep;
    return n;
  }
  ast[n].kind = NodeKind::TypeParen;
  if (!allow_plus || !peek_punct('+')) return n;
  // `(Trait) + Send`, `(for<'a> Trait<'a>) + Send`, `(?Sized) + Send`: the
  // parenthesized path or lone trait bound is the object's first bound.
  NodeIndex bound = kNone;
  const Node& in = ast[inner];
  if (in.kind == NodeKind::TypePath && ast[in.child].kind == NodeKind::Path) {
    bound = inner;
  } else if (in.kind == NodeKind::TypeTraitObject &&
             !(in.flags & (kFlagDyn | kFlagTrailingSep)) &&
             in.child == in.last_child &&
             ast[in.child].kind == NodeKind::BoundTrait) {
    bound = in.child;
  }
  if (bound == kNone) return n;
  ast[n].kind = NodeKind::BoundTrait;
  ast[n].flags |= kFlagParenthesized;
  if (ast[bound].flags & kFlagMaybe) ast[n].flags |= kFlagMaybe;
  ast[n].child = ast[bound].child;
  ast[n].last_child = ast[bound].last_child;
  return parse_bare_trait_object(n, allow_plus);
}

bool Parser::parse_type_list(NodeIndex parent) {
  bool trailing = false;
  while (!at_end()) {
    add_child(parent, parse_type());
    trailing = false;
    if (at_end()) break;
    parse_punct(',');
    trailing = true;
  }
  return trailing;
}

// SliceType: `[` Type `]`
// ArrayType: `[` Type `;` Expression `]`
NodeIndex Parser::parse_type_bracket() {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::TypeSlice);
  TokenIndex g = bump();
  in_group(g, [&] {
    add_child(n, parse_type());
    if (consume_punct(';')) {
      ast[n].kind = NodeKind::TypeArray;
      add_child(n, parse_expr());
    }
  });
  return finish(n);
}

// TypeGroup: a type in an invisible-delimiter group (macro substitution)
NodeIndex Parser::parse_type_group(bool allow_plus) {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::TypeGroup);
  TokenIndex g = bump();
  in_group(g, [&] { add_child(n, parse_type()); });
  finish(n);
  if (!allow_plus || !peek_punct('+')) return n;
  // `$path + Send`: the path in the group (through nested groups) is the
  // first bound of a trait object.
  NodeIndex inner = ast[n].child;
  while (ast[inner].kind == NodeKind::TypeGroup) inner = ast[inner].child;
  if (ast[inner].kind != NodeKind::TypePath ||
      ast[ast[inner].child].kind != NodeKind::Path)
    return n;
  ast[n].kind = NodeKind::BoundTrait;
  ast[n].child = ast[n].last_child = ast[inner].child;
  return parse_bare_trait_object(n, allow_plus);
}

// RawPointerType: `*` ( `mut` | `const` ) TypeNoBounds
NodeIndex Parser::parse_type_ptr() {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::TypePtr);
  bump();
  if (consume_keyword("mut"))
    ast[n].flags |= kFlagMut;
  else if (!consume_keyword("const"))
    fail_expected("`mut` or `const`");
  add_child(n, parse_type_no_bounds());
  return finish(n);
}

// ReferenceType: `&` Lifetime? `mut`? TypeNoBounds
NodeIndex Parser::parse_type_reference() {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::TypeReference);
  bump();
  if (peek_lifetime()) add_child(n, parse_lifetime());
  if (consume_keyword("mut")) ast[n].flags |= kFlagMut;
  add_child(n, parse_type_no_bounds());
  return finish(n);
}

// TypePath | MacroInvocation | TraitObjectType (first bound a path)
NodeIndex Parser::parse_type_path_like(bool allow_plus) {
  NodeIndex path = parse_type_path();
  TokenIndex first = ast[path].first;
  if (peek_punct('!') && peek(1) != kNone &&
      tok(peek(1)).kind == TokenKind::Group) {
    NodeIndex m = start_node_at(NodeKind::TypeMacro, first);
    add_child(m, path);
    bump_n(2);
    return finish(m);
  }
  NodeIndex n = start_node_at(NodeKind::TypePath, first);
  add_child(n, path);
  finish(n);
  if (!allow_plus || !peek_punct('+')) return n;
  // `Trait + Send`: the same children make a trait bound.
  ast[n].kind = NodeKind::BoundTrait;
  return parse_bare_trait_object(n, allow_plus);
}

// ImplTraitType: `impl` Bounds
// TraitObjectType: `dyn` Bounds
NodeIndex Parser::parse_type_bounded(NodeKind kind, bool allow_plus) {
  NodeIndex n = start_node(kind);
  bump();
  if (kind == NodeKind::TypeTraitObject) ast[n].flags |= kFlagDyn;
  add_child(n, parse_bound());
  parse_more_bounds(n, allow_plus);
  return finish(n);
}

// TraitObjectType: Bound ( `+` Bound )* `+`?   (without `dyn`)
NodeIndex Parser::parse_bare_trait_object(NodeIndex first_bound,
                                          bool allow_plus) {
  NodeIndex n =
      start_node_at(NodeKind::TypeTraitObject, ast[first_bound].first);
  add_child(n, first_bound);
  parse_more_bounds(n, allow_plus);
  return finish(n);
}

// ( `+` Bound )* `+`?
void Parser::parse_more_bounds(NodeIndex object, bool allow_plus) {
  while (allow_plus && peek_punct('+')) {
    bump();
    if (!peek_bound_start()) {
      ast[object].flags |= kFlagTrailingSep;
      break;
    }
    add_child(object, parse_bound());
  }
}

// ---- Function pointers ------------------------------------------------------

// BareFunctionType:
//   ForLifetimes? `unsafe`? ( `extern` Abi? )? `fn` `(` Params? `)` ReturnType?
NodeIndex Parser::parse_bare_fn(NodeIndex binder) {
  DepthGuard guard(*this);
  NodeIndex n = binder == kNone
                    ? start_node(NodeKind::TypeBareFn)
                    : start_node_at(NodeKind::TypeBareFn, ast[binder].first);
  add_child(n, binder);
  consume_keyword("unsafe");
  if (peek_keyword("extern")) {
    NodeIndex abi = start_node(NodeKind::Abi);
    bump();
    if (peek_literal()) bump();
    add_child(n, finish(abi));
  }
  parse_keyword("fn");
  TokenIndex g = parse_group(Delimiter::Parenthesis);
  in_group(g, [&] {
    while (!at_end()) {
      NodeIndex arg = parse_bare_fn_arg();
      add_child(n, arg);
      if (at_end()) break;
      parse_punct(',');
      if (ast[arg].kind == NodeKind::BareVariadic) break;  // `...` is last
    }
  });
  if (peek_punct2("->")) add_child(n, parse_return_type());
  return finish(n);
}

// MaybeNamedParam: OuterAttribute* ( ( IDENTIFIER | `_` ) `:` )? Type
// MaybeNamedVariadic: OuterAttribute* ( ( IDENTIFIER | `_` ) `:` )? `...`
NodeIndex Parser::parse_bare_fn_arg() {
  NodeIndex n = start_node(NodeKind::BareFnArg);
  while (peek_attribute()) add_child(n, parse_attribute());
  if ((peek_ident() || peek_keyword("_")) && peek_punct(':', 1) &&
      !peek_punct2("::", 1))
    bump_n(2);
  if (peek_punct3("...")) {
    ast[n].kind = NodeKind::BareVariadic;
    bump_n(3);
  } else {
    add_child(n, parse_type());
  }
  return finish(n);
}

// ReturnType: `->` TypeNoBounds
NodeIndex Parser::parse_return_type() {
  NodeIndex n = start_node(NodeKind::ReturnType);
  parse_punct2("->");
  add_child(n, parse_type_no_bounds());
  return finish(n);
}

// ---- Paths ------------------------------------------------------------------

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
  bool eq = peek_punct('=') && !peek_punct2("==") && !peek_punct2("=>");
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

// ForLifetimes: `for` `<` ( LifetimeParam `,` )* LifetimeParam? `>`
NodeIndex Parser::parse_bound_lifetimes() {
  NodeIndex n = start_node(NodeKind::BoundLifetimes);
  parse_keyword("for");
  parse_punct('<');
  while (!peek_punct('>')) {
    add_child(n, parse_lifetime_param());
    if (!consume_punct(',')) break;
    if (peek_punct('>')) ast[n].flags |= kFlagTrailingSep;
  }
  parse_punct('>');
  return finish(n);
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

// TraitBound: ForLifetimes? ( `~`? `const` )? `async`? `?`? TypePath
void Parser::parse_trait_bound(NodeIndex bound) {
  if (peek_keyword("for")) add_child(bound, parse_bound_lifetimes());
  if (peek_punct('~') && peek_keyword("const", 1))
    bump_n(2);
  else
    consume_keyword("const");
  if (peek_keyword("async") &&
      (peek_path_start(1) || peek_punct('?', 1) || peek_keyword("for", 1)))
    bump();
  if (consume_punct('?')) ast[bound].flags |= kFlagMaybe;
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
