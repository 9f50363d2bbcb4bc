// Types and function pointer types; paths, generic arguments and bounds are
// in parse_path.cpp.
//
// A type's node covers its tokens; children follow in source order. Forms
// that are only known to be something else once a later token is seen (a
// path that turns out to be the first bound of a trait object, a type
// argument that turns out to name an associated type) are re-tagged in
// place rather than parsed twice.
#include "model/parse/parser.h"

namespace wl {

// ---- Lookahead --------------------------------------------------------------

bool Parser::peek_path_segment(uint32_t k) const {
  TokenIndex i = peek(k);
  if (i == kNone || tok(i).kind != TokenKind::Ident) return false;
  StrView w = text(i);
  if (w == "_") return false;
  // One lookup: a name, or a keyword that can be a segment.
  const KeywordRow* word = find_keyword(w);
  return names_in_some_edition(word) ||
         (word->roles & kKeywordPathSegment) != 0;
}

bool Parser::peek_path_start(uint32_t k) const {
  return peek_punct2("::", k) || peek_path_segment(k);
}

bool Parser::peek_bound_start(uint32_t k) const {
  return peek_path_start(k) || peek_lifetime(k) || peek_punct('?', k) ||
         peek_punct('!', k) || peek_punct('~', k) ||
         peek_group(Delimiter::Parenthesis, k) ||
         peek_group(Delimiter::None, k) || peek_keyword("for", k) ||
         peek_keyword("const", k) || peek_const_brackets(k) ||
         (peek_keyword("use", k) && peek_punct('<', k + 1));
}

bool Parser::peek_const_brackets(uint32_t k) const {
  if (!peek_group(Delimiter::Bracket, k)) return false;
  TokenIndex g = peek(k), inner = g + 1, g_end = tok(g).end;
  return inner < g_end && ast.buf.next(inner) == g_end &&
         tok(inner).kind == TokenKind::Ident && text(inner) == "const";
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
  // `dyn!(...)` is a macro where `dyn` is a name (edition 2015).
  if (w == "dyn" && peek_bound_start(1) && !peek_keyword("use", 1) &&
      !peek_macro_args(1))
    return parse_type_bounded(NodeKind::TypeTraitObject, allow_plus);
  if (w == "unsafe" && peek_punct('<', 1)) return parse_type_unsafe_binder();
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

// UnsafeBinderType: `unsafe` `<` ( LifetimeParam `,` )* LifetimeParam? `>`
//   Type
NodeIndex Parser::parse_type_unsafe_binder() {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::TypeUnsafeBinder);
  bump();
  NodeIndex binder = start_node(NodeKind::BoundLifetimes);
  parse_lifetime_param_list(binder);
  add_child(n, finish(binder));
  add_child(n, parse_type());
  return finish(n);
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

// ReferenceType: `&` Lifetime? ( `mut` | `pin` ( `mut` | `const` ) )?
//   TypeNoBounds
NodeIndex Parser::parse_type_reference() {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::TypeReference);
  bump();
  if (peek_lifetime()) add_child(n, parse_lifetime());
  consume_reference_mutability(n);
  add_child(n, parse_type_no_bounds());
  return finish(n);
}

// `mut`, `pin mut` or `pin const` after a reference's `&` (and lifetime),
// in types and expressions alike.
void Parser::consume_reference_mutability(NodeIndex reference) {
  if (peek_keyword("pin") &&
      (peek_keyword("mut", 1) || peek_keyword("const", 1)))
    bump();
  else if (!peek_keyword("mut"))
    return;
  if (text(bump_token()) == "mut") ast[reference].flags |= kFlagMut;
}

// TypePath | MacroInvocation | TraitObjectType (first bound a path)
NodeIndex Parser::parse_type_path_like(bool allow_plus) {
  NodeIndex path = parse_type_path();
  NodeIndex n = start_node_at(NodeKind::TypePath, ast[path].first);
  add_child(n, path);
  if (consume_macro_args(n, NodeKind::TypeMacro)) return n;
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

}  // namespace wl
