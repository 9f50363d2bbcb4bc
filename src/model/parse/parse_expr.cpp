// Expressions: operators, postfix operators and the forms without blocks;
// those with blocks, blocks and statements are in parse_block.cpp.
//
// Binary operators are read by operator precedence over an explicit stack,
// and prefix operators, postfix operators and `else if` chains by loops, so
// long chains cost no stack. Every other nesting goes through a production
// that takes a `DepthGuard`: `expr_full`, `expr_let`, `expr_match`,
// `parse_block` and the pattern and type productions, one for each level.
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
#include "model/parse/parse_expr_forms.h"

namespace wl {

namespace expr_forms {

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

// Words that can start an expression although they are keywords.
bool keyword_starts_expr(StrView w) {
  static const char* const words[] = {
      "async", "become", "box",    "break",  "const", "continue",
      "crate", "false",  "for",    "if",     "let",   "loop",
      "match", "move",   "return", "self",   "Self",  "static",
      "super", "true",   "try",    "unsafe", "while", "yield",
  };
  for (const char* k : words)
    if (w == k) return true;
  return false;
}

// Whether the token at the cursor can begin an expression: decides whether
// `return`, `break`, `yield` and a range have an operand.
bool can_begin_expr(const Parser& p, bool no_struct) {
  TokenIndex t = p.peek();
  if (t == kNone) return false;
  const Token& k = p.tok(t);
  switch (k.kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      return k.delim != Delimiter::Brace || !no_struct;
    case TokenKind::Ident: {
      StrView w = p.text(t);
      return !is_keyword(w) || is_edition_2015_name(w) ||
             keyword_starts_expr(w);
    }
    case TokenKind::Punct:
      switch (p.ast.buf.punct_char(t)) {
        case '-':
        case '!':
        case '*':
        case '&':
        case '|':
        case '<':
        case '#':
          return true;
        case '\'':
          return p.peek_lifetime();
        case ':':
          return p.peek_punct2("::");
        case '.':
          return p.peek_punct2("..");
        default:
          return false;
      }
  }
  return false;
}

// An operand that a caller has already begun: either a finished operand
// (`lhs`, postfix operators applied) or the outer attributes read in front
// of it (`first` is where they start).
struct Start {
  NodeIndex lhs = kNone;
  TokenIndex first = kNone;
  const AttributeList* attrs = nullptr;
};

NodeIndex expr_full(Parser& p, bool no_struct);
NodeIndex expr_assign(Parser& p, bool no_struct, const Start* s);
NodeIndex expr_binary(Parser& p, uint8_t min_level, bool no_struct,
                      const Start* s);
NodeIndex expr_primary(Parser& p, TokenIndex first, const AttributeList& attrs,
                       bool no_struct);
NodeIndex expr_postfix(Parser& p, NodeIndex e);

// Wraps the finished `inner` in a new node of `kind` that starts where it
// does (left-recursive forms).
NodeIndex wrap(Parser& p, NodeKind kind, NodeIndex inner) {
  NodeIndex n = p.start_node_at(kind, p.ast[inner].first);
  p.add_child(n, inner);
  return n;
}

// A one-segment path over the identifier `ident`, without arguments
// (field shorthand, const arguments).
NodeIndex ident_path(Parser& p, NodeKind kind, TokenIndex ident) {
  TokenIndex after = p.ast.buf.next(ident);
  NodeIndex seg = p.start_node_at(NodeKind::PathSegment, ident);
  p.ast[seg].end = after;
  NodeIndex path = p.start_node_at(NodeKind::Path, ident);
  p.ast[path].end = after;
  p.add_child(path, seg);
  NodeIndex n = p.start_node_at(kind, ident);
  p.ast[n].end = after;
  p.add_child(n, path);
  return n;
}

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

// ---- Operators
// ----------------------------------------------------------------

// Expression: the whole grammar, assignment and ranges included.
NodeIndex expr_full(Parser& p, bool no_struct) {
  Parser::DepthGuard guard(p);
  return expr_assign(p, no_struct, nullptr);
}

// RangeExpr: Operand? (`..` | `..=`) Operand?, operands above `..`.
// A range ends its operator chain: `a..b..c` is an error.
NodeIndex expr_range(Parser& p, bool no_struct, const Start* s) {
  if ((s == nullptr || s->lhs == kNone) && peek_range_op(p) != 0) {
    NodeIndex n =
        s ? p.start_node_with_attrs(NodeKind::ExprRange, s->first, *s->attrs)
          : p.start_node(NodeKind::ExprRange);
    bool inclusive = peek_range_op(p) == 3;
    p.bump_n(peek_range_op(p));
    if (inclusive || can_begin_expr(p, no_struct))
      p.add_child(n, expr_binary(p, kOr, no_struct, nullptr));
    return p.finish(n);
  }
  NodeIndex start = expr_binary(p, kOr, no_struct, s);
  uint32_t len = peek_range_op(p);
  if (len == 0) return start;
  NodeIndex n = wrap(p, NodeKind::ExprRange, start);
  p.bump_n(len);
  if (len == 3 || can_begin_expr(p, no_struct))
    p.add_child(n, expr_binary(p, kOr, no_struct, nullptr));
  return p.finish(n);
}

// AssignmentExpr: Range (`=` | `+=` | ...) Assignment, right to left.
NodeIndex expr_assign(Parser& p, bool no_struct, const Start* s) {
  NodeIndex cur = expr_range(p, no_struct, s);
  Vec<NodeIndex> open;  // assignments still waiting for their rhs
  for (;;) {
    BinOp op = peek_binop(p);
    if (op.level != kAssign) break;
    NodeIndex n =
        wrap(p, op.plain ? NodeKind::ExprAssign : NodeKind::ExprBinary, cur);
    p.bump_n(op.len);
    open.push_back(n);
    cur = expr_range(p, no_struct, nullptr);
  }
  while (!open.empty()) {
    NodeIndex n = open.back();
    open.pop_back();
    p.add_child(n, cur);
    p.ast[n].end = p.ast[cur].end;
    cur = n;
  }
  return cur;
}

// UnaryExpr: OuterAttribute* ( `-` | `!` | `*` | `&` `mut`? |
//   `&` `raw` (`const` | `mut`) ) UnaryExpr | PostfixExpr
NodeIndex expr_unary(Parser& p, bool no_struct, const Start* s) {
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
      first = p.pos;
      attrs.clear();
      p.parse_outer_attributes(attrs);
    }
    NodeIndex n;
    if (p.peek_punct('-') || p.peek_punct('!') || p.peek_punct('*')) {
      n = p.start_node_with_attrs(NodeKind::ExprUnary, first, attrs);
      p.bump();
    } else if (p.peek_punct('&')) {
      n = p.start_node_with_attrs(NodeKind::ExprReference, first, attrs);
      p.bump();
      if (p.peek_keyword("raw") &&
          (p.peek_keyword("const", 1) || p.peek_keyword("mut", 1))) {
        p.ast[n].kind = NodeKind::ExprRawAddr;
        p.bump();
        if (p.text(p.bump()) == "mut") p.ast[n].flags |= kFlagMut;
      } else if (p.consume_keyword("mut")) {
        p.ast[n].flags |= kFlagMut;
      }
    } else {
      break;
    }
    open.push_back(n);
  }
  NodeIndex e = expr_postfix(p, expr_primary(p, first, attrs, no_struct));
  while (!open.empty()) {
    NodeIndex n = open.back();
    open.pop_back();
    p.add_child(n, e);
    p.finish(n);
    e = n;
  }
  return e;
}

