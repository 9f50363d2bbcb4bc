// Expressions, statements and patterns, pinned as compact tree dumps.
//
// Dump notation: operators as `(op lhs rhs)`; ranges as `(Range a .. b)`
// with the operator in source position; paths, types, literals,
// attributes and lifetimes as their text; other nodes as `(Kind ...)`
// with the `Expr` prefix dropped; a statement that ends with `;` has `;`
// after it.
#include <gtest/gtest.h>
#include <string.h>

#include "base/text_test_util.h"
#include "model/lex/lexer.h"
#include "model/lex/marked_test_util.h"
#include "model/parse/nesting_test_util.h"
#include "model/parse/parser.h"

namespace wl {
namespace {

// Decides where `text` must put a space. Names, keywords and literals would run together without
// one (`fn f`, `0 N`), while punctuation separates itself.
bool word_like(const Token& t) {
  return t.kind == TokenKind::Ident || t.kind == TokenKind::Literal;
}

// Token trees [first, end) as text, a space only between two words.
std::string text(const Ast& ast, TokenIndex first, TokenIndex end) {
  // Rebuilds source text from tokens, so the result does not depend on how the row was spaced: `(
  // u8,u8 )` and `(u8, u8)` both give `(u8,u8)`. An empty range gives an empty string.
  std::string out;
  bool prev_word = false;
  for (TokenIndex i = first; i < end; ++i) {
    const Token& t = ast.buf[i];
    if (t.kind == TokenKind::Group) {
      // Both strings are indexed by the numeric value of `Delimiter`, so their order has to follow
      // the enumerators: parenthesis, brace, bracket. An invisible group prints its contents with
      // nothing around them.
      static const char kOpen[] = "({[";
      static const char kClose[] = ")}]";
      int d = static_cast<int>(t.delim);
      if (t.delim != Delimiter::None) out += kOpen[d];
      // A group token is followed by its contents, which run up to `t.end`. The recursion prints
      // those, and the outer loop then has to jump over them.
      out += text(ast, i + 1, t.end);
      if (t.delim != Delimiter::None) out += kClose[d];
      // The loop's `++i` lands on `t.end`, the first token after the group. For an empty group
      // `t.end` is `i + 1`, so `i` stays where it is.
      i = t.end - 1;
      // A closing delimiter separates as punctuation does, so `f(t: T) where` comes out as
      // `f(t:T)where`.
      prev_word = false;
      continue;
    }
    if (word_like(t) && prev_word) out += ' ';
    out += std::string(ast.buf.text_of(i));
    prev_word = word_like(t);
  }
  return out;
}

std::string node_text(const Ast& ast, NodeIndex n) {
  return text(ast, ast[n].first, ast[n].end);
}

// The kind is tested first because `punct_char` is asked of punctuation tokens only.
bool is_semi(const Ast& ast, TokenIndex i) {
  return ast.buf[i].kind == TokenKind::Punct && ast.buf.punct_char(i) == ';';
}

bool starts_with(const char* s, const char* prefix) {
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

// Checks that children lie inside their parent, in source order, without
// overlapping, and dumps the tree.
std::string dump(const Ast& ast, NodeIndex n) {
  // Works bottom up: the children are checked and dumped first, then the node's kind picks how
  // their strings are joined. A bad range does not stop the test. It comes back as a `<bad range
  // in ...>` string in place of the tree, so the comparison with the expected row fails and names
  // the parent's kind.
  const Node& node = ast[n];
  const char* name = node_kind_name(node.kind);
  TokenIndex prev_end = node.first;
  std::vector<std::string> kids;
  // Moves to the end of the last attribute child, so that a node's own text or operator can be
  // printed without its attributes.
  TokenIndex rest = node.first;  // after the attributes
  bool after_qself = false;
  for (NodeIndex c = node.child; c != kNone; c = ast[c].next) {
    const Node& k = ast[c];
    // A qualified path's Path starts at the trait inside `<...>`.
    bool in_qself = after_qself && k.kind == NodeKind::Path;
    // Set after `in_qself` is computed, so the flag describes the previous sibling. Only a Path
    // directly after the QSelf may start before `prev_end`.
    after_qself = k.kind == NodeKind::QSelf;
    if (k.kind == NodeKind::Attribute) rest = k.end;
    // Gaps between children are allowed, since operators, commas and keywords have no nodes. For
    // `a + b` the parent is [0, 3) and the children are [0, 1) and [2, 3): each starts at or after
    // the end of the one before, and none passes the parent's end. Touching and empty ranges pass
    // too.
    if ((k.first < prev_end && !in_qself) || k.first < node.first ||
        k.end > node.end || k.first > k.end)
      return std::string("<bad range in ") + name + ">";
    prev_end = k.end;
    kids.push_back(dump(ast, c));
  }
  // Collects the attributes' text, each followed by a space, for `leaf`. The other forms print
  // attributes through `kids`, where they are ordinary children.
  std::string attrs;
  for (NodeIndex c = node.child; c != kNone; c = ast[c].next)
    if (ast[c].kind == NodeKind::Attribute) attrs += node_text(ast, c) + " ";
  // A leaf without attributes is its bare text. With them it needs parentheses to show what they
  // belong to, and keeps its full kind name: `#[a] x` gives `(ExprPath #[a] x)`.
  auto leaf = [&] {
    if (attrs.empty()) return text(ast, rest, node.end);
    std::string kind = name;
    return "(" + kind + " " + attrs + text(ast, rest, node.end) + ")";
  };
  // The kinds with a notation of their own return from this switch. Those that break out go on to
  // the general `(Name child ...)` form below.
  switch (node.kind) {
    case NodeKind::ExprLit:
    case NodeKind::ExprPath:
    case NodeKind::PatLit:
    case NodeKind::PatPath:
    case NodeKind::PatWild:
    case NodeKind::PatRest:
    case NodeKind::ExprInfer:
    case NodeKind::Attribute:
    case NodeKind::Lifetime:
    case NodeKind::Label:
    case NodeKind::Path:
    case NodeKind::BoundLifetimes:
      return leaf();
    case NodeKind::PatIdent:
      // Counts the children that are not a subpattern: none, or one attribute. `ref mut x` is then
      // printed as a leaf, while `x @ Some(_)` has a child more and takes the general form.
      if (kids.size() == (attrs.empty() ? 0 : 1)) return leaf();
      break;
    case NodeKind::ExprBinary:
    case NodeKind::ExprAssign: {
      // The operator has no node, so it is read from the gap between the operands: in `a <<= b`
      // the tokens from the end of `a` to the start of `b` are `<<=`. The operands must be the
      // node's first two children. An attribute in front of `a` belongs to `a`, not to this node.
      NodeIndex lhs = node.child, rhs = ast[lhs].next;
      return "(" + text(ast, ast[lhs].end, ast[rhs].first) + " " + kids[0] +
             " " + kids[1] + ")";
    }
    case NodeKind::ExprUnary:
    case NodeKind::ExprReference:
    case NodeKind::ExprRawAddr: {
      // The operand is the last child because attributes may come before it. What lies between the
      // attributes and the operand is the operator with its words, so `&raw const x` gives `(&raw
      // const x)` and `#[a] -x` gives `(- #[a] x)`.
      NodeIndex operand = node.last_child;
      std::string out = "(" + text(ast, rest, ast[operand].first);
      for (const std::string& k : kids) out += " " + k;
      return out + ")";
    }
    case NodeKind::ExprRange: {
      // The operator is what the children leave uncovered.
      std::string out = "(Range";
      // `at` is the first token not yet printed. For `a..b` nothing precedes `a`, then the gap
      // before `b` prints `..`. For `..=b` the gap comes before the first child.
      TokenIndex at = node.first;
      size_t i = 0;
      for (NodeIndex c = node.child; c != kNone; c = ast[c].next) {
        if (ast[c].first > at) out += " " + text(ast, at, ast[c].first);
        out += " " + kids[i++];
        at = ast[c].end;
      }
      // A range without an upper bound ends in its operator: `a..` prints it here, and a bare
      // `..`, which has no children, prints nothing else.
      if (at < node.end) out += " " + text(ast, at, node.end);
      return out + ")";
    }
    case NodeKind::Block:
    case NodeKind::StmtItem:
    case NodeKind::StmtEmpty:
      break;
    case NodeKind::StmtExpr: {
      // The statement adds no parentheses of its own. Its range includes the `;` that its
      // expression leaves out, so the last token tells `f();` from a final `f()`.
      bool semi = is_semi(ast, node.end - 1);
      return kids[0] + (semi ? ";" : "");
    }
    default:
      // Types are shown as source text, so these rows pin where a type begins and ends but not the
      // tree inside it.
      if (starts_with(name, "Type")) return node_text(ast, n);
      break;
  }
  std::string out = "(";
  out += starts_with(name, "Expr") ? name + 4 : name;
  switch (node.kind) {
    case NodeKind::ExprField: {
      // The lexer delivers the `0.1` of `x.0.1` as one literal, and two nested field nodes share
      // that token. The inner node's child is `x`, so it takes `0`; the outer node's child is a
      // field with the same `aux`, so it takes `1`. The result is `(Field (Field x 0) 1)`. In
      // `x.0.1.2` the last `2` is a token without a dot and is kept whole.
      std::string member(ast.buf.text_of(node.aux_token()));
      size_t dot = member.find('.');
      if (dot != std::string::npos) {
        // A split float: the inner node takes the part before the dot.
        bool outer = ast[node.child].kind == NodeKind::ExprField &&
                     ast[node.child].aux == node.aux;
        member = outer ? member.substr(dot + 1) : member.substr(0, dot);
      }
      kids.push_back(member);
      break;
    }
    case NodeKind::ExprMethodCall:
    case NodeKind::FieldValue:
    case NodeKind::FieldPat:
      // The name is kept as a token, not as a child, and is printed ahead of the children. The
      // shorthand `S { a }` therefore shows `a` twice, as `(FieldValue a a)`: the member, then the
      // variable it reads.
      out += " " + std::string(ast.buf.text_of(node.aux_token()));
      break;
    case NodeKind::StmtItem:
      // An item has no tree to print, so its tokens stand in for it, attributes included.
      out += " " + node_text(ast, n);
      return out + ")";
    case NodeKind::ExprMacro:
    case NodeKind::StmtMacro:
    case NodeKind::PatMacro:
      // A macro's arguments are not parsed into nodes. `aux` names their group token and `next`
      // steps over the whole group, so `m![a; 2]` adds `[a;2]` after the path.
      kids.push_back(
          text(ast, node.aux_token(), ast.buf.next(node.aux_token())));
      break;
    case NodeKind::PatIdent:
      // Prints the binding up to and including its name, so `ref mut x @ Some(_)` starts with `ref
      // mut x` and the subpattern follows as a child.
      out += " " + text(ast, rest, node.aux_token() + 1);
      break;
    default:
      break;
  }
  // In a reference pattern `mut` is a flag without a child, so it has to be printed by hand.
  // `&&mut x` shows it on the inner reference only.
  if ((node.flags & kFlagMut) && node.kind == NodeKind::PatReference)
    out += " mut";
  for (const std::string& k : kids) out += " " + k;
  // A macro statement owns its `;` directly, with no StmtExpr around it, so the mark goes inside
  // the parentheses: `(StmtMacro m (a);)`.
  if (node.kind == NodeKind::StmtMacro && is_semi(ast, node.end - 1))
    out += ";";
  return out + ")";
}

// Names the parser entry point a row goes through. `ExprNoStruct` is the reading used in
// conditions, where a `{` after a path is not a struct literal.
enum class Mode { Expr, ExprNoStruct, Pat, Stmts, ConstArg };

// Parses the tokens `range` of `ast` whole in the given mode: the dump (or
// just "parsed" without `with_tree`), or "error: message".
std::string parse_tokens(Ast& ast, TokenRange range, Mode mode,
                         bool with_tree = true) {
  // New nodes and the range both belong to the caller's `ast`, so several ranges of one buffer can
  // be parsed in turn. The parser is declared outside the `try` because the handler reads its
  // error.
  Parser p(ast, range, kCallSite);
  NodeIndex root = kNone;
  try {
    switch (mode) {
      case Mode::Expr:
        root = p.parse_expr();
        break;
      case Mode::ExprNoStruct:
        root = p.parse_expr_no_struct();
        break;
      case Mode::Pat:
        root = p.parse_pat();
        break;
      case Mode::Stmts: {
        // A run of statements has no production with a root here, so a Block node is made to hold
        // them. It is finished after the last statement so that its range reaches the end, as the
        // check below requires.
        root = ast.add_node(NodeKind::Block, p.pos);
        while (!p.at_end()) p.add_child(root, p.parse_stmt());
        p.finish(root);
        break;
      }
      case Mode::ConstArg:
        root = p.parse_const_arg();
        break;
    }
    // An entry point stops at the first token it cannot use and does not complain. This turns the
    // rest into an error: `a..b..c` stops before the second `..`.
    if (!p.at_end()) p.fail("unexpected token");
  } catch (const ParseFailure&) {
    return "error: " + p.error.message;
  }
  // `dump` compares children with their parents, but nothing there checks the root. With this
  // check the ranges are tied to the input from the top down.
  if (ast[root].first != range.begin || ast[root].end != range.end)
    return "<root does not cover the input>";
  // Without the tree neither `dump` nor its range checks run, so deeply nested input does not also
  // cost a recursion in the test's own code.
  return with_tree ? dump(ast, root) : "parsed";
}

// Each call has its own Ast. A lexer failure is worded without the `error: ` prefix, so it can
// never satisfy a row that expects a parse error.
std::string parse(const std::string& src, Mode mode, bool with_tree = true) {
  Ast ast;
  LexResult lexed = lex(src, ast.buf, LexOptions{});
  if (!lexed.ok) return "lex error";
  return parse_tokens(ast, lexed.range, mode, with_tree);
}

// `tree` is the exact string `parse` returns, so a row can expect an error message as well as a
// dump.
struct Row {
  const char* src;
  const char* tree;
};

void check(const Row* rows, size_t n, Mode mode) {
  // EXPECT does not stop the loop, so one run reports each failing row together with its source.
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(parse(rows[i].src, mode), rows[i].tree) << rows[i].src;
}

template <size_t N>
void check(const Row (&rows)[N], Mode mode = Mode::Expr) {
  // The three arguments select the overload above, which takes a pointer and a count. This
  // template exists to deduce the count from the array.
  check(rows, N, mode);
}

}  // namespace

TEST(ExprPrecedence, OperatorsBindAsTheLanguageSays) {
  // From loosest to tightest the rows give: assignment, ranges, `||`, `&&`, comparisons, `|`, `^`,
  // `&`, shifts, `+ -`, `* / %`, `as`, prefix operators, postfix forms. Binary operators group to
  // the left and assignments to the right. Tokens written together still split where an operand is
  // due: `&&x` is two references, while `a&&b` is one operator. `&raw` with nothing after it
  // borrows a variable named `raw`.
  const Row rows[] = {
      {"a + b * c", "(+ a (* b c))"},
      {"a * b + c", "(+ (* a b) c)"},
      {"a - b - c", "(- (- a b) c)"},
      {"a / b % c * d", "(* (% (/ a b) c) d)"},
      {"a << b + c", "(<< a (+ b c))"},
      {"a & b << c", "(& a (<< b c))"},
      {"a ^ b & c", "(^ a (& b c))"},
      {"a | b ^ c", "(| a (^ b c))"},
      {"a == b | c", "(== a (| b c))"},
      {"a && b == c", "(&& a (== b c))"},
      {"a || b && c", "(|| a (&& b c))"},
      {"a || b || c", "(|| (|| a b) c)"},
      {"a >> b >= c", "(>= (>> a b) c)"},
      {"a < b && c > d", "(&& (< a b) (> c d))"},
      {"a != b", "(!= a b)"},
      {"a <= -b", "(<= a (- b))"},
      {"-a * b", "(* (- a) b)"},
      {"!a.b()", "(! (MethodCall b a))"},
      {"-x as u8", "(Cast (- x) u8)"},
      {"a * b as u8", "(* a (Cast b u8))"},
      {"x as u8 as u32", "(Cast (Cast x u8) u32)"},
      // After a cast's type `<=` and `<<=` are operators, `<` and `<<` open
      // generic arguments.
      {"y as u8 <<= x as i32 <= 5", "(<<= (Cast y u8) (<= (Cast x i32) 5))"},
      {"x as Vec<<T as Tr>::A> == y", "(== (Cast x Vec<<T as Tr>::A>) y)"},
      {"&x as *const u8", "(Cast (& x) *const u8)"},
      {"a = b = c", "(= a (= b c))"},
      {"a += b -= c", "(+= a (-= b c))"},
      {"a <<= b >>= c", "(<<= a (>>= b c))"},
      {"a = b || c", "(= a (|| b c))"},
      {"a = b..c", "(= a (Range b .. c))"},
      {"a..b || c", "(Range a .. (|| b c))"},
      {"a + b..c + d", "(Range (+ a b) .. (+ c d))"},
      {"..", "(Range ..)"},
      {"a..", "(Range a ..)"},
      {"..b", "(Range .. b)"},
      {"..=b", "(Range ..= b)"},
      {"a..=b", "(Range a ..= b)"},
      {"-1", "(- 1)"},
      {"--!*x", "(- (- (! (* x))))"},
      {"&&x", "(& (& x))"},
      {"&mut x", "(&mut x)"},
      {"&raw const x", "(&raw const x)"},
      {"&raw mut x", "(&raw mut x)"},
      {"&raw", "(& raw)"},
      {"a && &b", "(&& a (& b))"},
      {"a & &b", "(& a (& b))"},
      {"a&&b", "(&& a b)"},
      {"a|b", "(| a b)"},
      {"1 << 3 | 1 << 5", "(| (<< 1 3) (<< 1 5))"},
  };
  check(rows);
}

TEST(ExprPrecedence, NonAssociativeOperatorsAreErrors) {
  // The `+` in `a < b + c > d` does not hide the chain, but parentheses end it. A second range
  // operator gets the general message because the first range is complete before it. `a + ..b`
  // fails because a range cannot be the operand of a tighter operator.
  const Row rows[] = {
      {"a < b < c", "error: comparison operators cannot be chained"},
      {"a == b == c", "error: comparison operators cannot be chained"},
      {"a < b + c > d", "error: comparison operators cannot be chained"},
      {"a..b..c", "error: unexpected token"},
      {"..=", "error: unexpected end of input, expected an expression"},
      {"a +", "error: unexpected end of input, expected an expression"},
      {"a + ..b", "error: expected an expression"},
      {"(a < b) < c", "(< (Paren (< a b)) c)"},
  };
  check(rows);
}

TEST(ExprPostfix, CallsFieldsMethodsAndTry) {
  // `x.0.1` and `x.0.1.2` cover the float token that holds two tuple indexes. After a turbofish a
  // call is required, so `x.f::<T>` alone is an error, and a string literal is refused as a member
  // where a number is accepted.
  const Row rows[] = {
      {"f(a, b,)(c)", "(Call (Call f a b) c)"},
      {"a[i][j]", "(Index (Index a i) j)"},
      {"x.y.z", "(Field (Field x y) z)"},
      {"x.0", "(Field x 0)"},
      {"x.0.1", "(Field (Field x 0) 1)"},
      {"x.0.1.2", "(Field (Field (Field x 0) 1) 2)"},
      {"x.1.f()", "(MethodCall f (Field x 1))"},
      {"x.f::<T, 3, {N}>(a)",
       "(MethodCall f x (MethodTurbofish T 3 (Block (Block N))) a)"},
      {"x.f::<Vec<u8>>()", "(MethodCall f x (MethodTurbofish Vec<u8>))"},
      {"x.await?.y", "(Field (Try (Await x)) y)"},
      {"f()?", "(Try (Call f))"},
      {"x.r#type", "(Field x r#type)"},
      {"x.\"a\"", "error: expected a field name or tuple index"},
      {"x.f::<T>", "error: unexpected end of input, expected parentheses"},
  };
  check(rows);
}

TEST(ExprPrimary, LiteralsPathsAndAggregates) {
  // `(a)` and `(a,)` both count one element; the comma alone makes the second a tuple. `S { .. }`
  // has no base, so no child is added. `S { 0 }` fails because a numbered member has no variable
  // to stand for its value. `async::x`, `try::f` and `union` check that a word which starts no
  // form here falls back to being a path.
  const Row rows[] = {
      {"1", "1"},
      {"\"s\"", "\"s\""},
      {"true", "true"},
      {"_", "_"},
      {"a::b::<T>::c", "a::b::<T>::c"},
      {"<T as Tr>::f", "<T as Tr>::f"},
      {"<[u8]>::len(x)", "(Call <[u8]>::len x)"},
      {"::std::f", "::std::f"},
      {"Self::X", "Self::X"},
      {"()", "(Tuple)"},
      {"(a)", "(Paren a)"},
      {"(a,)", "(Tuple a)"},
      {"(a, b)", "(Tuple a b)"},
      {"[]", "(Array)"},
      {"[a, b,]", "(Array a b)"},
      {"[0; N]", "(Repeat 0 N)"},
      {"[[0u8; 2]; 3]", "(Repeat (Repeat 0u8 2) 3)"},
      {"S { a, b: 1, ..base }",
       "(Struct S (FieldValue a a) (FieldValue b 1) base)"},
      {"S { 0: x }", "(Struct S (FieldValue 0 x))"},
      {"a::S::<T> { #[cfg(x)] a }",
       "(Struct a::S::<T> (FieldValue a #[cfg(x)] a))"},
      {"S { .. }", "(Struct S)"},
      {"include_str!(\"x\")", "(Macro include_str (\"x\"))"},
      {"m![a; 2] + n!{}", "(+ (Macro m [a;2]) (Macro n {}))"},
      {"a ! = b", "error: unexpected token"},
      {"#[a] x + #[b] y", "(+ (ExprPath #[a] x) (ExprPath #[b] y))"},
      {"#[a] -x", "(- #[a] x)"},
      {"S { 0 }", "error: expected `:`"},
      {"(a b)", "error: expected `,`"},
      {"async::x + try::f() + dyn + await + union",
       "(+ (+ (+ (+ async::x (Call "
       "try::f)) dyn) await) union)"},
      {"r#try", "r#try"},
      {"as", "error: expected an expression"},
      {"", "error: unexpected end of input, expected an expression"},
  };
  check(rows);
}

TEST(ExprPrimary, StructLiteralsAreNotTakenInConditions) {
  // The restriction ends inside parentheses and call arguments, where a `{` cannot be mistaken for
  // the body of an `if` or a `match`.
  const Row rows[] = {
      {"x == S", "(== x S)"},
      {"(S {})", "(Paren (Struct S))"},
      {"f(S {})", "(Call f (Struct S))"},
  };
  check(rows, Mode::ExprNoStruct);
  // The path `S` is complete on its own and the braces are left over, so the message comes from
  // the end-of-input check in `parse_tokens`.
  EXPECT_EQ(parse("S {}", Mode::ExprNoStruct), "error: unexpected token");
  EXPECT_EQ(parse("x == S {}", Mode::ExprNoStruct), "error: unexpected token");
}

TEST(ExprControl, BlocksConditionalsLoopsAndJumps) {
  // A block expression holds a Block node, which is why an `else` body shows as `(Block (Block
  // e))`. A `let` condition stops before `&&` and `||`, so `a == b || c` is split after `b`. In
  // `match x { _ => {} - 1 }` the braces end the arm, `- 1` is read as the next pattern, and `=>`
  // is then missing. `match S {} { ... }` takes the first braces as the arms.
  const Row rows[] = {
      {"{ a }", "(Block (Block a))"},
      {"'a: { break 'a 1 }", "(Block 'a: (Block (Break 'a 1)))"},
      {"unsafe { f() }", "(Unsafe (Block (Call f)))"},
      {"async move { x }", "(Async (Block x))"},
      {"async { x }", "(Async (Block x))"},
      {"const { N + 1 }", "(Const (Block (+ N 1)))"},
      {"try { x? }", "(TryBlock (Block (Try x)))"},
      {"try", "try"},
      {"if a { b } else if c { d } else { e }",
       "(If a (Block b) (If c (Block d) (Block (Block e))))"},
      {"if x == S { y }", "(If (== x S) (Block y))"},
      {"if let Some(x) = y && z { }",
       "(If (&& (Let (PatTupleStruct Some x) y) z) (Block))"},
      {"if let A | B = a == b || c {}",
       "(If (|| (Let (PatOr A B) (== a b)) c) (Block))"},
      {"match x { 0 => a, 1 | 2 if c => { b } _ => {} }",
       "(Match x (Arm 0 a) (Arm (PatOr 1 2) c (Block (Block b))) "
       "(Arm _ (Block (Block))))"},
      {"match x { #![a] #[b] _ => m! {} }",
       "(Match x #![a] (Arm #[b] _ (Macro m {})))"},
      {"match S {} { _ => 1 }", "error: unexpected token"},
      {"match x { _ if x as u8 <= 5 => a, _ => b }",
       "(Match x (Arm _ (<= (Cast x u8) 5) a) (Arm _ b))"},
      {"match x { _ => a _ => b }", "error: expected `,`"},
      {"match x { _ => {} - 1 }", "error: expected `=>`"},
      {"loop { continue }", "(Loop (Block (Continue)))"},
      {"'outer: while i < n { continue 'outer; }",
       "(While 'outer: (< i n) (Block (Continue 'outer);))"},
      {"for (i, x) in a.iter() { }",
       "(ForLoop (PatTuple i x) (MethodCall iter a) (Block))"},
      {"for i in 0.. {}", "(ForLoop i (Range 0 ..) (Block))"},
      {"return", "(Return)"},
      {"return a + b", "(Return (+ a b))"},
      {"break", "(Break)"},
      {"yield x", "(Yield x)"},
      {"become f(x)", "(Become (Call f x))"},
      {"'a: x",
       "error: expected `loop`, `while`, `for` or a block after a "
       "label"},
      {"if a b", "error: expected curly braces"},
  };
  check(rows);
}

TEST(ExprClosure, ParamsReturnTypesAndBodies) {
  // `||` is an empty parameter list where an operand is due and an operator after one, as `a || b`
  // shows. The body reaches as far as it can, taking in the assignment in `|y| y = 1`. After a
  // return type the body must be a block. `async` and `move` leave no trace in the dump, so these
  // rows pin only that they are accepted.
  const Row rows[] = {
      {"|| 1", "(Closure 1)"},
      {"| | 1", "(Closure 1)"},
      {"|a, b: u8| a + b",
       "(Closure (ClosureParam a) (ClosureParam b u8) (+ a b))"},
      {"move |&x, (a, b): (u8, u8)| x",
       "(Closure (ClosureParam (PatReference x)) (ClosureParam (PatTuple a "
       "b) (u8,u8)) x)"},
      {"|x| -> u8 { x }", "(Closure (ClosureParam x) u8 (Block (Block x)))"},
      {"async move |x| x", "(Closure (ClosureParam x) x)"},
      {"for<'a> |x: &'a u8| x", "(Closure for<'a> (ClosureParam x &'a u8) x)"},
      {"|#[a] x| x", "(Closure (ClosureParam #[a] x) x)"},
      {"a || b", "(|| a b)"},
      {"f(|x| x + 1, 2)", "(Call f (Closure (ClosureParam x) (+ x 1)) 2)"},
      {"x = |y| y = 1", "(= x (Closure (ClosureParam y) (= y 1)))"},
      {"|x| -> u8 x", "error: expected curly braces"},
  };
  check(rows);
}

TEST(ExprStatements, StatementsAndTheirEnds) {
  // A block-like expression ends its statement, so in `if a {} -1` the `-1` is a statement of its
  // own. A following `.` or `?` continues it instead. A macro is a StmtMacro when it ends with `;`
  // or braces, but a plain expression when it is last or a postfix operator follows.
  const Row rows[] = {
      {"let x = 1; x", "(Block (StmtLocal x 1) x)"},
      {"let (a, b): (u8, u8);",
       "(Block (StmtLocal (PatType (PatTuple a b) (u8,u8))))"},
      {"let Some(x) = y else { return };",
       "(Block (StmtLocal (PatTupleStruct Some x) y (Block (Return))))"},
      {"#[a] let x = 1;", "(Block (StmtLocal #[a] x 1))"},
      {";;", "(Block (StmtEmpty) (StmtEmpty))"},
      {"if a {} -1", "(Block (If a (Block)) (- 1))"},
      {"match x {} - 1", "(Block (Match x) (- 1))"},
      {"{ a } [1]", "(Block (Block (Block a)) (Array 1))"},
      {"unsafe { f() }.g(); h()",
       "(Block (MethodCall g (Unsafe (Block (Call f))));"
       " (Call h))"},
      {"if a {}?; b", "(Block (Try (If a (Block))); b)"},
      {"if a {}; b", "(Block (If a (Block)); b)"},
      {"x = 1; *y += 2;", "(Block (= x 1); (+= (* y) 2);)"},
      {"let b = x as i32 <= 5; b",
       "(Block (StmtLocal b (<= (Cast x i32) 5)) b)"},
      {"m!(a); n! {} v![1].len()",
       "(Block (StmtMacro m (a);) (StmtMacro n {}) (MethodCall len "
       "(Macro v [1])))"},
      {"m!(a)", "(Block (Macro m (a)))"},
      {"#[a] f(); #[b] -x;", "(Block (Call (ExprPath #[a] f)); (- #[b] x);)"},
      {"a b", "error: expected `;`"},
      {"let x = 1", "error: expected `;`"},
      {"{ #![allow(x)] a }", "(Block (Block (Block #![allow(x)] a)))"},
  };
  check(rows, Mode::Stmts);
}

// `$s:stmt` arrives as an invisible group without its `;`; a `let` or an
// item in it is read as one, its outer attributes included. `__open` and
// `__close` mark the group.
TEST(ExprStatements, StatementFragments) {
  // The `;` after `__close` completes the `let` and does not show as an empty statement. The group
  // may also carry its own `;`, or have neither.
  const Row rows[] = {
      {"__open let x = 1 __close; x", "(Block (StmtLocal x 1) x)"},
      {"__open let x = 1 __close __open let y = 2 __close",
       "(Block (StmtLocal x 1) (StmtLocal y 2))"},
      {"__open #[a] let x = 1 __close; x", "(Block (StmtLocal #[a] x 1) x)"},
      {"__open #[a] #[b] let x = 1 __close",
       "(Block (StmtLocal #[a] #[b] x 1))"},
      {"__open #[a] fn f() {} __close x", "(Block (StmtItem #[a]fn f(){}) x)"},
      {"__open #[a] struct S; __close", "(Block (StmtItem #[a]struct S;))"},
      {"__open let x = 1; __close", "(Block (StmtLocal x 1))"},
  };
  for (const Row& r : rows) {
    // A fresh buffer for each row, so the range starts clean. The ASSERT ends the whole test if a
    // row's markers cannot be read, since there would be no range to parse.
    Ast ast;
    TokenRange range;
    ASSERT_TRUE(lex_marked(r.src, ast.buf, range)) << r.src;
    EXPECT_EQ(parse_tokens(ast, range, Mode::Stmts), r.tree) << r.src;
  }
}

// A keyword the grammar requires is named in backticks, at the end of the
// input as in its middle.
TEST(ExprStatements, AMissingKeywordIsNamed) {
  // The second row reaches the end of the input, yet its message has no `unexpected end of input`
  // in front, unlike a missing operand's.
  const Row rows[] = {
      {"for x 0 {}", "error: expected `in`"},
      {"for x", "error: expected `in`"},
  };
  check(rows, Mode::Expr);
}

TEST(ExprStatements, ItemsAreHeldAsTheirTokens) {
  // The rows concentrate on finding where an item ends. Braces inside `<...>` are arguments or
  // defaults, not a body, and the braces in `const X: u8 = { 1 } + 2;` do not end it before the
  // `;`. `const { 1 }` and `union.x` start with item words but are expressions.
  const Row rows[] = {
      {"fn f() -> Foo<{ N }> { x } a",
       "(Block (StmtItem fn f()->Foo<{N}>{x}) a)"},
      {"fn f<T: Fn() -> u8>(t: T) where T: Copy {}",
       "(Block (StmtItem fn f<T:Fn()->u8>(t:T)where T:Copy{}))"},
      // The `>` of `->` closes no angle bracket: the braces are a default.
      {"struct S<F: Fn() -> u8, const N: u8 = { 3 }>; a",
       "(Block (StmtItem struct S<F:Fn()->u8,const N:u8={3}>;) a)"},
      {"struct S; struct T(u8); struct U { a: u8 }",
       "(Block (StmtItem struct S;) (StmtItem struct T(u8);) (StmtItem struct "
       "U{a:u8}))"},
      {"const X: u8 = { 1 } + 2; X", "(Block (StmtItem const X:u8={1}+2;) X)"},
      {"static S: [u8; 2] = [1, 2];",
       "(Block (StmtItem static S:[u8;2]=[1,2];))"},
      {"#[derive(Clone)] pub(crate) enum E { A }",
       "(Block (StmtItem #[derive(Clone)]pub(crate)enum "
       "E{A}))"},
      {"use a::{b, c}; impl<T> X for T {} mod m;",
       "(Block (StmtItem use a::{b,c};) (StmtItem impl<T>X for T{}) "
       "(StmtItem mod m;))"},
      {"macro_rules! m { () => {} } unsafe impl Send for S {}",
       "(Block (StmtItem macro_rules!m{()=>{}}) (StmtItem unsafe impl Send "
       "for S{}))"},
      {"extern crate a; extern \"C\" { fn f(); } const fn f() {}",
       "(Block (StmtItem extern crate a;) (StmtItem extern \"C\"{fn f();}) "
       "(StmtItem const fn f(){}))"},
      {"type A = B; union U { a: u8 } trait T {}",
       "(Block (StmtItem type A=B;) (StmtItem union U{a:u8}) (StmtItem trait "
       "T{}))"},
      {"const { 1 }", "(Block (Const (Block 1)))"},
      {"union.x", "(Block (Field union x))"},
      {"struct S",
       "error: unexpected end of input, expected `;` or curly "
       "braces"},
  };
  check(rows, Mode::Stmts);
}

TEST(ExprPatterns, Forms) {
  // `..` alone is a rest pattern, while `a..` in a slice is a range without an end; `..=` always
  // needs its bound. The dump leaves out a range's operator, so `20..` and `..=-1` both show one
  // child. A leading `|` makes an or-pattern even with one alternative. A minus sign has to be
  // followed by a literal.
  const Row rows[] = {
      {"x", "x"},
      {"ref mut x @ Some(_)", "(PatIdent ref mut x (PatTupleStruct Some _))"},
      {"mut self", "mut self"},
      {"_", "_"},
      {"-1", "-1"},
      {"'a'..='z'", "(PatRange 'a' 'z')"},
      {"0..=9 | 20..", "(PatOr (PatRange 0 9) (PatRange 20))"},
      {"..=-1", "(PatRange -1)"},
      {"A..=B::C", "(PatRange A B::C)"},
      {"| A | B", "(PatOr A B)"},
      {"| A", "(PatOr A)"},
      {"a::B", "a::B"},
      {"<T as Tr>::C", "<T as Tr>::C"},
      {"Self", "Self"},
      {"S(a, .., b)", "(PatTupleStruct S a .. b)"},
      {"S { a, b: (c, d), ref mut e, box f, 0: g, #[x] .. }",
       "(PatStruct S (FieldPat a a) (FieldPat b (PatTuple c d)) (FieldPat e "
       "ref mut e) (FieldPat f (PatBox f)) (FieldPat 0 g) (PatRest #[x] ..))"},
      {"(a)", "(PatParen a)"},
      {"(a,)", "(PatTuple a)"},
      {"(..)", "(PatTuple ..)"},
      {"()", "(PatTuple)"},
      {"[a, b @ .., c]", "(PatSlice a (PatIdent b ..) c)"},
      {"[a.., b]", "(PatSlice (PatRange a) b)"},
      {"&&mut x", "(PatReference (PatReference mut x))"},
      {"&(a | b)", "(PatReference (PatParen (PatOr a b)))"},
      {"box x", "(PatBox x)"},
      {"m!(a)", "(PatMacro m (a))"},
      {"const { N }", "(PatConst (Block N))"},
      {"true", "true"},
      {"1 ..= ",
       "error: unexpected end of input, expected a range pattern "
       "bound"},
      {"+", "error: expected a pattern"},
      {"- x", "error: expected a literal"},
  };
  check(rows, Mode::Pat);
}

// Syntax that the compiler parses before checking its feature gates, so
// that a derive sees it on every release.
TEST(ExprNightly, FormsParsedBeforeTheirGates) {
  // The field path of `offset_of` adds no nodes, so just the type is shown. `builtin(1)` and
  // `&pin` check that these words remain ordinary names when the rest of the form is absent. An
  // arm may omit its body when its pattern contains `!`, as `Err(!)` does, but `A | !` still needs
  // one because `A` can match.
  const Row exprs[] = {
      {"builtin # offset_of(Foo, a)", "(Builtin Foo)"},
      {"builtin # offset_of(a::Foo<T>, b.0.c, )", "(Builtin a::Foo<T>)"},
      {"builtin # offset_of(Foo, 0.1)", "(Builtin Foo)"},
      {"builtin # type_ascribe(x + 1, u8)", "(Builtin (+ x 1) u8)"},
      {"builtin # wrap_binder(&x)", "(Builtin (& x))"},
      {"builtin # unwrap_binder(x, &'a u8)", "(Builtin x &'a u8)"},
      {"builtin # deref(x)", "error: unknown `builtin #` construct `deref`"},
      {"builtin # offset_of(Foo)", "error: expected `,`"},
      {"builtin(1)", "(Call builtin 1)"},
      {"do yeet", "(Yeet)"},
      {"do yeet 1 + 2", "(Yeet (+ 1 2))"},
      {"&pin mut y", "(&pin mut y)"},
      {"&pin const y", "(&pin const y)"},
      {"&pin", "(& pin)"},
      {"use || 1", "(Closure 1)"},
      {"async use |x| x", "(Closure (ClosureParam x) x)"},
      {"x.use", "(Use x)"},
      {"f().use.g()", "(MethodCall g (Use (Call f)))"},
      {"match y { ! }", "(Match y (Arm (PatNever)))"},
      {"match y { Ok(x) => x, Err(!), }",
       "(Match y (Arm (PatTupleStruct Ok x) x) (Arm (PatTupleStruct Err "
       "(PatNever))))"},
      {"match y { A | ! }", "error: expected `=>`"},
      {"match y { x }", "error: expected `=>`"},
  };
  check(exprs);
  // The word after `super` or `use` decides: `super let` is a local and `super::f()` a path, `use
  // ||` is a closure and `use a::b` an item.
  const Row stmts[] = {
      {"super let x = 1; x", "(Block (StmtLocal x 1) x)"},
      {"super::f();", "(Block (Call super::f);)"},
      {"use || 1; use a::b;", "(Block (Closure 1); (StmtItem use a::b;))"},
  };
  check(stmts, Mode::Stmts);
  const Row pats[] = {
      {"!", "(PatNever)"},
      {"Some(!) | None", "(PatOr (PatTupleStruct Some (PatNever)) None)"},
  };
  check(pats, Mode::Pat);
}

TEST(ExprConstArg, GenericArgumentForms) {
  // A bare argument is a single identifier, so `a::b` stops after `a` and the rest is reported as
  // unexpected. A minus sign takes only a literal; anything longer goes in braces.
  const Row rows[] = {
      {"3", "3"},
      {"-3", "(- 3)"},
      {"true", "true"},
      {"{ N + 1 }", "(Block (Block (+ N 1)))"},
      {"N", "N"},
      {"a::b", "error: unexpected token"},
      {"- N", "error: expected a literal"},
      {"(1)", "error: expected a literal, a block or an identifier"},
  };
  check(rows, Mode::ConstArg);
}

// `$e` of a macro_rules! macro arrives as an invisible group.
TEST(ExprPrimary, InvisibleGroupsHoldOneExpressionOrPattern) {
  // ⟦1 + 2⟧ * 3, and ⟦Some(x)⟧ | None
  Ast ast;
  // The tokens are added by hand because source text has no spelling for an invisible group.
  // `open_group` returns the index that `close_group` needs, and whatever is added between the two
  // calls becomes the contents.
  TokenBuffer& b = ast.buf;
  TokenIndex g = b.open_group(Delimiter::None, kCallSite);
  b.add_literal("1", kCallSite);
  b.add_punct('+', Spacing::Alone, kCallSite);
  b.add_literal("2", kCallSite);
  b.close_group(g, kCallSite);
  b.add_punct('*', Spacing::Alone, kCallSite);
  b.add_literal("3", kCallSite);
  TokenRange expr{TokenIndex(0), TokenIndex::at(b.size())};
  // The group keeps the sum together. The same tokens without it would read as `(+ 1 (* 2 3))`.
  EXPECT_EQ(parse_tokens(ast, expr, Mode::Expr), "(* (Group (+ 1 2)) 3)");

  // The pattern's tokens are appended to the same buffer, so its start is noted first and the
  // range excludes the expression before it.
  TokenIndex start = TokenIndex::at(b.size());
  g = b.open_group(Delimiter::None, kCallSite);
  b.add_ident("Some", kCallSite);
  TokenIndex args = b.open_group(Delimiter::Parenthesis, kCallSite);
  b.add_ident("x", kCallSite);
  b.close_group(args, kCallSite);
  b.close_group(g, kCallSite);
  b.add_punct('|', Spacing::Alone, kCallSite);
  b.add_ident("None", kCallSite);
  TokenRange pat{start, TokenIndex::at(b.size())};
  EXPECT_EQ(parse_tokens(ast, pat, Mode::Pat),
            "(PatOr (PatParen (PatTupleStruct Some x)) None)");
}

TEST(ExprDepth, DeepInputFailsCleanlyOrParses) {
  auto repeat = [](const char* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string too_deep = "error: nesting is too deep";
  // Has to stay above `kMaxDepth`, or the inputs below would parse. The lexer must accept this
  // depth as well, since its failure would give a different string.
  const size_t n = 10000;
  // Nesting that recursion reads is bounded.
  EXPECT_EQ(parse(repeat("(", n) + "x" + repeat(")", n), Mode::Expr), too_deep);
  EXPECT_EQ(parse(repeat("[", n) + "x" + repeat("]", n), Mode::Expr), too_deep);
  EXPECT_EQ(parse(repeat("{", n) + "x" + repeat("}", n), Mode::Expr), too_deep);
  // Prefix forms nest without any delimiters: each closure is the body of the one before. The
  // `return` and `let` rows do the same through their operands.
  EXPECT_EQ(parse(repeat("|x| ", n) + "x", Mode::Expr), too_deep);
  EXPECT_EQ(parse(repeat("return ", n), Mode::Expr), too_deep);
  EXPECT_EQ(parse(repeat("let x = ", n) + "x", Mode::Expr), too_deep);
  EXPECT_EQ(
      parse(repeat("match x { _ => ", n) + "x" + repeat("}", n), Mode::Expr),
      too_deep);
  EXPECT_EQ(parse(repeat("f(", n) + repeat(")", n), Mode::Expr), too_deep);
  EXPECT_EQ(parse("x as " + repeat("[", n) + "u8" + repeat("]", n), Mode::Expr),
            too_deep);
  EXPECT_EQ(parse(repeat("(", n) + "x" + repeat(")", n), Mode::Pat), too_deep);
  EXPECT_EQ(parse(repeat("&", n) + "x", Mode::Pat), too_deep);
  EXPECT_EQ(parse(repeat("Some(", n) + "x" + repeat(")", n), Mode::Pat),
            too_deep);

  // Chains that loops read parse whatever their length.
  auto parses = [](const std::string& src, NodeKind root) {
    Ast ast;
    LexResult lexed = lex(src, ast.buf, LexOptions{});
    ASSERT_TRUE(lexed.ok);
    Parser p(ast, lexed.range, kCallSite);
    NodeIndex e = kNone;
    try {
      e = p.parse_expr();
    } catch (const ParseFailure&) {
      FAIL() << p.error.message;
    }
    EXPECT_TRUE(p.at_end());
    EXPECT_EQ(ast[e].kind, root);
    EXPECT_EQ(ast[e].end, lexed.range.end);
  };
  parses("a" + repeat(" + a", 100000), NodeKind::ExprBinary);
  // Assignment groups to the right, so each one is the right operand of the one before. The tree
  // is as deep as the chain is long, but no depth is spent on it.
  parses("a" + repeat(" = a", 100000), NodeKind::ExprAssign);
  parses(repeat("-", n) + "a", NodeKind::ExprUnary);
  parses(repeat("&pin mut ", n) + "a", NodeKind::ExprReference);
  parses("a" + repeat(".b()?", n), NodeKind::ExprTry);
  // Each `else if` is a child of the `if` before it, so this tree is deep as well, and must also
  // be read without using up depth.
  parses("if a {}" + repeat(" else if a {}", n), NodeKind::ExprIf);
  // A run of item modifiers is read once.
  parses("{" + repeat("unsafe ", 100000) + "fn f() {} 3 }",
         NodeKind::ExprBlock);
}

// One level of nesting costs one unit of depth, so inputs nested up to the
// limit parse (the sanitizer build checks that they fit the stack) and one
// level more fails cleanly. The entry point's production takes one unit; a
// scrutinee or a `let` pattern is one level further in than its parent.
TEST(ExprDepth, NestingUpToTheLimit) {
  // With `(` repeated n times, the entry point takes one unit and each parenthesis another, so n +
  // 1 may not exceed `kMaxDepth` and `levels` is `kMaxDepth - 1`. The pattern in `let x = ` sits
  // one level deeper and lowers that to `kMaxDepth - 2`.
  struct Case {
    const char* before;  // before + open * n + leaf + close * n + after
    const char* open;
    const char* leaf;
    const char* close;
    const char* after;
    Mode mode;
    int levels;  // the most that parse
  } cases[] = {
      {"", "(", "x", ")", "", Mode::Expr, kMaxDepth - 1},
      {"", "[", "x", "]", "", Mode::Expr, kMaxDepth - 1},
      {"", "f(", "x", ")", "", Mode::Expr, kMaxDepth - 1},
      {"", "a[", "x", "]", "", Mode::Expr, kMaxDepth - 1},
      {"", "S { a: ", "x", " }", "", Mode::Expr, kMaxDepth - 1},
      {"", "{ ", "x", " }", "", Mode::Expr, kMaxDepth - 1},
      {"", "if x { ", "x", " }", "", Mode::Expr, kMaxDepth - 1},
      {"", "loop { ", "x", " }", "", Mode::Expr, kMaxDepth - 1},
      {"", "match x { _ => ", "x", " }", "", Mode::Expr, kMaxDepth - 2},
      {"", "|x| ", "x", "", "", Mode::Expr, kMaxDepth - 1},
      {"", "move |x| -> u8 { ", "x", " }", "", Mode::Expr, kMaxDepth - 1},
      {"", "return ", "x", "", "", Mode::Expr, kMaxDepth - 1},
      {"", "let x = ", "x", "", "", Mode::Expr, kMaxDepth - 2},
      {"", "<", "T", ">::f", "", Mode::Expr, kMaxDepth - 1},
      {"x as ", "&", "u8", "", "", Mode::Expr, kMaxDepth - 1},
      {"x.f::<", "Vec<", "u8", ">", ">()", Mode::Expr, kMaxDepth - 1},
      {"", "let x = y else { ", "x", " };", "", Mode::Stmts, kMaxDepth},
      {"", "(", "x", ")", "", Mode::Pat, kMaxDepth - 1},
      {"", "&", "x", "", "", Mode::Pat, kMaxDepth - 1},
      {"", "Some(", "x", ")", "", Mode::Pat, kMaxDepth - 1},
      {"", "S { a: ", "x", " }", "", Mode::Pat, kMaxDepth - 1},
      {"", "x @ ", "x", "", "", Mode::Pat, kMaxDepth - 1},
      // An arm without a body reads its pattern once more.
      {"match x { ", "Some(", "!", ")", " }", Mode::Expr, kMaxDepth - 3},
      {"", "builtin # type_ascribe(", "x", ", u8)", "", Mode::Expr,
       kMaxDepth - 1},
      {"x as ", "unsafe<> ", "u8", "", "", Mode::Expr, kMaxDepth - 1},
  };
  for (const Case& c : cases) {
    // The limit is pinned from both sides. A production that begins to spend more depth fails
    // here, and one that stops counting its nesting fails the check for one level more.
    EXPECT_EQ(parse(nested_source(c, c.levels), c.mode, false), "parsed")
        << c.before << c.open;
    EXPECT_EQ(parse(nested_source(c, c.levels + 1), c.mode, false),
              "error: nesting is too deep")
        << c.before << c.open;
  }
}

}  // namespace wl
