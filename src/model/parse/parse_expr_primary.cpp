// PrimaryExpr: the forms an operand starts with, chosen by the token at
// the cursor (literals, paths and struct literals, groups, the forms that
// start with a word); the forms with blocks are in parse_block.cpp.
#include "model/parse/parser.h"

namespace wl {

// ---- Primary expressions
// ------------------------------------------------------

// `( )`, `( Expr )`, `( Expr , ... )`
NodeIndex Parser::parse_expr_paren(NodeIndex n) {
  TokenIndex g = bump();
  size_t count = 0;
  bool trailing = false;
  in_group(g, [&] {
    while (!at_end()) {
      add_child(n, parse_expr_full(false));
      ++count;
      trailing = false;
      if (at_end()) break;
      parse_punct(',');
      trailing = true;
    }
  });
  ast[n].kind =
      count == 1 && !trailing ? NodeKind::ExprParen : NodeKind::ExprTuple;
  if (trailing) ast[n].flags |= kFlagTrailingSep;
  return finish(n);
}

// `[ Expr, ... ]` or `[ Expr ; Expr ]`
NodeIndex Parser::parse_expr_array(NodeIndex n) {
  ast[n].kind = NodeKind::ExprArray;
  TokenIndex g = bump();
  in_group(g, [&] {
    if (at_end()) return;
    add_child(n, parse_expr_full(false));
    if (consume_punct(';')) {
      ast[n].kind = NodeKind::ExprRepeat;
      add_child(n, parse_expr_full(false));
      return;
    }
    while (!at_end()) {
      parse_punct(',');
      if (at_end()) break;
      add_child(n, parse_expr_full(false));
    }
  });
  return finish(n);
}

// `{ FieldValue, ... (.. Base)? }` after a struct literal's path.
// FieldValue: OuterAttribute* Member ( `:` Expr )?
void Parser::parse_struct_literal_fields(NodeIndex n) {
  TokenIndex g = bump();
  in_group(g, [&] {
    while (!at_end()) {
      if (peek_punct2("..")) {
        bump_n(2);
        if (!at_end()) add_child(n, parse_expr_full(false));
        return;
      }
      TokenIndex first = pos;
      AttributeList attrs;
      parse_outer_attributes(attrs);
      NodeIndex f = start_node_with_attrs(NodeKind::FieldValue, first, attrs);
      TokenIndex member = peek_literal() ? bump_token() : parse_any_ident();
      ast[f].set_aux_token(member);
      if (peek_punct(':') && !peek_punct2("::")) {
        bump();
        add_child(f, parse_expr_full(false));
      } else if (tok(member).kind == TokenKind::Literal) {
        fail_missing(":");
      } else {
        // `S { a }` reads the variable `a`.
        add_child(f, ident_path(NodeKind::ExprPath, member));
      }
      add_child(n, finish(f));
      if (at_end()) break;
      parse_punct(',');
    }
  });
}

// PathExpr, MacroInvocation, StructExpr
NodeIndex Parser::parse_expr_path_like(NodeIndex n, bool no_struct) {
  ast[n].kind = NodeKind::ExprPath;
  parse_expr_path_into(n);
  if (consume_macro_args(n, NodeKind::ExprMacro)) return n;
  if (!no_struct && peek_group(Delimiter::Brace)) {
    ast[n].kind = NodeKind::ExprStruct;
    parse_struct_literal_fields(n);
  }
  return finish(n);
}

// BuiltinExpr: `builtin` `#` ( `offset_of` `(` Type `,` FieldPath `,`? `)`
//   | `type_ascribe` `(` Expr `,` Type `,`? `)`
//   | ( `wrap_binder` | `unwrap_binder` ) `(` Expr ( `,` Type )? `,`? `)` )
// FieldPath: Member ( `.` Member )*, where `0.1` arrives as one float.
NodeIndex Parser::parse_expr_builtin(NodeIndex n) {
  ast[n].kind = NodeKind::ExprBuiltin;
  bump_n(2);
  TokenIndex name = parse_any_ident();
  StrView form = text(name);
  bool offset_of = form == "offset_of", ascribe = form == "type_ascribe";
  if (!offset_of && !ascribe && form != "wrap_binder" &&
      form != "unwrap_binder") {
    Text m = "unknown `builtin #` construct `";
    m.append(form.data(), form.size());
    m += '`';
    fail_at(name, m);
  }
  TokenIndex g = parse_group(Delimiter::Parenthesis);
  in_group(g, [&] {
    if (offset_of) {
      add_child(n, parse_type());
      parse_punct(',');
      do {
        if (peek_literal())
          bump();
        else
          parse_any_ident();
      } while (consume_punct('.'));
    } else {
      add_child(n, parse_expr_full(false));
      if (ascribe) parse_punct(',');
      if (ascribe || (consume_punct(',') && !at_end()))
        add_child(n, parse_type());
    }
    consume_punct(',');
  });
  return finish(n);
}

// LiteralExpr, including `true` and `false`
NodeIndex Parser::parse_expr_lit(NodeIndex n) {
  ast[n].kind = NodeKind::ExprLit;
  ast[n].set_aux_token(bump_token());
  return finish(n);
}

// UnderscoreExpr: `_`
NodeIndex Parser::parse_expr_infer(NodeIndex n) {
  ast[n].kind = NodeKind::ExprInfer;
  bump();
  return finish(n);
}

// `( ... )`, `[ ... ]`, a block, or a macro's fragment in an invisible group.
NodeIndex Parser::parse_expr_delimited(NodeIndex n) {
  TokenIndex t = pos;
  switch (tok(t).delim) {
    case Delimiter::Parenthesis:
      return parse_expr_paren(n);
    case Delimiter::Bracket:
      return parse_expr_array(n);
    case Delimiter::Brace:
      ast[n].kind = NodeKind::ExprBlock;
      add_child(n, parse_block());
      return finish(n);
    case Delimiter::None:
      break;
  }
  ast[n].kind = NodeKind::ExprGroup;
  bump();
  in_group(t, [&] { add_child(n, parse_expr_full(false)); });
  return finish(n);
}

// YeetExpr: `do` `yeet` Expr?
NodeIndex Parser::parse_expr_yeet(NodeIndex n, bool no_struct) {
  ast[n].kind = NodeKind::ExprYeet;
  bump_n(2);
  if (peek_expr_start(no_struct)) add_child(n, parse_expr_full(no_struct));
  return finish(n);
}

// ReturnExpr: `return` Expr?   YieldExpr: `yield` Expr?
// BecomeExpr: `become` Expr
NodeIndex Parser::parse_expr_return(NodeIndex n, bool no_struct) {
  StrView w = token_text();
  ast[n].kind = w == "return"  ? NodeKind::ExprReturn
                : w == "yield" ? NodeKind::ExprYield
                               : NodeKind::ExprBecome;
  bump();
  if (w == "become" || peek_expr_start(no_struct))
    add_child(n, parse_expr_full(no_struct));
  return finish(n);
}

// BreakExpr: `break` Lifetime? Expr?   ContinueExpr: `continue` Lifetime?
NodeIndex Parser::parse_expr_break(NodeIndex n, bool no_struct) {
  bool is_break = token_text() == "break";
  ast[n].kind = is_break ? NodeKind::ExprBreak : NodeKind::ExprContinue;
  bump();
  if (peek_lifetime()) add_child(n, parse_lifetime());
  if (is_break && peek_expr_start(no_struct))
    add_child(n, parse_expr_full(no_struct));
  return finish(n);
}

namespace {

// The forms that start with a word, one a word (or a few words that share
// it); a table and a switch, which compile to less than a function each.
enum class WordForm : uint8_t {
  Lit,
  Infer,
  If,
  Match,
  Loop,
  For,
  Unsafe,
  Const,
  Try,
  Async,
  Move,
  Use,
  Let,
  Builtin,
  Do,
  Return,
  Break,
};

struct KeywordForm {
  StrView word;
  WordForm form;
};

// A word of the table with its length, so that no lookup measures it.
template <size_t N>
constexpr StrView form_word(const char (&text)[N]) {
  return StrView(text, N - 1);
}

constexpr KeywordForm kKeywordForms[] = {
    {form_word("true"), WordForm::Lit},
    {form_word("false"), WordForm::Lit},
    {form_word("_"), WordForm::Infer},
    {form_word("if"), WordForm::If},
    {form_word("match"), WordForm::Match},
    {form_word("loop"), WordForm::Loop},
    {form_word("while"), WordForm::Loop},
    {form_word("for"), WordForm::For},
    {form_word("unsafe"), WordForm::Unsafe},
    {form_word("const"), WordForm::Const},
    {form_word("try"), WordForm::Try},
    {form_word("async"), WordForm::Async},
    {form_word("move"), WordForm::Move},
    {form_word("use"), WordForm::Use},
    {form_word("let"), WordForm::Let},
    {form_word("builtin"), WordForm::Builtin},
    {form_word("do"), WordForm::Do},
    {form_word("return"), WordForm::Return},
    {form_word("yield"), WordForm::Return},
    {form_word("become"), WordForm::Return},
    {form_word("break"), WordForm::Break},
    {form_word("continue"), WordForm::Break},
};

// The form of word `f` at the cursor, given the node and `no_struct`;
// kNone when the words after it start none of its forms.
NodeIndex parse_word_form(Parser& p, WordForm f, NodeIndex n, bool no_struct) {
  switch (f) {
    case WordForm::Lit:
      return p.parse_expr_lit(n);
    case WordForm::Infer:
      return p.parse_expr_infer(n);
    case WordForm::If:
      return p.parse_expr_if(n);
    case WordForm::Match:
      return p.parse_expr_match(n);
    case WordForm::Loop:
      return p.parse_expr_loop(n, false);
    case WordForm::For:
      // `for<'a> |x| ...` is a closure.
      return p.peek_punct('<', 1) ? p.parse_expr_closure(n, no_struct)
                                  : p.parse_expr_loop(n, false);
    case WordForm::Unsafe:
      return p.parse_expr_keyword_block(n, NodeKind::ExprUnsafe, 1);
    case WordForm::Const:
    case WordForm::Try: {
      if (!p.peek_group(Delimiter::Brace, 1)) return kNone;
      NodeKind kind =
          f == WordForm::Const ? NodeKind::ExprConst : NodeKind::ExprTryBlock;
      return p.parse_expr_keyword_block(n, kind, 1);
    }
    case WordForm::Async:
      if (p.peek_group(Delimiter::Brace, 1))
        return p.parse_expr_keyword_block(n, NodeKind::ExprAsync, 1);
      if (p.peek_keyword("move", 1) && p.peek_group(Delimiter::Brace, 2))
        return p.parse_expr_keyword_block(n, NodeKind::ExprAsync, 2);
      if (!p.peek_punct('|', 1) && !p.peek_keyword("move", 1) &&
          !p.peek_keyword("use", 1))
        return kNone;
      return p.parse_expr_closure(n, no_struct);
    case WordForm::Move:
      return p.parse_expr_closure(n, no_struct);
    case WordForm::Use:
      if (!p.peek_punct('|', 1)) return kNone;
      return p.parse_expr_closure(n, no_struct);
    case WordForm::Let:
      return p.parse_expr_let(n, no_struct);
    case WordForm::Builtin:
      if (!p.peek_punct('#', 1)) return kNone;
      return p.parse_expr_builtin(n);
    case WordForm::Do:
      if (!p.peek_keyword("yeet", 1)) return kNone;
      return p.parse_expr_yeet(n, no_struct);
    case WordForm::Return:
      return p.parse_expr_return(n, no_struct);
    case WordForm::Break:
      return p.parse_expr_break(n, no_struct);
  }
  return kNone;
}

}  // namespace

// PrimaryExpr: the form that the token at the cursor starts, with the
// look-ahead of a few forms. `n` takes the attributes read before it; each
// form gives it its kind.
NodeIndex Parser::parse_expr_primary(TokenIndex first,
                                     const AttributeList& attrs,
                                     bool no_struct) {
  NodeIndex n = start_node_with_attrs(NodeKind::ExprVerbatim, first, attrs);
  if (at_end()) fail("expected an expression");
  // A literal first: a macro's one-literal fragment is a literal too.
  if (peek_literal()) return parse_expr_lit(n);
  // A label before the groups: a lifetime fragment is one.
  uint32_t lifetime = lifetime_trees();
  if (lifetime != 0 && peek_punct(':', lifetime) &&
      !peek_punct2("::", lifetime))
    return parse_expr_loop(n, true);
  TokenKind kind = tok(pos).kind;
  if (kind == TokenKind::Group) return parse_expr_delimited(n);
  if (peek_punct('|')) return parse_expr_closure(n, no_struct);
  if (peek_punct('<') || peek_punct2("::"))
    return parse_expr_path_like(n, no_struct);
  if (kind == TokenKind::Ident) {
    StrView w = text(pos);
    for (const KeywordForm& f : kKeywordForms) {
      if (w != f.word) continue;
      NodeIndex e = parse_word_form(*this, f.form, n, no_struct);
      if (e != kNone) return e;
      break;
    }
    if (peek_path_segment()) return parse_expr_path_like(n, no_struct);
  }
  fail("expected an expression");
}

}  // namespace wl