// An operator operand: UnaryExpr ( `as` TypeNoBounds )*
NodeIndex expr_operand(Parser& p, bool no_struct, const Start* s) {
  NodeIndex e =
      s != nullptr && s->lhs != kNone ? s->lhs : expr_unary(p, no_struct, s);
  while (p.peek_keyword("as")) {
    NodeIndex n = wrap(p, NodeKind::ExprCast, e);
    p.bump();
    p.add_child(n, p.parse_type_no_bounds());
    e = p.finish(n);
  }
  return e;
}

// Binary operators from `||` up, by precedence over an explicit stack: an
// operator first reduces every waiting one that binds at least as strongly.
// Comparisons do not associate. `min_level` leaves weaker operators to the
// caller.
NodeIndex expr_binary(Parser& p, uint8_t min_level, bool no_struct,
                      const Start* s) {
  struct Waiting {
    NodeIndex node;  // has its lhs, waits for its rhs
    uint8_t level;
  };
  Vec<Waiting> stack;
  NodeIndex cur = expr_operand(p, no_struct, s);
  auto reduce = [&] {
    NodeIndex n = stack.back().node;
    stack.pop_back();
    p.add_child(n, cur);
    p.ast[n].end = p.ast[cur].end;
    cur = n;
  };
  for (;;) {
    BinOp op = peek_binop(p);
    if (op.level <= kRange || op.level < min_level) break;
    while (!stack.empty() && stack.back().level >= op.level) {
      if (op.level == kCompare && stack.back().level == kCompare)
        p.fail("comparison operators cannot be chained");
      reduce();
    }
    stack.push_back({wrap(p, NodeKind::ExprBinary, cur), op.level});
    p.bump_n(op.len);
    cur = expr_operand(p, no_struct, nullptr);
  }
  while (!stack.empty()) reduce();
  return cur;
}

