// Expressions with blocks (closures, `if`, `match`, loops, `unsafe`,
// `async`, `const` and `try` blocks), blocks and statements.
//
// Nesting goes through productions with a `DepthGuard` (`expr_match`,
// `parse_block` here; `expr_full` and `expr_let` in parse_expr.cpp), and an
// `else if` chain is read in a loop.
#include "model/parse/parse_expr_forms.h"

namespace wl {

namespace expr_forms {

// ClosureExpr: ForLifetimes? `async`? `move`? ( `||` | `|` Params `|` )
//   ( Expr | `->` TypeNoBounds BlockExpr )
// ClosureParam: OuterAttribute* PatternNoTopAlt ( `:` Type )?
NodeIndex expr_closure(Parser& p, NodeIndex n, bool no_struct) {
  if (p.peek_keyword("for")) p.add_child(n, p.parse_bound_lifetimes());
  p.consume_keyword("async");
  p.consume_keyword("move");
  if (p.peek_punct2("||")) {
    p.bump_n(2);
  } else {
    p.parse_punct('|');
    while (!p.peek_punct('|')) {
      TokenIndex first = p.pos;
      AttributeList attrs;
      p.parse_outer_attributes(attrs);
      NodeIndex param =
          p.start_node_with_attrs(NodeKind::ClosureParam, first, attrs);
      p.add_child(param, p.parse_pat_no_top_alt());
      if (p.peek_punct(':') && !p.peek_punct2("::")) {
        p.bump();
        p.add_child(param, p.parse_type());
      }
      p.add_child(n, p.finish(param));
      if (!p.consume_punct(',')) break;
    }
    p.parse_punct('|');
  }
  if (p.peek_punct2("->")) {
    p.bump_n(2);
    p.add_child(n, p.parse_type_no_bounds());
    NodeIndex body = p.start_node(NodeKind::ExprBlock);
    p.add_child(body, p.parse_block());
    p.add_child(n, p.finish(body));
  } else {
    p.add_child(n, expr_full(p, no_struct));
  }
  return p.finish(n);
}

// IfExpr: `if` Condition Block ( `else` ( Block | IfExpr ) )?
// An `else if` chain is read in a loop; each `if` nests in the one before.
NodeIndex expr_if(Parser& p, NodeIndex n) {
  NodeIndex cur = n;
  p.bump();
  for (;;) {
    p.add_child(cur, expr_full(p, true));
    p.add_child(cur, p.parse_block());
    if (!p.consume_keyword("else")) break;
    if (p.peek_keyword("if")) {
      NodeIndex next = p.start_node(NodeKind::ExprIf);
      p.bump();
      p.add_child(cur, next);
      cur = next;
      continue;
    }
    NodeIndex block = p.start_node(NodeKind::ExprBlock);
    p.add_child(block, p.parse_block());
    p.add_child(cur, p.finish(block));
    break;
  }
  // The whole chain ends here.
  for (NodeIndex m = n; m != kNone;) {
    p.ast[m].end = p.pos;
    NodeIndex last = p.ast[m].last_child;
    m = p.ast[last].kind == NodeKind::ExprIf ? last : kNone;
  }
  return n;
}

// MatchExpr: `match` Scrutinee `{` InnerAttribute* MatchArm* `}`
// MatchArm: OuterAttribute* Pattern ( `if` Expr )? `=>` Expr `,`?
// The `,` may be left out after a block-like body and after the last arm.
NodeIndex expr_match(Parser& p, NodeIndex n) {
  Parser::DepthGuard guard(p);
  p.bump();
  p.add_child(n, expr_full(p, true));
  TokenIndex g = p.parse_group(Delimiter::Brace);
  p.in_group(g, [&] {
    while (p.peek_punct('#') && p.peek_punct('!', 1))
      p.add_child(n, p.parse_attribute());
    while (!p.at_end()) {
      TokenIndex first = p.pos;
      AttributeList attrs;
      p.parse_outer_attributes(attrs);
      NodeIndex arm = p.start_node_with_attrs(NodeKind::Arm, first, attrs);
      p.add_child(arm, p.parse_pat());
      if (p.consume_keyword("if")) p.add_child(arm, expr_full(p, false));
      p.parse_punct2("=>");
      TokenIndex body_first = p.pos;
      AttributeList body_attrs;
      p.parse_outer_attributes(body_attrs);
      bool complete = false;
      p.add_child(arm, expr_stmt(p, body_first, body_attrs, complete));
      if (!p.consume_punct(',') && !complete && !p.at_end())
        p.fail_missing(",");
      p.add_child(n, p.finish(arm));
    }
  });
  return p.finish(n);
}

// Label: Lifetime `:`
NodeIndex label(Parser& p) {
  NodeIndex n = p.start_node(NodeKind::Label);
  p.add_child(n, p.parse_lifetime());
  p.parse_punct(':');
  return p.finish(n);
}

// LoopExpr: Label? ( `loop` Block | `while` Condition Block |
//   `for` Pattern `in` Expr Block | Block )
NodeIndex expr_loop(Parser& p, NodeIndex n, bool labeled) {
  if (labeled) p.add_child(n, label(p));
  if (p.consume_keyword("loop")) {
    p.ast[n].kind = NodeKind::ExprLoop;
  } else if (p.consume_keyword("while")) {
    p.ast[n].kind = NodeKind::ExprWhile;
    p.add_child(n, expr_full(p, true));
  } else if (p.consume_keyword("for")) {
    p.ast[n].kind = NodeKind::ExprForLoop;
    p.add_child(n, p.parse_pat());
    p.parse_keyword("in");
    p.add_child(n, expr_full(p, true));
  } else if (p.peek_group(Delimiter::Brace)) {
    p.ast[n].kind = NodeKind::ExprBlock;
  } else {
    p.fail_expected("`loop`, `while`, `for` or a block after a label");
  }
  p.add_child(n, p.parse_block());
  return p.finish(n);
}

// `unsafe`, `async`, `async move`, `const`, `try` before a block.
NodeIndex expr_keyword_block(Parser& p, NodeIndex n, NodeKind kind,
                             uint32_t words) {
  p.ast[n].kind = kind;
  p.bump_n(words);
  p.add_child(n, p.parse_block());
  return p.finish(n);
}

// Whether an item starts at the cursor (after its outer attributes).
bool peek_item(const Parser& p) {
  TokenIndex t = p.peek();
  if (t == kNone || p.tok(t).kind != TokenKind::Ident) return false;
  StrView w = p.text(t);
  if (w == "pub" || w == "fn" || w == "struct" || w == "enum" || w == "trait" ||
      w == "impl" || w == "mod" || w == "use" || w == "type" || w == "extern")
    return true;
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

// Moves past an item's tokens: to its `;`, or to a brace group outside
// angle brackets (a body), whichever comes first.
void skip_item(Parser& p) {
  bool semi_only = item_ends_with_semi(p);
  uint32_t angle = 0;
  TokenIndex prev = kNone;
  while (!p.at_end()) {
    TokenIndex t = p.pos;
    const Token& k = p.tok(t);
    if (k.kind == TokenKind::Punct) {
      char c = p.ast.buf.punct_char(t);
      if (c == ';' && (semi_only || angle == 0)) {
        p.bump();
        return;
      }
      bool arrow = prev != kNone && p.tok(prev).kind == TokenKind::Punct &&
                   p.tok(prev).spacing == Spacing::Joint &&
                   (p.ast.buf.punct_char(prev) == '-' ||
                    p.ast.buf.punct_char(prev) == '=');
      if (c == '<') ++angle;
      if (c == '>' && !arrow && angle > 0) --angle;
    } else if (k.kind == TokenKind::Group && k.delim == Delimiter::Brace &&
               !semi_only && angle == 0) {
      p.bump();
      return;
    }
    prev = p.bump();
  }
  p.fail_expected(semi_only ? "`;`" : "`;` or curly braces");
}

// LetStatement: OuterAttribute* `let` PatternNoTopAlt ( `:` Type )?
//   ( `=` Expr ( `else` Block )? )? `;`
// A macro's `$s:stmt` holds no `;` (`fragment`): one may follow its group.
NodeIndex stmt_local(Parser& p, NodeIndex n, bool fragment) {
  p.bump();
  NodeIndex pat = p.parse_pat();
  if (p.peek_punct(':') && !p.peek_punct2("::")) {
    NodeIndex typed = wrap(p, NodeKind::PatType, pat);
    p.bump();
    p.add_child(typed, p.parse_type());
    pat = p.finish(typed);
  }
  p.add_child(n, pat);
  if (p.peek_punct('=') && !p.peek_punct2("==") && !p.peek_punct2("=>")) {
    p.bump();
    p.add_child(n, expr_full(p, false));
    if (p.consume_keyword("else")) p.add_child(n, p.parse_block());
  }
  if (!fragment || !p.at_end()) p.parse_punct(';');
  return p.finish(n);
}

// Whether the invisible group at the cursor is a macro's `$s:stmt` that is
// a `let`, or its `$i:item`: the statement is read inside the group.
bool peek_stmt_fragment(const Parser& p) {
  if (!p.peek_group(Delimiter::None)) return false;
  TokenIndex g = p.pos;
  Parser inner(p.ast, TokenRange{g + 1, p.tok(g).end}, p.scope);
  while (inner.peek_punct('#') && inner.peek_group(Delimiter::Bracket, 1))
    inner.bump_n(2);
  return inner.peek_keyword("let") || peek_item(inner);
}

// A `let` or an item at the cursor, after its attributes; kNone when
// neither starts there.
NodeIndex stmt_local_or_item(Parser& p, TokenIndex first,
                             const AttributeList& attrs, bool fragment) {
  if (p.peek_keyword("let"))
    return stmt_local(
        p, p.start_node_with_attrs(NodeKind::StmtLocal, first, attrs),
        fragment);
  if (!peek_item(p)) return kNone;
  NodeIndex n = p.start_node_with_attrs(NodeKind::StmtItem, first, attrs);
  skip_item(p);
  return p.finish(n);
}

}  // namespace expr_forms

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
  if (expr_forms::peek_stmt_fragment(*this)) {
    DepthGuard guard(*this);
    TokenIndex g = bump();
    NodeIndex n = kNone;
    in_group(g, [&] {
      TokenIndex inner_first = pos;
      AttributeList inner_attrs;
      parse_outer_attributes(inner_attrs);
      n = expr_forms::stmt_local_or_item(*this, inner_first, inner_attrs, true);
    });
    consume_punct(';');
    return n;
  }
  AttributeList attrs;
  parse_outer_attributes(attrs);
  NodeIndex declaration =
      expr_forms::stmt_local_or_item(*this, first, attrs, false);
  if (declaration != kNone) return declaration;
  bool complete = false;
  NodeIndex e = expr_forms::expr_stmt(*this, first, attrs, complete);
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
