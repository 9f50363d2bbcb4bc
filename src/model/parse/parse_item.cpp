// Definitions, attributes, visibility, generics and where clauses.
#include "model/parse/parser.h"

namespace wl {

// ---- The definition ---------------------------------------------------------

// Item: OuterAttribute* Visibility? ( Struct | Enumeration | Union )
void Parser::parse_item(ItemInput& item) {
  parse_outer_attributes(item.attrs);
  item.vis = parse_visibility();
  if (peek_keyword("struct"))
    parse_struct(item);
  else if (peek_keyword("enum"))
    parse_enum(item);
  else if (peek_keyword("union"))
    parse_union(item);
  else
    fail_expected("`struct`, `enum` or `union`");
}

// Struct: `struct` IDENTIFIER GenericParams?
//   ( WhereClause? ( `{` StructFields `}` | `;` )
//   | `(` TupleFields `)` WhereClause? `;` )
void Parser::parse_struct(ItemInput& item) {
  ItemBody& body = item.body;
  body.kind = BodyKind::Struct;
  body.keyword = bump();
  item.ident = parse_ident();
  parse_generics(item.generics);
  bool where_first = consume_where_clause(item.generics);
  if (!where_first && peek_group(Delimiter::Parenthesis)) {
    parse_fields_unnamed(body.fields);
    body.where_after_fields = consume_where_clause(item.generics);
    body.semi = parse_punct(';');
  } else if (peek_group(Delimiter::Brace)) {
    parse_fields_named(body.fields);
  } else {
    body.semi = parse_punct(';');
  }
}

// Enumeration: `enum` IDENTIFIER GenericParams? WhereClause? `{` EnumItems `}`
void Parser::parse_enum(ItemInput& item) {
  parse_item_head(item, BodyKind::Enum);
  parse_variants(item.body);
}

// Union: `union` IDENTIFIER GenericParams? WhereClause? `{` StructFields `}`
void Parser::parse_union(ItemInput& item) {
  parse_item_head(item, BodyKind::Union);
  parse_fields_named(item.body.fields);
}

// The keyword, name, generics and where clause of an enum or a union.
void Parser::parse_item_head(ItemInput& item, BodyKind kind) {
  item.body.kind = kind;
  item.body.keyword = bump();
  item.ident = parse_ident();
  parse_generics(item.generics);
  consume_where_clause(item.generics);
}

// ---- Fields and variants ----------------------------------------------------

// StructFields: `{` ( StructField `,` )* StructField? `}`
void Parser::parse_fields_named(FieldSet& set) {
  parse_field_list(set, FieldSetKind::Named, Delimiter::Brace);
}

// TupleFields: `(` ( TupleField `,` )* TupleField? `)`
void Parser::parse_fields_unnamed(FieldSet& set) {
  parse_field_list(set, FieldSetKind::Unnamed, Delimiter::Parenthesis);
}

void Parser::parse_field_list(FieldSet& set, FieldSetKind kind,
                              Delimiter delim) {
  set.kind = kind;
  set.group = parse_group(delim);
  in_group(set.group, [&] {
    while (!at_end()) {
      FieldDef f;
      parse_field(f, kind == FieldSetKind::Named);
      if (!at_end()) f.sep = parse_punct(',');
      set.fields.push_back(wl::move(f));
    }
  });
}

// StructField: OuterAttribute* Visibility? `unsafe`? IDENTIFIER `:` Type
//   ( `=` Expression )?
// TupleField: OuterAttribute* Visibility? Type ( `=` Expression )?
// The compiler's parser takes a default value on either kind of field and
// judges it only after expansion (tuple fields refused, the feature gated).
void Parser::parse_field(FieldDef& f, bool named) {
  parse_outer_attributes(f.attrs);
  f.vis = parse_visibility();
  if (named) {
    if (peek_keyword("unsafe")) f.unsafe_tok = bump_token();
    f.ident = parse_ident();
    f.colon = parse_punct(':');
  }
  f.ty = parse_type();
  if (peek_lone_eq()) {
    f.eq = bump_token();
    f.default_value = parse_expr();
  }
}

// EnumItems: ( EnumItem `,` )* EnumItem?
void Parser::parse_variants(ItemBody& body) {
  body.brace = parse_group(Delimiter::Brace);
  in_group(body.brace, [&] {
    while (!at_end()) {
      VariantDef v;
      parse_variant(v);
      if (!at_end()) v.sep = parse_punct(',');
      body.variants.push_back(wl::move(v));
    }
  });
}

// EnumItem: OuterAttribute* Visibility? IDENTIFIER
//   ( `{` StructFields `}` | `(` TupleFields `)` )? ( `=` Expression )?
void Parser::parse_variant(VariantDef& v) {
  parse_outer_attributes(v.attrs);
  v.vis = parse_visibility();
  v.ident = parse_ident();
  if (peek_group(Delimiter::Brace))
    parse_fields_named(v.fields);
  else if (peek_group(Delimiter::Parenthesis))
    parse_fields_unnamed(v.fields);
  if (peek_punct('=')) {
    v.eq = bump();
    v.discriminant = parse_expr();
  }
}

// ---- Visibility -------------------------------------------------------------

bool Parser::peek_vis_restriction() const {
  if (!peek_group(Delimiter::Parenthesis)) return false;
  TokenIndex g = pos, inner = g + 1, g_end = tok(g).end;
  if (inner >= g_end || tok(inner).kind != TokenKind::Ident) return false;
  StrView w = text(inner);
  if (w == "in") return true;
  return ast.buf.next(inner) == g_end &&
         (w == "crate" || w == "self" || w == "super");
}

// Visibility: `crate` | `pub` ( `(` ( `crate` | `self` | `super`
//   | `in` SimplePath ) `)` )?
// In a tuple field `pub (A, B)` is `pub` and a tuple type, so the group
// counts only when it holds one of the restrictions. A macro's `$vis`
// arrives as an invisible group, empty when it matched nothing.
TokenRange Parser::parse_visibility() {
  TokenRange r{pos, pos};
  if (peek_group(Delimiter::None)) {
    TokenIndex g = pos, inner = g + 1, g_end = tok(g).end;
    bool is_vis = inner == g_end;
    if (!is_vis && tok(inner).kind == TokenKind::Ident) {
      // `crate::A` is a type, not the visibility `crate`.
      TokenIndex second = ast.buf.next(inner);
      bool path = second < g_end && tok(second).kind == TokenKind::Punct &&
                  ast.buf.punct_char(second) == ':';
      StrView w = text(inner);
      is_vis = w == "pub" || (w == "crate" && !path);
    }
    if (is_vis) {
      DepthGuard guard(*this);
      bump();
      in_group(g, [&] { parse_visibility(); });
    }
  } else if (consume_keyword("pub")) {
    if (peek_vis_restriction()) {
      TokenIndex g = bump();
      in_group(g, [&] {
        if (consume_keyword("in"))
          parse_mod_path();
        else
          bump();
      });
    }
  } else if (peek_keyword("crate") && !peek_punct2("::", 1)) {
    bump();  // edition 2015 `crate` visibility
  }
  r.end = pos;
  return r;
}

// ---- Attributes -------------------------------------------------------------

bool Parser::peek_attribute() const {
  return peek_punct('#') &&
         (peek_group(Delimiter::Bracket, 1) ||
          (peek_punct('!', 1) && peek_group(Delimiter::Bracket, 2)));
}

// OuterAttribute: `#` `[` Attr `]`
void Parser::parse_outer_attributes(AttributeList& out) {
  while (peek_attribute()) out.push_back(parse_attribute());
}

// Attribute: `#` `!`? `[` Meta `]`
NodeIndex Parser::parse_attribute() {
  DepthGuard guard(*this);
  NodeIndex n = start_node(NodeKind::Attribute);
  parse_punct('#');
  if (consume_punct('!')) ast[n].flags |= kFlagInner;
  TokenIndex g = parse_group(Delimiter::Bracket);
  in_group(g, [&] {
    // `#[$meta]`: the meta item arrives in an invisible group.
    TokenIndex inner = pos;
    if (peek_group(Delimiter::None) && tok(inner).end == end) {
      bump();
      in_group(inner, [&] { add_child(n, parse_meta()); });
    } else {
      add_child(n, parse_meta());
    }
  });
  return finish(n);
}

// Meta: SimplePath ( DelimTokenTree | `=` Expression )?
NodeIndex Parser::parse_meta() { return parse_meta_rest(parse_simple_path()); }

// MetaOption: ModPath ( DelimTokenTree | `=` Expression )?
// A macro's `$meta` arrives in an invisible group; the option is inside.
NodeIndex Parser::parse_meta_strict() {
  TokenIndex g = pos;
  if (peek_group(Delimiter::None) && tok(g).end > g + 1) {
    DepthGuard guard(*this);
    bump();
    NodeIndex n = kNone;
    in_group(g, [&] { n = parse_meta_strict(); });
    return n;
  }
  return parse_meta_rest(parse_option_path());
}

// OptionPath: `::`? OptionName ( `::` OptionName )*
// An option's name is a plain identifier of the newest edition: keywords,
// `self` and the words edition 2015 allows as names are refused.
NodeIndex Parser::parse_option_path() {
  NodeIndex n = start_node(NodeKind::Path);
  if (consume_punct2("::")) ast[n].flags |= kFlagLeadingColon;
  for (;;) {
    if (!peek_any_ident() || token_text() == "_" || is_keyword(token_text())) {
      if (ast[n].child != kNone) fail("expected path segment after `::`");
      fail_expected_ident();
    }
    NodeIndex seg = start_node(NodeKind::PathSegment);
    bump();
    add_child(n, finish(seg));
    if (!consume_punct2("::")) break;
  }
  return finish(n);
}

NodeIndex Parser::parse_meta_rest(NodeIndex path) {
  NodeIndex n = start_node_at(NodeKind::MetaWord, ast[path].first);
  add_child(n, path);
  TokenIndex g = peek();
  if (g != kNone && tok(g).kind == TokenKind::Group &&
      tok(g).delim != Delimiter::None) {
    ast[n].kind = NodeKind::MetaList;
    ast[n].set_aux_token(bump());
  } else if (peek_lone_eq()) {
    ast[n].kind = NodeKind::MetaNameValue;
    bump();
    add_child(n, parse_expr());
  }
  return finish(n);
}

// SimplePath: `::`? SimplePathSegment ( `::` SimplePathSegment )*
NodeIndex Parser::parse_simple_path() {
  NodeIndex n = start_node(NodeKind::Path);
  if (consume_punct2("::")) ast[n].flags |= kFlagLeadingColon;
  do {
    NodeIndex seg = start_node(NodeKind::PathSegment);
    parse_any_ident();
    add_child(n, finish(seg));
  } while (consume_punct2("::"));
  return finish(n);
}

// ModPath: `::`? ModSegment ( `::` ModSegment )*
// ModSegment: IDENTIFIER | `self` | `super` | `crate` | `Self`
NodeIndex Parser::parse_mod_path() {
  NodeIndex n = start_node(NodeKind::Path);
  if (consume_punct2("::")) ast[n].flags |= kFlagLeadingColon;
  for (;;) {
    bool segment =
        peek_any_ident() && token_text() != "_" &&
        (peek_ident() || keyword_has_role(token_text(), kKeywordPathSegment));
    if (!segment) {
      if (ast[n].child != kNone) fail("expected path segment after `::`");
      if (peek_keyword("_")) fail("expected identifier");
      parse_ident();  // fails with the message for what is there
    }
    NodeIndex seg = start_node(NodeKind::PathSegment);
    bump();
    add_child(n, finish(seg));
    if (!consume_punct2("::")) break;
  }
  return finish(n);
}

// ---- Generics ---------------------------------------------------------------

// GenericParams: `<` ( GenericParam `,` )* GenericParam? `>`
void Parser::parse_generics(GenericsDef& g) {
  if (!peek_punct('<')) return;
  g.lt = bump();
  while (!peek_punct('>')) {
    GenericParamDef p;
    parse_generic_param(p);
    bool more = peek_punct(',');
    if (more) p.sep = bump();
    g.params.push_back(wl::move(p));
    if (!more) break;
  }
  g.gt = parse_punct('>');
}

// GenericParam: OuterAttribute* ( LifetimeParam | TypeParam | ConstParam )
void Parser::parse_generic_param(GenericParamDef& p) {
  parse_outer_attributes(p.attrs);
  if (peek_lifetime()) {
    // LifetimeParam: Lifetime ( `:` LifetimeBounds )?
    p.kind = GenericParamKind::Lifetime;
    p.lifetime = parse_lifetime();
    if (peek_punct(':')) {
      p.colon = bump();
      parse_lifetime_bounds(kNone, &p.bounds);
    }
  } else if (peek_keyword("const")) {
    // ConstParam: `const` IDENTIFIER `:` Type ( `=` ConstArg )?
    p.kind = GenericParamKind::Const;
    p.const_tok = bump();
    p.ident = parse_ident();
    p.colon = parse_punct(':');
    p.ty = parse_type();
    if (peek_punct('=')) {
      p.eq = bump();
      p.default_value = parse_const_arg();
    }
  } else {
    // TypeParam: IDENTIFIER ( `:` TypeParamBounds? )? ( `=` Type )?
    p.kind = GenericParamKind::Type;
    p.ident = parse_ident();
    if (peek_punct(':')) {
      p.colon = bump();
      parse_bounds(kNone, &p.bounds);
    }
    if (peek_punct('=')) {
      p.eq = bump();
      p.default_value = parse_type();
    }
  }
}

// ---- Where clauses ----------------------------------------------------------

bool Parser::consume_where_clause(GenericsDef& g) {
  if (!peek_keyword("where")) return false;
  g.has_where_clause = true;
  parse_where_clause(g.where_clause);
  return true;
}

// WhereClause: `where` ( WherePredicate `,` )* WherePredicate?
// The clause ends at the body's braces, at `;` or at the end of the input.
void Parser::parse_where_clause(WhereClauseDef& w) {
  w.where_tok = parse_keyword("where");
  while (!at_end() && !peek_group(Delimiter::Brace) && !peek_punct(';')) {
    WherePredicate p;
    p.node = parse_where_predicate();
    bool more = peek_punct(',');
    if (more) p.sep = bump();
    w.predicates.push_back(p);
    if (!more) break;
  }
}

// WherePredicate: Lifetime `:` LifetimeBounds | ForLifetimes? Type `:` Bounds
NodeIndex Parser::parse_where_predicate() {
  if (peek_lifetime()) {
    NodeIndex n = start_node(NodeKind::PredLifetime);
    add_child(n, parse_lifetime());
    parse_punct(':');
    parse_lifetime_bounds(n, nullptr);
    return finish(n);
  }
  NodeIndex n = start_node(NodeKind::PredType);
  if (peek_keyword("for")) add_child(n, parse_bound_lifetimes());
  add_child(n, parse_type());
  parse_punct(':');
  parse_bounds(n, nullptr);
  return finish(n);
}

}  // namespace wl