// ---- Postfix operators
// --------------------------------------------------------

// The member after `.` when it is a number: `x.0`, or `x.0.1` whose `0.1`
// the lexer reads as one float.
NodeIndex expr_tuple_index(Parser& p, NodeIndex e) {
  TokenIndex t = p.peek_token();
  StrView s = p.text(t);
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
    p.fail("expected a field name or tuple index");
  NodeIndex n = wrap(p, NodeKind::ExprField, e);
  p.ast[n].set_aux_token(p.bump_token());
  p.finish(n);
  if (dot == StrView::npos) return n;
  NodeIndex outer = wrap(p, NodeKind::ExprField, n);
  p.ast[outer].set_aux_token(t);
  return p.finish(outer);
}

// `::<...>` after a method name: types, const arguments and lifetimes.
NodeIndex method_turbofish(Parser& p) {
  NodeIndex n = p.start_node(NodeKind::MethodTurbofish);
  p.bump_n(2);
  p.parse_punct('<');
  while (!p.peek_punct('>')) {
    if (p.peek_lifetime())
      p.add_child(n, p.parse_lifetime());
    else if (p.peek_const_arg())
      p.add_child(n, p.parse_const_arg());
    else
      p.add_child(n, p.parse_type());
    if (!p.consume_punct(',')) break;
  }
  p.parse_punct('>');
  return p.finish(n);
}

// `( Expr, ... )` call arguments into `n`.
void call_args(Parser& p, NodeIndex n) {
  TokenIndex g = p.bump();
  p.in_group(g, [&] {
    while (!p.at_end()) {
      p.add_child(n, expr_full(p, false));
      if (p.at_end()) break;
      p.parse_punct(',');
    }
  });
}

// PostfixExpr: Primary ( `?` | `.await` | `.` Member | `.` Method CallArgs |
//   CallArgs | `[` Expr `]` )*
NodeIndex expr_postfix(Parser& p, NodeIndex e) {
  for (;;) {
    if (p.peek_punct('?')) {
      NodeIndex n = wrap(p, NodeKind::ExprTry, e);
      p.bump();
      e = p.finish(n);
    } else if (p.peek_punct('.') && !p.peek_punct2("..")) {
      p.bump();
      if (p.peek_literal()) {
        e = expr_tuple_index(p, e);
        continue;
      }
      bool called = p.peek_group(Delimiter::Parenthesis, 1) ||
                    (p.peek_punct2("::", 1) && p.peek_punct('<', 3));
      if (p.peek_keyword("await") && !called) {
        NodeIndex n = wrap(p, NodeKind::ExprAwait, e);
        p.bump();
        e = p.finish(n);
        continue;
      }
      TokenIndex name = p.parse_any_ident();
      NodeIndex n =
          wrap(p, called ? NodeKind::ExprMethodCall : NodeKind::ExprField, e);
      p.ast[n].set_aux_token(name);
      if (called) {
        if (p.peek_punct2("::")) p.add_child(n, method_turbofish(p));
        if (!p.peek_group(Delimiter::Parenthesis))
          p.fail("expected parentheses");
        call_args(p, n);
      }
      e = p.finish(n);
    } else if (p.peek_group(Delimiter::Parenthesis)) {
      NodeIndex n = wrap(p, NodeKind::ExprCall, e);
      call_args(p, n);
      e = p.finish(n);
    } else if (p.peek_group(Delimiter::Bracket)) {
      NodeIndex n = wrap(p, NodeKind::ExprIndex, e);
      TokenIndex g = p.bump();
      p.in_group(g, [&] { p.add_child(n, expr_full(p, false)); });
      e = p.finish(n);
    } else {
      return e;
    }
  }
}

