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

// A literal, with a `-` in front when there is one.
NodeIndex pat_lit(Parser& p, TokenIndex first, const AttributeList& attrs) {
  NodeIndex n = p.start_node_with_attrs(NodeKind::PatLit, first, attrs);
  if (p.consume_punct('-') && !p.peek_literal()) p.fail_expected("a literal");
  if (!peek_literal_like(p, 0)) p.fail_expected("a literal");
  p.ast[n].set_aux_token(p.bump_token());
  return p.finish(n);
}

bool peek_range_bound(const Parser& p, uint32_t k = 0) {
  return peek_literal_like(p, k) ||
         (p.peek_punct('-', k) && p.peek_literal(k + 1)) ||
         p.peek_punct('<', k) || p.peek_path_start(k);
}

// RangePatternBound: Literal | `-` Literal | PathExpression
NodeIndex range_bound(Parser& p) {
  AttributeList none;
  if (peek_literal_like(p, 0) || p.peek_punct('-'))
    return pat_lit(p, p.pos, none);
  if (!p.peek_punct('<') && !p.peek_path_start())
    p.fail_expected("a range pattern bound");
  NodeIndex n = p.start_node(NodeKind::PatPath);
  p.parse_expr_path_into(n);
  return p.finish(n);
}

// The rest of a range pattern after its start bound: `..=` End, `...` End,
// `..` End?
NodeIndex range_rest(Parser& p, NodeIndex start) {
  NodeIndex n = p.start_node_at(NodeKind::PatRange, p.ast[start].first);
  p.add_child(n, start);
  uint32_t len = range_op_len(p);
  p.bump_n(len);
  if (len == 3 || peek_range_bound(p)) p.add_child(n, range_bound(p));
  return p.finish(n);
}

// IdentifierPattern: `ref`? `mut`? IDENTIFIER ( `@` PatternNoTopAlt )?
NodeIndex pat_ident(Parser& p, TokenIndex first, const AttributeList& attrs) {
  NodeIndex n = p.start_node_with_attrs(NodeKind::PatIdent, first, attrs);
  p.consume_keyword("ref");
  if (p.consume_keyword("mut")) p.ast[n].flags |= kFlagMut;
  p.ast[n].set_aux_token(p.peek_keyword("self") ? p.bump() : p.parse_ident());
  if (p.consume_punct('@')) p.add_child(n, p.parse_pat_no_top_alt());
  return p.finish(n);
}

// `(` Pattern, ... `)` or `[` Pattern, ... `]` into `n`; the count of
// elements, and whether a `,` ends the list.
size_t pat_list(Parser& p, NodeIndex n, bool& trailing) {
  TokenIndex g = p.bump();
  size_t count = 0;
  trailing = false;
  p.in_group(g, [&] {
    while (!p.at_end()) {
      p.add_child(n, p.parse_pat());
      ++count;
      trailing = false;
      if (p.at_end()) break;
      p.parse_punct(',');
      trailing = true;
    }
  });
  if (trailing) p.ast[n].flags |= kFlagTrailingSep;
  return count;
}

// StructPatternElements: ( FieldPat `,` )* ( FieldPat | OuterAttribute*
// `..` )?   FieldPat: OuterAttribute* ( Member `:` Pattern | `box`?
// `ref`? `mut`? IDENTIFIER )
void field_patterns(Parser& p, NodeIndex n) {
  TokenIndex g = p.bump();
  p.in_group(g, [&] {
    while (!p.at_end()) {
      TokenIndex first = p.pos;
      AttributeList attrs;
      p.parse_outer_attributes(attrs);
      if (p.peek_punct2("..")) {
        NodeIndex rest =
            p.start_node_with_attrs(NodeKind::PatRest, first, attrs);
        p.bump_n(2);
        p.add_child(n, p.finish(rest));
        return;
      }
      NodeIndex f = p.start_node_with_attrs(NodeKind::FieldPat, first, attrs);
      if ((p.peek_any_ident() || p.peek_literal()) && p.peek_punct(':', 1) &&
          !p.peek_punct2("::", 1)) {
        p.ast[f].set_aux_token(p.bump_token());
        p.bump();
        p.add_child(f, p.parse_pat());
      } else {
        AttributeList none;
        NodeIndex boxed = kNone;
        if (p.peek_keyword("box")) {
          boxed = p.start_node(NodeKind::PatBox);
          p.bump();
        }
        NodeIndex id = pat_ident(p, p.pos, none);
        p.ast[f].aux = p.ast[id].aux;
        if (boxed != kNone) {
          p.add_child(boxed, id);
          id = p.finish(boxed);
        }
        p.add_child(f, id);
      }
      p.add_child(n, p.finish(f));
      if (p.at_end()) break;
      p.parse_punct(',');
    }
  });
}

