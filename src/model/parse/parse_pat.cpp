// Patterns.
//
// Node shapes (children in source order, attributes first):
//   PatIdent        subpattern after `@`?; aux = the name; kFlagMut: `mut`
//                   (`ref` shows as the first token)
//   PatLit          aux = the literal token; a `-` in front is covered too
//   PatPath         Path, or QSelf Path with aux = segments inside `<...>`
//   PatTupleStruct, PatStruct   path children as PatPath, then the elements
//                   or FieldPat* and PatRest?
//   FieldPat        pattern; aux = the member (shorthand `ref mut a` holds
//                   a PatIdent over its own tokens)
//   PatRange        start bound? end bound? (PatLit or PatPath; which one
//                   is there shows by position)
//   PatMacro        Path; aux = the delimited group, tokens unparsed
//   PatOr           the alternatives; covers a leading `|`
#include "model/parse/parser.h"

namespace wl {

namespace {

// `|` between alternatives (not `||` or `|=`).
bool peek_or_bar(const Parser& p) {
  return p.peek_punct('|') && !p.peek_punct2("||") && !p.peek_punct2("|=");
}

// `..=` and `...` (3 tokens) or `..` (2) at token `k`, else 0.
uint32_t range_op_len(const Parser& p, uint32_t k = 0) {
  if (p.peek_punct3("..=", k) || p.peek_punct3("...", k)) return 3;
  return p.peek_punct2("..", k) ? 2 : 0;
}

bool peek_literal_like(const Parser& p, uint32_t k) {
  return p.peek_literal(k) || p.peek_keyword("true", k) ||
         p.peek_keyword("false", k);
}

}  // namespace

// A literal, with a `-` in front when there is one.
NodeIndex Parser::parse_pat_lit(TokenIndex first, const AttributeList& attrs) {
  NodeIndex n = start_node_with_attrs(NodeKind::PatLit, first, attrs);
  if (consume_punct('-') && !peek_literal()) fail_expected("a literal");
  if (!peek_literal_like(*this, 0)) fail_expected("a literal");
  ast[n].set_aux_token(bump_token());
  return finish(n);
}

namespace {

bool peek_range_bound(const Parser& p, uint32_t k = 0) {
  return peek_literal_like(p, k) ||
         (p.peek_punct('-', k) && p.peek_literal(k + 1)) ||
         p.peek_punct('<', k) || p.peek_path_start(k);
}

}  // namespace

// RangePatternBound: Literal | `-` Literal | PathExpression
NodeIndex Parser::parse_range_pat_bound() {
  AttributeList none;
  if (peek_literal_like(*this, 0) || peek_punct('-'))
    return parse_pat_lit(pos, none);
  if (!peek_punct('<') && !peek_path_start())
    fail_expected("a range pattern bound");
  NodeIndex n = start_node(NodeKind::PatPath);
  parse_expr_path_into(n);
  return finish(n);
}

// The rest of a range pattern after its start bound: `..=` End, `...` End,
// `..` End?
NodeIndex Parser::parse_range_pat_rest(NodeIndex start) {
  NodeIndex n = start_node_at(NodeKind::PatRange, ast[start].first);
  add_child(n, start);
  uint32_t len = range_op_len(*this);
  bump_n(len);
  if (len == 3 || peek_range_bound(*this))
    add_child(n, parse_range_pat_bound());
  return finish(n);
}

// IdentifierPattern: `ref`? `mut`? IDENTIFIER ( `@` PatternNoTopAlt )?
NodeIndex Parser::parse_pat_ident(TokenIndex first,
                                  const AttributeList& attrs) {
  NodeIndex n = start_node_with_attrs(NodeKind::PatIdent, first, attrs);
  consume_keyword("ref");
  if (consume_keyword("mut")) ast[n].flags |= kFlagMut;
  ast[n].set_aux_token(peek_keyword("self") ? bump() : parse_ident());
  if (consume_punct('@')) add_child(n, parse_pat_no_top_alt());
  return finish(n);
}

// `(` Pattern, ... `)` or `[` Pattern, ... `]` into `n`; the count of
// elements, and whether a `,` ends the list.
size_t Parser::parse_pat_list(NodeIndex n, bool& trailing) {
  TokenIndex g = bump();
  size_t count = 0;
  trailing = false;
  in_group(g, [&] {
    while (!at_end()) {
      add_child(n, parse_pat());
      ++count;
      trailing = false;
      if (at_end()) break;
      parse_punct(',');
      trailing = true;
    }
  });
  if (trailing) ast[n].flags |= kFlagTrailingSep;
  return count;
}

// StructPatternElements: ( FieldPat `,` )* ( FieldPat | OuterAttribute*
// `..` )?   FieldPat: OuterAttribute* ( Member `:` Pattern | `box`?
// `ref`? `mut`? IDENTIFIER )
void Parser::parse_field_patterns(NodeIndex n) {
  TokenIndex g = bump();
  in_group(g, [&] {
    while (!at_end()) {
      TokenIndex first = pos;
      AttributeList attrs;
      parse_outer_attributes(attrs);
      if (peek_punct2("..")) {
        NodeIndex rest = start_node_with_attrs(NodeKind::PatRest, first, attrs);
        bump_n(2);
        add_child(n, finish(rest));
        return;
      }
      NodeIndex f = start_node_with_attrs(NodeKind::FieldPat, first, attrs);
      if ((peek_any_ident() || peek_literal()) && peek_punct(':', 1) &&
          !peek_punct2("::", 1)) {
        ast[f].set_aux_token(bump_token());
        bump();
        add_child(f, parse_pat());
      } else {
        AttributeList none;
        NodeIndex boxed = kNone;
        if (peek_keyword("box")) {
          boxed = start_node(NodeKind::PatBox);
          bump();
        }
        NodeIndex id = parse_pat_ident(pos, none);
        ast[f].aux = ast[id].aux;
        if (boxed != kNone) {
          add_child(boxed, id);
          id = finish(boxed);
        }
        add_child(f, id);
      }
      add_child(n, finish(f));
      if (at_end()) break;
      parse_punct(',');
    }
  });
}

// PathPattern, TupleStructPattern, StructPattern, MacroInvocation,
// RangePattern with a path as its start.
NodeIndex Parser::parse_pat_path_like(TokenIndex first,
                                      const AttributeList& attrs) {
  NodeIndex n = start_node_with_attrs(NodeKind::PatPath, first, attrs);
  parse_expr_path_into(n);
  if (consume_macro_args(n, NodeKind::PatMacro)) return n;
  if (peek_group(Delimiter::Parenthesis)) {
    ast[n].kind = NodeKind::PatTupleStruct;
    bool trailing;
    parse_pat_list(n, trailing);
  } else if (peek_group(Delimiter::Brace)) {
    ast[n].kind = NodeKind::PatStruct;
    parse_field_patterns(n);
  }
  finish(n);
  if (ast[n].kind == NodeKind::PatPath && range_op_len(*this) != 0)
    return parse_range_pat_rest(n);
  return n;
}

namespace {

// Whether an identifier at the cursor binds a name rather than starting a
// path: nothing that continues a path, a call, a struct, a macro or a range
// follows it.
bool peek_binding(const Parser& p) {
  if (!p.peek_ident() && !p.peek_keyword("self")) return false;
  if (p.peek_punct2("::", 1) || p.peek_group(Delimiter::Parenthesis, 1) ||
      p.peek_group(Delimiter::Brace, 1) || range_op_len(p, 1) != 0)
    return false;
  return !p.peek_macro_args(1);
}

}  // namespace

// Pattern: `|`? PatternNoTopAlt ( `|` PatternNoTopAlt )*
// The guard of `parse_pat_no_top_alt` bounds its nesting.
NodeIndex Parser::parse_pat() {
  TokenIndex first = pos;
  bool leading = peek_or_bar(*this);
  if (leading) bump();
  NodeIndex alt = parse_pat_no_top_alt();
  if (!leading && !peek_or_bar(*this)) return alt;
  NodeIndex n = start_node_at(NodeKind::PatOr, first);
  add_child(n, alt);
  while (peek_or_bar(*this)) {
    bump();
    add_child(n, parse_pat_no_top_alt());
  }
  return finish(n);
}

NodeIndex Parser::parse_pat_no_top_alt() {
  DepthGuard guard(*this);
  TokenIndex first = pos;
  AttributeList attrs;
  parse_outer_attributes(attrs);
  if (at_end()) fail_expected("a pattern");
  if (uint32_t len = range_op_len(*this)) {
    // `..=End`, `..End`, or the rest pattern `..`.
    bool bounded = len == 3 || peek_range_bound(*this, len);
    NodeIndex n = start_node_with_attrs(
        bounded ? NodeKind::PatRange : NodeKind::PatRest, first, attrs);
    bump_n(len);
    if (bounded) add_child(n, parse_range_pat_bound());
    return finish(n);
  }
  // A literal before the groups: a macro's literal fragment is one.
  if (peek_literal_like(*this, 0) || peek_punct('-')) {
    NodeIndex lit = parse_pat_lit(first, attrs);
    return range_op_len(*this) != 0 ? parse_range_pat_rest(lit) : lit;
  }
  TokenIndex t = pos;
  const Token& k = tok(t);
  if (k.kind == TokenKind::Group) {
    bool trailing;
    switch (k.delim) {
      case Delimiter::Parenthesis: {
        NodeIndex n = start_node_with_attrs(NodeKind::PatTuple, first, attrs);
        size_t count = parse_pat_list(n, trailing);
        NodeIndex only = ast[n].last_child;
        // `(p)` is a parenthesized pattern, but `(..)` is a tuple.
        if (count == 1 && !trailing && ast[only].kind != NodeKind::PatRest)
          ast[n].kind = NodeKind::PatParen;
        return finish(n);
      }
      case Delimiter::Bracket: {
        NodeIndex n = start_node_with_attrs(NodeKind::PatSlice, first, attrs);
        parse_pat_list(n, trailing);
        return finish(n);
      }
      case Delimiter::None: {
        NodeIndex n = start_node_with_attrs(NodeKind::PatParen, first, attrs);
        bump();
        in_group(t, [&] { add_child(n, parse_pat()); });
        return finish(n);
      }
      case Delimiter::Brace:
        fail_expected("a pattern");
    }
  }
  if (peek_punct('&')) {
    // ReferencePattern: ( `&` | `&&` ) `mut`? PatternWithoutRange; `&&`
    // is two references, the inner one at the second `&`.
    NodeIndex n = start_node_with_attrs(NodeKind::PatReference, first, attrs);
    bump();
    if (consume_keyword("mut")) ast[n].flags |= kFlagMut;
    add_child(n, parse_pat_no_top_alt());
    return finish(n);
  }
  if (peek_punct('!')) {
    // NeverPattern: `!`
    NodeIndex n = start_node_with_attrs(NodeKind::PatNever, first, attrs);
    bump();
    return finish(n);
  }
  if (peek_keyword("_")) {
    NodeIndex n = start_node_with_attrs(NodeKind::PatWild, first, attrs);
    bump();
    return finish(n);
  }
  if (peek_keyword("box")) {
    NodeIndex n = start_node_with_attrs(NodeKind::PatBox, first, attrs);
    bump();
    add_child(n, parse_pat_no_top_alt());
    return finish(n);
  }
  if (peek_keyword("const") && peek_group(Delimiter::Brace, 1)) {
    NodeIndex n = start_node_with_attrs(NodeKind::PatConst, first, attrs);
    bump();
    add_child(n, parse_block());
    return finish(n);
  }
  if (peek_keyword("ref") || peek_keyword("mut") || peek_binding(*this))
    return parse_pat_ident(first, attrs);
  if (peek_punct('<') || peek_path_start())
    return parse_pat_path_like(first, attrs);
  fail_expected("a pattern");
}

}  // namespace wl