// ---- Primary expressions
// ------------------------------------------------------

// `( )`, `( Expr )`, `( Expr , ... )`
NodeIndex expr_paren(Parser& p, NodeIndex n) {
  TokenIndex g = p.bump();
  size_t count = 0;
  bool trailing = false;
  p.in_group(g, [&] {
    while (!p.at_end()) {
      p.add_child(n, expr_full(p, false));
      ++count;
      trailing = false;
      if (p.at_end()) break;
      p.parse_punct(',');
      trailing = true;
    }
  });
  p.ast[n].kind =
      count == 1 && !trailing ? NodeKind::ExprParen : NodeKind::ExprTuple;
  if (trailing) p.ast[n].flags |= kFlagTrailingSep;
  return p.finish(n);
}

// `[ Expr, ... ]` or `[ Expr ; Expr ]`
NodeIndex expr_array(Parser& p, NodeIndex n) {
  TokenIndex g = p.bump();
  p.in_group(g, [&] {
    if (p.at_end()) return;
    p.add_child(n, expr_full(p, false));
    if (p.consume_punct(';')) {
      p.ast[n].kind = NodeKind::ExprRepeat;
      p.add_child(n, expr_full(p, false));
      return;
    }
    while (!p.at_end()) {
      p.parse_punct(',');
      if (p.at_end()) break;
      p.add_child(n, expr_full(p, false));
    }
  });
  return p.finish(n);
}

// `{ FieldValue, ... (.. Base)? }` after a struct literal's path.
// FieldValue: OuterAttribute* Member ( `:` Expr )?
void struct_literal_fields(Parser& p, NodeIndex n) {
  TokenIndex g = p.bump();
  p.in_group(g, [&] {
    while (!p.at_end()) {
      if (p.peek_punct2("..")) {
        p.bump_n(2);
        if (!p.at_end()) p.add_child(n, expr_full(p, false));
        return;
      }
      TokenIndex first = p.pos;
      AttributeList attrs;
      p.parse_outer_attributes(attrs);
      NodeIndex f = p.start_node_with_attrs(NodeKind::FieldValue, first, attrs);
      TokenIndex member =
          p.peek_literal() ? p.bump_token() : p.parse_any_ident();
      p.ast[f].set_aux_token(member);
      if (p.peek_punct(':') && !p.peek_punct2("::")) {
        p.bump();
        p.add_child(f, expr_full(p, false));
      } else if (p.tok(member).kind == TokenKind::Literal) {
        p.fail_missing(":");
      } else {
        // `S { a }` reads the variable `a`.
        p.add_child(f, ident_path(p, NodeKind::ExprPath, member));
      }
      p.add_child(n, p.finish(f));
      if (p.at_end()) break;
      p.parse_punct(',');
    }
  });
}

