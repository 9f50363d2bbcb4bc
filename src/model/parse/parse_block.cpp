// ExpressionWithBlock (closures, `if`, `match`, loops, `unsafe`, `async`,
// `const` and `try` blocks), blocks and statements.
//
// Nesting goes through productions with a `DepthGuard` (`parse_expr_match`,
// `parse_block` here; `parse_expr_full` and `parse_expr_let` in
// parse_expr.cpp), and an `else if` chain is read in a loop.
#include "model/parse/parser.h"

namespace wl {

// ClosureExpr: ForLifetimes? `async`? ( `move` | `use` )?
//   ( `||` | `|` Params `|` )
//   ( Expr | `->` TypeNoBounds BlockExpr )
// ClosureParam: OuterAttribute* PatternNoTopAlt ( `:` Type )?
NodeIndex Parser::parse_expr_closure(NodeIndex n, bool no_struct) {
  ast[n].kind = NodeKind::ExprClosure;
  if (peek_keyword("for")) add_child(n, parse_bound_lifetimes());
  consume_keyword("async");
  if (!consume_keyword("move")) consume_keyword("use");
  if (peek_punct2("||")) {
    bump_n(2);
  } else {
    parse_punct('|');
    while (!peek_punct('|')) {
      TokenIndex first = pos;
      AttributeList attrs;
      parse_outer_attributes(attrs);
      NodeIndex param =
          start_node_with_attrs(NodeKind::ClosureParam, first, attrs);
      add_child(param, parse_pat_no_top_alt());
      if (peek_punct(':') && !peek_punct2("::")) {
        bump();
        add_child(param, parse_type());
      }
      add_child(n, finish(param));
      if (!consume_punct(',')) break;
    }
    parse_punct('|');
  }
  if (peek_punct2("->")) {
    bump_n(2);
    add_child(n, parse_type_no_bounds());
    NodeIndex body = start_node(NodeKind::ExprBlock);
    add_child(body, parse_block());
    add_child(n, finish(body));
  } else {
    add_child(n, parse_expr_full(no_struct));
  }
  return finish(n);
}

// IfExpr: `if` Condition Block ( `else` ( Block | IfExpr ) )?
// An `else if` chain is read in a loop; each `if` nests in the one before.
NodeIndex Parser::parse_expr_if(NodeIndex n) {
  ast[n].kind = NodeKind::ExprIf;
  NodeIndex cur = n;
  bump();
  for (;;) {
    add_child(cur, parse_expr_full(true));
    add_child(cur, parse_block());
    if (!consume_keyword("else")) break;
    if (peek_keyword("if")) {
      NodeIndex next = start_node(NodeKind::ExprIf);
      bump();
      add_child(cur, next);
      cur = next;
      continue;
    }
    NodeIndex block = start_node(NodeKind::ExprBlock);
    add_child(block, parse_block());
    add_child(cur, finish(block));
    break;
  }
  // The whole chain ends here.
  for (NodeIndex m = n; m != kNone;) {
    ast[m].end = pos;
    NodeIndex last = ast[m].last_child;
    m = ast[last].kind == NodeKind::ExprIf ? last : kNone;
  }
  return n;
}

namespace {

// Whether a pattern may be a never pattern, which lets its arm go without a
// body: it holds `!` or a macro, and where it has alternatives, each does.
// Only sub-patterns are entered, which nest no deeper than the parser's
// depth limit.
bool could_be_never(const Ast& ast, NodeIndex pat) {
  bool all = false;
  switch (ast[pat].kind) {
    case NodeKind::PatNever:
    case NodeKind::PatMacro:
      return true;
    case NodeKind::PatOr:
      all = true;
      break;
    case NodeKind::PatIdent:
    case NodeKind::PatParen:
    case NodeKind::PatReference:
    case NodeKind::PatBox:
    case NodeKind::PatTuple:
    case NodeKind::PatSlice:
    case NodeKind::PatTupleStruct:
    case NodeKind::PatStruct:
    case NodeKind::FieldPat:
      break;
    default:
      return false;
  }
  for (NodeIndex c = ast[pat].child; c != kNone; c = ast[c].next)
    if (could_be_never(ast, c) != all) return !all;
  return all;
}

}  // namespace

// MatchExpr: `match` Scrutinee `{` InnerAttribute* MatchArm* `}`
// MatchArm: OuterAttribute* Pattern ( `if` Expr )? ( `=>` Expr )? `,`?
// The `,` may be left out after a block-like body and after the last arm;
// an arm whose pattern can be a never pattern may have no body.
NodeIndex Parser::parse_expr_match(NodeIndex n) {
  DepthGuard guard(*this);
  ast[n].kind = NodeKind::ExprMatch;
  bump();
  add_child(n, parse_expr_full(true));
  TokenIndex g = parse_group(Delimiter::Brace);
  in_group(g, [&] {
    while (peek_punct('#') && peek_punct('!', 1))
      add_child(n, parse_attribute());
    while (!at_end()) {
      TokenIndex first = pos;
      AttributeList attrs;
      parse_outer_attributes(attrs);
      NodeIndex arm = start_node_with_attrs(NodeKind::Arm, first, attrs);
      add_child(arm, parse_pat());
      if (consume_keyword("if")) add_child(arm, parse_expr_full(false));
      if (!peek_punct2("=>") && (at_end() || peek_punct(',')) &&
          could_be_never(ast, ast[arm].last_child)) {
        consume_punct(',');
        add_child(n, finish(arm));
        continue;
      }
      parse_punct2("=>");
      TokenIndex body_first = pos;
      AttributeList body_attrs;
      parse_outer_attributes(body_attrs);
      bool complete = false;
      add_child(arm, parse_expr_stmt(body_first, body_attrs, complete));
      if (!consume_punct(',') && !complete && !at_end()) fail_missing(",");
      add_child(n, finish(arm));
    }
  });
  return finish(n);
}

// Label: Lifetime `:`
NodeIndex Parser::parse_label() {
  NodeIndex n = start_node(NodeKind::Label);
  add_child(n, parse_lifetime());
  parse_punct(':');
  return finish(n);
}

// LoopExpr: Label? ( `loop` Block | `while` Condition Block |
//   `for` Pattern `in` Expr Block | Block )
NodeIndex Parser::parse_expr_loop(NodeIndex n, bool labeled) {
  if (labeled) add_child(n, parse_label());
  if (consume_keyword("loop")) {
    ast[n].kind = NodeKind::ExprLoop;
  } else if (consume_keyword("while")) {
    ast[n].kind = NodeKind::ExprWhile;
    add_child(n, parse_expr_full(true));
  } else if (consume_keyword("for")) {
    ast[n].kind = NodeKind::ExprForLoop;
    add_child(n, parse_pat());
    parse_keyword("in");
    add_child(n, parse_expr_full(true));
  } else if (peek_group(Delimiter::Brace)) {
    ast[n].kind = NodeKind::ExprBlock;
  } else {
    fail_expected("`loop`, `while`, `for` or a block after a label");
  }
  add_child(n, parse_block());
  return finish(n);
}

// `unsafe`, `async`, `async move`, `const`, `try` before a block.
NodeIndex Parser::parse_expr_keyword_block(NodeIndex n, NodeKind kind,
                                           uint32_t words) {
  ast[n].kind = kind;
  bump_n(words);
  add_child(n, parse_block());
  return finish(n);
}

namespace {

// `let` or `super let` at the cursor.
bool peek_let(const Parser& p) {
  return p.peek_keyword("let") ||
         (p.peek_keyword("super") && p.peek_keyword("let", 1));
}

// Whether an item starts at the cursor (after its outer attributes).
bool peek_item(const Parser& p) {
  TokenIndex t = p.peek();
  if (t == kNone || p.tok(t).kind != TokenKind::Ident) return false;
  StrView w = p.text(t);
  if (keyword_has_role(w, kKeywordStartsItem)) return true;
  if (w == "use") return !p.peek_punct('|', 1);  // not a `use` closure
  if (w == "static") return p.peek_ident(1) || p.peek_keyword("mut", 1);
  if (w == "const")
    return !p.peek_group(Delimiter::Brace, 1) && !p.peek_punct('|', 1) &&
           !p.peek_keyword("move", 1);
  if (w == "unsafe") return !p.peek_group(Delimiter::Brace, 1);
  if (w == "async")
    return p.peek_keyword("fn", 1) || p.peek_keyword("unsafe", 1);
  if (w == "union") return p.peek_ident(1);
  if (w == "auto") return p.peek_keyword("trait", 1);
  if (w == "macro_rules") return p.peek_punct('!', 1) && p.peek_any_ident(2);
  if (w == "macro") return p.peek_ident(1);
  return false;
}

// Whether the item at the cursor ends with `;` in every case (`use`,
// `static`, `type`, `const NAME`, `extern crate`), rather than with a brace
// body or a `;`. A cursor of its own steps over the modifiers, so a long
// run of them is read once.
bool item_ends_with_semi(const Parser& p) {
  Parser c(p.ast, TokenRange{p.pos, p.end}, p.scope);
  if (c.consume_keyword("pub") && c.peek_group(Delimiter::Parenthesis))
    c.bump();
  for (;;) {
    if (c.peek_keyword("const")) {
      if (!c.peek_keyword("fn", 1) && !c.peek_keyword("unsafe", 1) &&
          !c.peek_keyword("async", 1) && !c.peek_keyword("extern", 1))
        return true;
      c.bump();
    } else if (c.peek_keyword("async") || c.peek_keyword("unsafe") ||
               c.peek_keyword("safe") || c.peek_keyword("default")) {
      c.bump();
    } else if (c.peek_keyword("extern")) {
      if (c.peek_keyword("crate", 1)) return true;
      c.bump_n(c.peek_literal(1) ? 2 : 1);
    } else {
      break;
    }
  }
  return c.peek_keyword("use") || c.peek_keyword("static") ||
         c.peek_keyword("type");
}

}  // namespace

// Moves past an item's tokens: to its `;`, or to a brace group outside
// angle brackets (a body), whichever comes first.
void Parser::parse_stmt_item_tokens() {
  bool semi_only = item_ends_with_semi(*this);
  uint32_t angle = 0;
  TokenIndex prev = kNone;
  while (!at_end()) {
    TokenIndex t = pos;
    const Token& k = tok(t);
    if (k.kind == TokenKind::Punct) {
      char c = ast.buf.punct_char(t);
      if (c == ';' && (semi_only || angle == 0)) {
        bump();
        return;
      }
      bool arrow = false;
      if (prev != kNone) {
        const Token& p = tok(prev);
        if (p.kind == TokenKind::Punct && p.spacing == Spacing::Joint) {
          char pc = ast.buf.punct_char(prev);
          arrow = pc == '-' || pc == '=';
        }
      }
      if (c == '<') ++angle;
      if (c == '>' && !arrow && angle > 0) --angle;
    } else if (k.kind == TokenKind::Group && k.delim == Delimiter::Brace &&
               !semi_only && angle == 0) {
      bump();
      return;
    }
    prev = bump();
  }
  fail_expected(semi_only ? "`;`" : "`;` or curly braces");
}

// LetStatement: OuterAttribute* `super`? `let` PatternNoTopAlt ( `:` Type )?
//   ( `=` Expr ( `else` Block )? )? `;`
// A macro's `$s:stmt` holds no `;` (`fragment`): one may follow its group.
NodeIndex Parser::parse_stmt_local(NodeIndex n, bool fragment) {
  consume_keyword("super");
  bump();
  NodeIndex pat = parse_pat();
  if (peek_punct(':') && !peek_punct2("::")) {
    NodeIndex typed = wrap_node(NodeKind::PatType, pat);
    bump();
    add_child(typed, parse_type());
    pat = finish(typed);
  }
  add_child(n, pat);
  if (peek_lone_eq()) {
    bump();
    add_child(n, parse_expr_full(false));
    if (consume_keyword("else")) add_child(n, parse_block());
  }
  if (!fragment || !at_end()) parse_punct(';');
  return finish(n);
}

namespace {

// Whether the invisible group at the cursor is a macro's `$s:stmt` that is
// a `let`, or its `$i:item`: the statement is read inside the group.
bool peek_stmt_fragment(const Parser& p) {
  if (!p.peek_group(Delimiter::None)) return false;
  TokenIndex g = p.pos;
  Parser inner(p.ast, TokenRange{g + 1, p.tok(g).end}, p.scope);
  while (inner.peek_punct('#') && inner.peek_group(Delimiter::Bracket, 1))
    inner.bump_n(2);
  return peek_let(inner) || peek_item(inner);
}

}  // namespace

// A `let` or an item at the cursor, after its attributes; kNone when
// neither starts there.
NodeIndex Parser::consume_stmt_local_or_item(TokenIndex first,
                                             const AttributeList& attrs,
                                             bool fragment) {
  if (peek_let(*this))
    return parse_stmt_local(
        start_node_with_attrs(NodeKind::StmtLocal, first, attrs), fragment);
  if (!peek_item(*this)) return kNone;
  NodeIndex n = start_node_with_attrs(NodeKind::StmtItem, first, attrs);
  parse_stmt_item_tokens();
  return finish(n);
}

// BlockExpr: `{` InnerAttribute* Statement* `}`
NodeIndex Parser::parse_block() {
  DepthGuard guard(*this);
  TokenIndex g = parse_group(Delimiter::Brace);
  NodeIndex n = start_node_at(NodeKind::Block, g);
  in_group(g, [&] {
    while (peek_punct('#') && peek_punct('!', 1))
      add_child(n, parse_attribute());
    while (!at_end()) add_child(n, parse_stmt());
  });
  return finish(n);
}

// Statement: `;` | Item | LetStatement | MacroInvocation `;`? | Expr `;`?
NodeIndex Parser::parse_stmt() {
  TokenIndex first = pos;
  if (peek_punct(';')) {
    NodeIndex n = start_node(NodeKind::StmtEmpty);
    bump();
    return finish(n);
  }
  if (peek_stmt_fragment(*this)) {
    DepthGuard guard(*this);
    TokenIndex g = bump();
    NodeIndex n = kNone;
    in_group(g, [&] {
      TokenIndex inner_first = pos;
      AttributeList inner_attrs;
      parse_outer_attributes(inner_attrs);
      n = consume_stmt_local_or_item(inner_first, inner_attrs, true);
    });
    consume_punct(';');
    return n;
  }
  AttributeList attrs;
  parse_outer_attributes(attrs);
  NodeIndex declaration = consume_stmt_local_or_item(first, attrs, false);
  if (declaration != kNone) return declaration;
  bool complete = false;
  NodeIndex e = parse_expr_stmt(first, attrs, complete);
  if (ast[e].kind == NodeKind::ExprMacro && (complete || peek_punct(';'))) {
    ast[e].kind = NodeKind::StmtMacro;
    consume_punct(';');
    return finish(e);
  }
  NodeIndex n = start_node_at(NodeKind::StmtExpr, first);
  add_child(n, e);
  if (!consume_punct(';') && !complete && !at_end()) fail_missing(";");
  return finish(n);
}

}  // namespace wl
