// ExpressionWithoutBlock: operators, postfix operators and the primary
// forms without blocks; ExpressionWithBlock, blocks and statements are in
// parse_block.cpp.
//
// Binary operators are read by operator precedence over an explicit stack,
// and prefix operators, postfix operators and `else if` chains by loops, so
// long chains cost no stack. Every other nesting goes through a production
// that takes a `DepthGuard`: `parse_expr_full`, `parse_expr_let`,
// `parse_expr_match`, `parse_block` and the pattern and type productions,
// one for each level.
//
// Node shapes (children in source order, attributes first):
//   ExprBinary, ExprAssign   lhs rhs; the operator is the tokens between
//   ExprUnary, ExprReference, ExprRawAddr   operand (flag kFlagMut: `&mut`)
//   ExprCast      operand type
//   ExprRange     start? end? (which one is there shows by position)
//   ExprLit       aux = the literal (or `true` / `false`) token
//   ExprPath      Path, or QSelf Path with aux = segments inside `<...>`
//   ExprStruct    the path as in ExprPath, FieldValue*, base expression?
//   ExprMacro     Path; aux = the delimited group, whose tokens stay unparsed
//   ExprField     base; aux = the member token. `x.0.1` arrives with `0.1`
//                 as one float token: it makes two ExprField nodes over the
//                 same tokens, both with that aux, the inner one for `0`.
//   ExprMethodCall  receiver MethodTurbofish? args; aux = the method name
//   MethodTurbofish the types, const arguments and lifetimes of `::<...>`
//   ExprClosure   BoundLifetimes? ClosureParam* return-type? body
//   ExprIf        condition Block (ExprIf | ExprBlock)?
//   ExprMatch     scrutinee inner-Attribute* Arm*; Arm: pattern guard? body
//   ExprLoop, ExprWhile, ExprForLoop, ExprBlock   Label? ... Block
//   StmtLocal     pattern (PatType when typed) init? else-Block?
//   StmtExpr      the expression; covers its `;` when it has one
//   StmtMacro     an ExprMacro re-tagged: with `;`, or brace-delimited
//   StmtItem      attributes only; the item's tokens are not looked into
#include "model/parse/parser.h"