// PathExpr, MacroInvocation, StructExpr
NodeIndex expr_path_like(Parser& p, NodeIndex n, bool no_struct) {
  p.parse_expr_path_into(n);
  if (p.peek_punct('!') && !p.peek_punct2("!=")) {
    TokenIndex g = p.peek(1);
    if (g != kNone && p.tok(g).kind == TokenKind::Group &&
        p.tok(g).delim != Delimiter::None) {
      p.ast[n].kind = NodeKind::ExprMacro;
      p.bump();
      p.ast[n].set_aux_token(p.bump());
      return p.finish(n);
    }
  }
  if (!no_struct && p.peek_group(Delimiter::Brace)) {
    p.ast[n].kind = NodeKind::ExprStruct;
    struct_literal_fields(p, n);
  }
  return p.finish(n);
}

// LetExpr: `let` Pattern `=` Scrutinee; the scrutinee stops before `&&`
// and `||`, which join it to the rest of a condition.
NodeIndex expr_let(Parser& p, NodeIndex n, bool no_struct) {
  Parser::DepthGuard guard(p);
  p.bump();
  p.add_child(n, p.parse_pat());
  p.parse_punct('=');
  p.add_child(n, expr_binary(p, kCompare, no_struct, nullptr));
  return p.finish(n);
}

NodeIndex expr_primary(Parser& p, TokenIndex first, const AttributeList& attrs,
                       bool no_struct) {
  // The kind is set by each form below.
  NodeIndex n = p.start_node_with_attrs(NodeKind::ExprVerbatim, first, attrs);
  if (p.at_end()) p.fail("expected an expression");
  // A literal first: a macro's one-literal fragment is a literal too.
  if (p.peek_literal()) {
    p.ast[n].kind = NodeKind::ExprLit;
    p.ast[n].set_aux_token(p.bump_token());
    return p.finish(n);
  }
  // A label before the groups: a lifetime fragment is one.
  uint32_t lifetime = p.lifetime_trees();
  if (lifetime != 0 && p.peek_punct(':', lifetime) &&
      !p.peek_punct2("::", lifetime))
    return expr_loop(p, n, true);
  TokenIndex t = p.pos;
  const Token& k = p.tok(t);
  if (k.kind == TokenKind::Group) {
    switch (k.delim) {
      case Delimiter::Parenthesis:
        return expr_paren(p, n);
      case Delimiter::Bracket:
        p.ast[n].kind = NodeKind::ExprArray;
        return expr_array(p, n);
      case Delimiter::Brace:
        p.ast[n].kind = NodeKind::ExprBlock;
        p.add_child(n, p.parse_block());
        return p.finish(n);
      case Delimiter::None: {
        p.ast[n].kind = NodeKind::ExprGroup;
        p.bump();
        p.in_group(t, [&] { p.add_child(n, expr_full(p, false)); });
        return p.finish(n);
      }
    }
  }
  if (p.peek_punct('|')) {
    p.ast[n].kind = NodeKind::ExprClosure;
    return expr_closure(p, n, no_struct);
  }
  if (p.peek_punct('<') || p.peek_punct2("::")) {
    p.ast[n].kind = NodeKind::ExprPath;
    return expr_path_like(p, n, no_struct);
  }
  if (k.kind != TokenKind::Ident) p.fail("expected an expression");
  StrView w = p.text(t);
  if (w == "true" || w == "false") {
    p.ast[n].kind = NodeKind::ExprLit;
    p.ast[n].set_aux_token(p.bump());
    return p.finish(n);
  }
  if (w == "_") {
    p.ast[n].kind = NodeKind::ExprInfer;
    p.bump();
    return p.finish(n);
  }
  bool brace1 = p.peek_group(Delimiter::Brace, 1);
  if (w == "if") {
    p.ast[n].kind = NodeKind::ExprIf;
    return expr_if(p, n);
  }
  if (w == "match") {
    p.ast[n].kind = NodeKind::ExprMatch;
    return expr_match(p, n);
  }
  if (w == "loop" || w == "while" || (w == "for" && !p.peek_punct('<', 1)))
    return expr_loop(p, n, false);
  if (w == "unsafe") return expr_keyword_block(p, n, NodeKind::ExprUnsafe, 1);
  if (w == "const" && brace1)
    return expr_keyword_block(p, n, NodeKind::ExprConst, 1);
  if (w == "try" && brace1)
    return expr_keyword_block(p, n, NodeKind::ExprTryBlock, 1);
  if (w == "async" && brace1)
    return expr_keyword_block(p, n, NodeKind::ExprAsync, 1);
  if (w == "async" && p.peek_keyword("move", 1) &&
      p.peek_group(Delimiter::Brace, 2))
    return expr_keyword_block(p, n, NodeKind::ExprAsync, 2);
  if (w == "move" || w == "for" ||
      (w == "async" && (p.peek_punct('|', 1) || p.peek_keyword("move", 1)))) {
    p.ast[n].kind = NodeKind::ExprClosure;
    return expr_closure(p, n, no_struct);
  }
  if (w == "let") {
    p.ast[n].kind = NodeKind::ExprLet;
    return expr_let(p, n, no_struct);
  }
  if (w == "return" || w == "yield" || w == "become") {
    p.ast[n].kind = w == "return"  ? NodeKind::ExprReturn
                    : w == "yield" ? NodeKind::ExprYield
                                   : NodeKind::ExprBecome;
    p.bump();
    if (w == "become" || can_begin_expr(p, no_struct))
      p.add_child(n, expr_full(p, no_struct));
    return p.finish(n);
  }
  if (w == "break" || w == "continue") {
    bool is_break = w == "break";
    p.ast[n].kind = is_break ? NodeKind::ExprBreak : NodeKind::ExprContinue;
    p.bump();
    if (p.peek_lifetime()) p.add_child(n, p.parse_lifetime());
    if (is_break && can_begin_expr(p, no_struct))
      p.add_child(n, expr_full(p, no_struct));
    return p.finish(n);
  }
  if (p.peek_path_segment()) {
    p.ast[n].kind = NodeKind::ExprPath;
    return expr_path_like(p, n, no_struct);
  }
  p.fail("expected an expression");
}