// PathPattern, TupleStructPattern, StructPattern, MacroInvocation,
// RangePattern with a path as its start.
NodeIndex pat_path_like(Parser& p, TokenIndex first,
                        const AttributeList& attrs) {
  NodeIndex n = p.start_node_with_attrs(NodeKind::PatPath, first, attrs);
  p.parse_expr_path_into(n);
  if (p.peek_punct('!')) {
    TokenIndex g = p.peek(1);
    if (g != kNone && p.tok(g).kind == TokenKind::Group &&
        p.tok(g).delim != Delimiter::None) {
      p.ast[n].kind = NodeKind::PatMacro;
      p.bump();
      p.ast[n].set_aux_token(p.bump());
      return p.finish(n);
    }
  }
  if (p.peek_group(Delimiter::Parenthesis)) {
    p.ast[n].kind = NodeKind::PatTupleStruct;
    bool trailing;
    pat_list(p, n, trailing);
  } else if (p.peek_group(Delimiter::Brace)) {
    p.ast[n].kind = NodeKind::PatStruct;
    field_patterns(p, n);
  }
  p.finish(n);
  if (p.ast[n].kind == NodeKind::PatPath && range_op_len(p) != 0)
    return range_rest(p, n);
  return n;
}

// Whether an identifier at the cursor binds a name rather than starting a
// path: nothing that continues a path, a call, a struct, a macro or a range
// follows it.
bool peek_binding(const Parser& p) {
  if (!p.peek_ident() && !p.peek_keyword("self")) return false;
  if (p.peek_punct2("::", 1) || p.peek_group(Delimiter::Parenthesis, 1) ||
      p.peek_group(Delimiter::Brace, 1) || range_op_len(p, 1) != 0)
    return false;
  return !(p.peek_punct('!', 1) && p.peek(2) != kNone &&
           p.tok(p.peek(2)).kind == TokenKind::Group);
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
    if (bounded) add_child(n, range_bound(*this));
    return finish(n);
  }
  // A literal before the groups: a macro's literal fragment is one.
  if (peek_literal_like(*this, 0) || peek_punct('-')) {
    NodeIndex lit = pat_lit(*this, first, attrs);
    return range_op_len(*this) != 0 ? range_rest(*this, lit) : lit;
  }
  TokenIndex t = pos;
  const Token& k = tok(t);
  if (k.kind == TokenKind::Group) {
    bool trailing;
    switch (k.delim) {
      case Delimiter::Parenthesis: {
        NodeIndex n = start_node_with_attrs(NodeKind::PatTuple, first, attrs);
        size_t count = pat_list(*this, n, trailing);
        NodeIndex only = ast[n].last_child;
        // `(p)` is a parenthesized pattern, but `(..)` is a tuple.
        if (count == 1 && !trailing && ast[only].kind != NodeKind::PatRest)
          ast[n].kind = NodeKind::PatParen;
        return finish(n);
      }
      case Delimiter::Bracket: {
        NodeIndex n = start_node_with_attrs(NodeKind::PatSlice, first, attrs);
        pat_list(*this, n, trailing);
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
    return pat_ident(*this, first, attrs);
  if (peek_punct('<') || peek_path_start())
    return pat_path_like(*this, first, attrs);
  fail_expected("a pattern");
}

}  // namespace wl