namespace wl {

namespace {

// Binding strength of binary operators, weakest first.
enum Level : uint8_t {
  kNoOp = 0,
  kAssign,
  kRange,
  kOr,
  kAnd,
  kCompare,
  kBitOr,
  kBitXor,
  kBitAnd,
  kShift,
  kSum,
  kProduct,
};

struct BinOp {
  uint8_t level = kNoOp;
  uint8_t len = 0;     // tokens the operator spans
  bool plain = false;  // `=` (ExprAssign) rather than a compound operator
};

// Characters of the punctuation run at the cursor: the first one and each
// following one that is joined to the one before it.
struct PunctRun {
  char c[3] = {0, 0, 0};
};

PunctRun punct_run(const Parser& p) {
  PunctRun r;
  for (uint32_t k = 0; k < 3; ++k) {
    TokenIndex t = p.peek(k);
    if (t == kNone || p.tok(t).kind != TokenKind::Punct) break;
    r.c[k] = p.ast.buf.punct_char(t);
    if (p.tok(t).spacing != Spacing::Joint) break;
  }
  return r;
}

BinOp peek_binop(const Parser& p) {
  PunctRun r = punct_run(p);
  char a = r.c[0], b = r.c[1];
  switch (a) {
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
      if (b == '=') return {kAssign, 2, false};
      if (a == '-' && b == '>') return {};
      return {a == '+' || a == '-' ? kSum
              : a == '^'           ? kBitXor
                                   : kProduct,
              1, false};
    case '&':
      if (b == '&') return {kAnd, 2, false};
      if (b == '=') return {kAssign, 2, false};
      return {kBitAnd, 1, false};
    case '|':
      if (b == '|') return {kOr, 2, false};
      if (b == '=') return {kAssign, 2, false};
      return {kBitOr, 1, false};
    case '<':
    case '>':
      if (b == a) {
        if (r.c[2] == '=') return {kAssign, 3, false};
        return {kShift, 2, false};
      }
      if (b == '=') return {kCompare, 2, false};
      return {kCompare, 1, false};
    case '=':
      if (b == '=') return {kCompare, 2, false};
      if (b == '>') return {};
      return {kAssign, 1, true};
    case '!':
      if (b == '=') return {kCompare, 2, false};
      return {};
    default:
      return {};
  }
}

// `..` or `..=` at the cursor: its length in tokens, else 0. The obsolete
// `...` is none.
uint32_t peek_range_op(const Parser& p) {
  if (p.peek_punct3("..=")) return 3;
  if (p.peek_punct3("...")) return 0;
  return p.peek_punct2("..") ? 2 : 0;
}

}  // namespace

// Whether the token at the cursor can begin an expression: decides whether
// `return`, `break`, `yield` and a range have an operand.
bool Parser::peek_expr_start(bool no_struct) const {
  TokenIndex t = peek();
  if (t == kNone) return false;
  const Token& k = tok(t);
  switch (k.kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      return k.delim != Delimiter::Brace || !no_struct;
    case TokenKind::Ident: {
      const KeywordRow* word = find_keyword(text(t));
      return names_in_some_edition(word) ||
             (word->roles & kKeywordStartsExpr) != 0;
    }
    case TokenKind::Punct:
      switch (ast.buf.punct_char(t)) {
        case '-':
        case '!':
        case '*':
        case '&':
        case '|':
        case '<':
        case '#':
          return true;
        case '\'':
          return peek_lifetime();
        case ':':
          return peek_punct2("::");
        case '.':
          return peek_punct2("..");
        default:
          return false;
      }
  }
  return false;
}

// An operand that a caller has already begun: either a finished operand
// (`lhs`, postfix operators applied) or the outer attributes read in front
// of it (`first` is where they start).
struct Parser::OperandStart {
  NodeIndex lhs = kNone;
  TokenIndex first = kNone;
  const AttributeList* attrs = nullptr;
};

// Wraps the finished `inner` in a new node of `kind` that starts where it
// does (left-recursive forms).
NodeIndex Parser::wrap_node(NodeKind kind, NodeIndex inner) {
  NodeIndex n = start_node_at(kind, ast[inner].first);
  add_child(n, inner);
  return n;
}

// A one-segment path over the identifier `ident`, without arguments
// (field shorthand, const arguments).
NodeIndex Parser::ident_path(NodeKind kind, TokenIndex ident) {
  TokenIndex after = ast.buf.next(ident);
  NodeIndex seg = start_node_at(NodeKind::PathSegment, ident);
  ast[seg].end = after;
  NodeIndex path = start_node_at(NodeKind::Path, ident);
  ast[path].end = after;
  add_child(path, seg);
  NodeIndex n = start_node_at(kind, ident);
  ast[n].end = after;
  add_child(n, path);
  return n;
}

namespace {

bool is_block_like(const Parser& p, NodeIndex e) {
  switch (p.ast[e].kind) {
    case NodeKind::ExprBlock:
    case NodeKind::ExprUnsafe:
    case NodeKind::ExprIf:
    case NodeKind::ExprMatch:
    case NodeKind::ExprLoop:
    case NodeKind::ExprWhile:
    case NodeKind::ExprForLoop:
    case NodeKind::ExprTryBlock:
    case NodeKind::ExprConst:
      return true;
    case NodeKind::ExprMacro:
      return p.tok(p.ast[e].aux_token()).delim == Delimiter::Brace;
    default:
      return false;
  }
}

// `.` (not `..`) or `?`: a block-like expression in statement position goes
// on as an operand.
bool continues_operand(const Parser& p) {
  return (p.peek_punct('.') && !p.peek_punct2("..")) || p.peek_punct('?');
}

}  // namespace

// ---- Operators
// ----------------------------------------------------------------

// Expression: the whole grammar, assignment and ranges included.
NodeIndex Parser::parse_expr_full(bool no_struct) {
  DepthGuard guard(*this);
  return parse_expr_assign(no_struct, nullptr);
}

// RangeExpr: Operand? (`..` | `..=`) Operand?, operands above `..`.
// A range ends its operator chain: `a..b..c` is an error.
NodeIndex Parser::parse_expr_range(bool no_struct, const OperandStart* s) {
  if ((s == nullptr || s->lhs == kNone) && peek_range_op(*this) != 0) {
    NodeIndex n =
        s ? start_node_with_attrs(NodeKind::ExprRange, s->first, *s->attrs)
          : start_node(NodeKind::ExprRange);
    bool inclusive = peek_range_op(*this) == 3;
    bump_n(peek_range_op(*this));
    if (inclusive || peek_expr_start(no_struct))
      add_child(n, parse_expr_binary(kOr, no_struct, nullptr));
    return finish(n);
  }
  NodeIndex start = parse_expr_binary(kOr, no_struct, s);
  uint32_t len = peek_range_op(*this);
  if (len == 0) return start;
  NodeIndex n = wrap_node(NodeKind::ExprRange, start);
  bump_n(len);
  if (len == 3 || peek_expr_start(no_struct))
    add_child(n, parse_expr_binary(kOr, no_struct, nullptr));
  return finish(n);
}

// AssignmentExpr: Range (`=` | `+=` | ...) Assignment, right to left.
NodeIndex Parser::parse_expr_assign(bool no_struct, const OperandStart* s) {
  NodeIndex cur = parse_expr_range(no_struct, s);
  Vec<NodeIndex> open;  // assignments still waiting for their rhs
  for (;;) {
    BinOp op = peek_binop(*this);
    if (op.level != kAssign) break;
    NodeIndex n =
        wrap_node(op.plain ? NodeKind::ExprAssign : NodeKind::ExprBinary, cur);
    bump_n(op.len);
    open.push_back(n);
    cur = parse_expr_range(no_struct, nullptr);
  }
  while (!open.empty()) {
    NodeIndex n = open.back();
    open.pop_back();
    add_child(n, cur);
    ast[n].end = ast[cur].end;
    cur = n;
  }
  return cur;
}

// UnaryExpr: OuterAttribute* ( `-` | `!` | `*` | `&` `mut`? |
//   `&` `raw` (`const` | `mut`) | `&` `pin` (`const` | `mut`) ) UnaryExpr
//   | PostfixExpr
NodeIndex Parser::parse_expr_unary(bool no_struct, const OperandStart* s) {
  Vec<NodeIndex> open;  // prefix operators, outermost first
  AttributeList attrs;
  TokenIndex first;
  bool given = s != nullptr && s->attrs != nullptr;
  for (;;) {
    if (given) {
      first = s->first;
      attrs = *s->attrs;
      given = false;
    } else {
      first = pos;
      attrs.clear();
      parse_outer_attributes(attrs);
    }
    NodeIndex n;
    if (peek_punct('-') || peek_punct('!') || peek_punct('*')) {
      n = start_node_with_attrs(NodeKind::ExprUnary, first, attrs);
      bump();
    } else if (peek_punct('&')) {
      n = start_node_with_attrs(NodeKind::ExprReference, first, attrs);
      bump();
      if (peek_keyword("raw") &&
          (peek_keyword("const", 1) || peek_keyword("mut", 1))) {
        ast[n].kind = NodeKind::ExprRawAddr;
        bump();
        if (text(bump()) == "mut") ast[n].flags |= kFlagMut;
      } else {
        consume_reference_mutability(n);
      }
    } else {
      break;
    }
    open.push_back(n);
  }
  NodeIndex e = parse_expr_postfix(parse_expr_primary(first, attrs, no_struct));
  while (!open.empty()) {
    NodeIndex n = open.back();
    open.pop_back();
    add_child(n, e);
    finish(n);
    e = n;
  }
  return e;
}

// An operator operand: UnaryExpr ( `as` TypeNoBounds )*
NodeIndex Parser::parse_expr_operand(bool no_struct, const OperandStart* s) {
  NodeIndex e =
      s != nullptr && s->lhs != kNone ? s->lhs : parse_expr_unary(no_struct, s);
  while (peek_keyword("as")) {
    NodeIndex n = wrap_node(NodeKind::ExprCast, e);
    bump();
    add_child(n, parse_type_no_bounds());
    e = finish(n);
  }
  return e;
}

// Binary operators from `||` up, by precedence over an explicit stack: an
// operator first reduces every waiting one that binds at least as strongly.
// Comparisons do not associate. `min_level` leaves weaker operators to the
// caller.
NodeIndex Parser::parse_expr_binary(uint8_t min_level, bool no_struct,
                                    const OperandStart* s) {
  struct Waiting {
    NodeIndex node;  // has its lhs, waits for its rhs
    uint8_t level;
  };
  Vec<Waiting> stack;
  NodeIndex cur = parse_expr_operand(no_struct, s);
  auto reduce = [&] {
    NodeIndex n = stack.back().node;
    stack.pop_back();
    add_child(n, cur);
    ast[n].end = ast[cur].end;
    cur = n;
  };
  for (;;) {
    BinOp op = peek_binop(*this);
    if (op.level <= kRange || op.level < min_level) break;
    while (!stack.empty() && stack.back().level >= op.level) {
      if (op.level == kCompare && stack.back().level == kCompare)
        fail("comparison operators cannot be chained");
      reduce();
    }
    stack.push_back({wrap_node(NodeKind::ExprBinary, cur), op.level});
    bump_n(op.len);
    cur = parse_expr_operand(no_struct, nullptr);
  }
  while (!stack.empty()) reduce();
  return cur;
}

// LetExpr: `let` Pattern `=` Scrutinee; the scrutinee stops before `&&`
// and `||`, which join it to the rest of a condition.
NodeIndex Parser::parse_expr_let(NodeIndex n, bool no_struct) {
  DepthGuard guard(*this);
  ast[n].kind = NodeKind::ExprLet;
  bump();
  add_child(n, parse_pat());
  parse_punct('=');
  add_child(n, parse_expr_binary(kCompare, no_struct, nullptr));
  return finish(n);
}

// ---- Postfix operators
// --------------------------------------------------------

// The member after `.` when it is a number: `x.0`, or `x.0.1` whose `0.1`
// the lexer reads as one float.
NodeIndex Parser::parse_tuple_index(NodeIndex e) {
  TokenIndex t = peek_token();
  StrView s = text(t);
  size_t dot = s.find('.');
  auto digits = [](StrView d) {
    if (d.empty()) return false;
    for (char c : d)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (s.empty() || s[0] < '0' || s[0] > '9' ||
      (dot != StrView::npos &&
       (!digits(s.substr(0, dot)) || !digits(s.substr(dot + 1)))))
    fail("expected a field name or tuple index");
  NodeIndex n = wrap_node(NodeKind::ExprField, e);
  ast[n].set_aux_token(bump_token());
  finish(n);
  if (dot == StrView::npos) return n;
  NodeIndex outer = wrap_node(NodeKind::ExprField, n);
  ast[outer].set_aux_token(t);
  return finish(outer);
}

// `::<...>` after a method name: types, const arguments and lifetimes.
NodeIndex Parser::parse_method_turbofish() {
  NodeIndex n = start_node(NodeKind::MethodTurbofish);
  bump_n(2);
  parse_punct('<');
  while (!peek_punct('>')) {
    if (peek_lifetime())
      add_child(n, parse_lifetime());
    else if (peek_const_arg())
      add_child(n, parse_const_arg());
    else
      add_child(n, parse_type());
    if (!consume_punct(',')) break;
  }
  parse_punct('>');
  return finish(n);
}

// `( Expr, ... )` call arguments into `n`.
void Parser::parse_call_args(NodeIndex n) {
  TokenIndex g = bump();
  in_group(g, [&] {
    while (!at_end()) {
      add_child(n, parse_expr_full(false));
      if (at_end()) break;
      parse_punct(',');
    }
  });
}

// PostfixExpr: Primary ( `?` | `.await` | `.use` | `.` Member |
//   `.` Method CallArgs | CallArgs | `[` Expr `]` )*
NodeIndex Parser::parse_expr_postfix(NodeIndex e) {
  for (;;) {
    if (peek_punct('?')) {
      NodeIndex n = wrap_node(NodeKind::ExprTry, e);
      bump();
      e = finish(n);
    } else if (peek_punct('.') && !peek_punct2("..")) {
      bump();
      if (peek_literal()) {
        e = parse_tuple_index(e);
        continue;
      }
      bool called = peek_group(Delimiter::Parenthesis, 1) ||
                    (peek_punct2("::", 1) && peek_punct('<', 3));
      if (peek_keyword("await") && !called) {
        NodeIndex n = wrap_node(NodeKind::ExprAwait, e);
        bump();
        e = finish(n);
        continue;
      }
      if (peek_keyword("use")) {
        NodeIndex n = wrap_node(NodeKind::ExprUse, e);
        bump();
        e = finish(n);
        continue;
      }
      TokenIndex name = parse_any_ident();
      NodeIndex n =
          wrap_node(called ? NodeKind::ExprMethodCall : NodeKind::ExprField, e);
      ast[n].set_aux_token(name);
      if (called) {
        if (peek_punct2("::")) add_child(n, parse_method_turbofish());
        if (!peek_group(Delimiter::Parenthesis)) fail("expected parentheses");
        parse_call_args(n);
      }
      e = finish(n);
    } else if (peek_group(Delimiter::Parenthesis)) {
      NodeIndex n = wrap_node(NodeKind::ExprCall, e);
      parse_call_args(n);
      e = finish(n);
    } else if (peek_group(Delimiter::Bracket)) {
      NodeIndex n = wrap_node(NodeKind::ExprIndex, e);
      TokenIndex g = bump();
      in_group(g, [&] { add_child(n, parse_expr_full(false)); });
      e = finish(n);
    } else {
      return e;
    }
  }
}

// ---- Statements
// ---------------------------------------------------------------

// An expression in statement position (a statement, a match arm's body),
// whose outer attributes the caller has read. A block-like expression ends
// there (`complete`) unless `.` or `?` follows it.
NodeIndex Parser::parse_expr_stmt(TokenIndex first, const AttributeList& attrs,
                                  bool& complete) {
  complete = false;
  OperandStart s;
  if (peek_punct('-') || peek_punct('!') || peek_punct('*') ||
      peek_punct('&') || peek_range_op(*this) != 0) {
    s.first = first;
    s.attrs = &attrs;
    return parse_expr_assign(false, &s);
  }
  NodeIndex e = parse_expr_primary(first, attrs, false);
  if (is_block_like(*this, e) && !continues_operand(*this)) {
    complete = true;
    return e;
  }
  s.lhs = parse_expr_postfix(e);
  return parse_expr_assign(false, &s);
}

NodeIndex Parser::parse_expr() { return parse_expr_full(false); }

NodeIndex Parser::parse_expr_no_struct() { return parse_expr_full(true); }

bool Parser::peek_const_arg() const {
  TokenIndex i = pos, e = end;
  // A fragment's first token decides (`$e`, `$l`, `$b` against `$t`).
  for (;;) {
    if (i >= e) return false;
    const Token& t = tok(i);
    if (t.kind != TokenKind::Group || t.delim != Delimiter::None) break;
    e = t.end;
    ++i;
  }
  const Token& t = tok(i);
  switch (t.kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      return t.delim == Delimiter::Brace;
    case TokenKind::Punct:
      return ast.buf.punct_char(i) == '-';
    case TokenKind::Ident: {
      StrView w = text(i);
      return w == "true" || w == "false";
    }
  }
  return false;
}

// ConstArg: Literal | `-` Literal | BlockExpr | IDENTIFIER
// A macro's `$e`, `$l` or `$b` arrives as an invisible group holding an
// expression.
NodeIndex Parser::parse_const_arg() {
  if (peek_group(Delimiter::None)) {
    NodeIndex n = start_node(NodeKind::ExprGroup);
    TokenIndex g = bump();
    in_group(g, [&] { add_child(n, parse_expr_full(false)); });
    return finish(n);
  }
  if (peek_group(Delimiter::Brace)) {
    NodeIndex n = start_node(NodeKind::ExprBlock);
    add_child(n, parse_block());
    return finish(n);
  }
  auto literal = [&] {
    if (!peek_literal() && !peek_keyword("true") && !peek_keyword("false"))
      fail_expected("a literal");
    NodeIndex n = start_node(NodeKind::ExprLit);
    ast[n].set_aux_token(bump_token());
    return finish(n);
  };
  if (peek_punct('-')) {
    NodeIndex n = start_node(NodeKind::ExprUnary);
    bump();
    add_child(n, literal());
    return finish(n);
  }
  if (peek_ident()) return ident_path(NodeKind::ExprPath, bump());
  if (!peek_literal() && !peek_keyword("true") && !peek_keyword("false"))
    fail_expected("a literal, a block or an identifier");
  return literal();
}

}  // namespace wl