// ---- Statements
// ---------------------------------------------------------------

// An expression in statement position (a statement, a match arm's body),
// whose outer attributes the caller has read. A block-like expression ends
// there (`complete`) unless `.` or `?` follows it.
NodeIndex expr_stmt(Parser& p, TokenIndex first, const AttributeList& attrs,
                    bool& complete) {
  complete = false;
  Start s;
  if (p.peek_punct('-') || p.peek_punct('!') || p.peek_punct('*') ||
      p.peek_punct('&') || peek_range_op(p) != 0) {
    s.first = first;
    s.attrs = &attrs;
    return expr_assign(p, false, &s);
  }
  NodeIndex e = expr_primary(p, first, attrs, false);
  if (is_block_like(p, e) && !continues_operand(p)) {
    complete = true;
    return e;
  }
  s.lhs = expr_postfix(p, e);
  return expr_assign(p, false, &s);
}

}  // namespace expr_forms

NodeIndex Parser::parse_expr() { return expr_forms::expr_full(*this, false); }

NodeIndex Parser::parse_expr_no_struct() {
  return expr_forms::expr_full(*this, true);
}

bool Parser::peek_const_arg() const {
  TokenIndex i = pos, e = end;
  // A fragment's first token decides (`$e`, `$l`, `$b` against `$t`).
  while (i < e && tok(i).kind == TokenKind::Group &&
         tok(i).delim == Delimiter::None) {
    e = tok(i).end;
    ++i;
  }
  if (i >= e) return false;
  const Token& t = tok(i);
  switch (t.kind) {
    case TokenKind::Literal:
      return true;
    case TokenKind::Group:
      return t.delim == Delimiter::Brace;
    case TokenKind::Punct:
      return ast.buf.punct_char(i) == '-';
    case TokenKind::Ident:
      return text(i) == "true" || text(i) == "false";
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
    in_group(g, [&] { add_child(n, expr_forms::expr_full(*this, false)); });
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
  if (peek_ident())
    return expr_forms::ident_path(*this, NodeKind::ExprPath, bump());
  if (!peek_literal() && !peek_keyword("true") && !peek_keyword("false"))
    fail_expected("a literal, a block or an identifier");
  return literal();
}

}  // namespace wl
