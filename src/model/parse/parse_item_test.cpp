/*
 * Feeds small Rust definitions to the parser and compares the model it builds with expected text.
 * A source goes through `parse`, or through `parse_marked` when it needs invisible groups, into a
 * fresh `Parsed`, whose item refers to tokens and nodes of the `Ast` beside it. `shape` then turns
 * a node into a compact string that the tables can hold, and `expect_round_trip` prints the item
 * back to show that no token was lost or moved. The later tables cover exact error messages, the
 * nesting limit, and the entry points for a lone where predicate and for an attribute's option
 * list.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text_test_util.h"
#include "model/emit/print.h"
#include "model/emit/render_text.h"
#include "model/lex/lexer.h"
#include "model/lex/marked_test_util.h"
#include "model/parse/nesting_test_util.h"
#include "model/parse/parser.h"

namespace wl {
namespace {

// One source with everything parsed from it. `item` and `err` hold only indices and ranges into
// `ast`, so they mean nothing with another `Ast`, and each source gets a `Parsed` of its own. `ok`
// starts false because an ASSERT inside a helper leaves only that helper: if lexing fails, the
// calling test goes on and must still see a failed parse.
struct Parsed {
  Ast ast;
  ItemInput item;
  bool ok = false;
  SpannedError err;
};

// Lexes and parses `src`; the input tokens stand for themselves.
void parse(const std::string& src, Parsed& p) {
  LexResult lexed = lex(src, p.ast.buf, LexOptions());
  ASSERT_TRUE(lexed.ok) << src;
  for (TokenIndex i{0}; i.value < p.ast.buf.size(); ++i)
    p.ast.buf[i].origin = i;
  // The input range is kept because `expect_round_trip` later renders it as the text that the
  // printed item has to equal.
  p.ast.input = lexed.range;
  p.ok = parse_item_input(p.ast, p.ast.input, p.item, p.err);
}

// An absent token, `kNone`, reads as `-` and is never looked up in the buffer, so a test that
// expects a token which was not recorded fails with a readable comparison.
std::string text(const Ast& ast, TokenIndex t) {
  return t == kNone ? "-" : std::string(ast.buf.text_of(t));
}

// The spacing is the renderer's and not the source's: `pub(crate)` comes back as `pub (crate)` and
// `crate::a` as `crate :: a`. Expected strings have to be written that way.
std::string range_text(const Ast& ast, TokenRange r) {
  return render_tokens(ast.buf, r);
}

// The name of the lifetime that starts at `first`: after its `'`, which a
// macro's lifetime fragment holds in invisible groups.
TokenIndex lifetime_name(const Ast& ast, TokenIndex first) {
  while (ast.buf[first].kind == TokenKind::Group) ++first;
  // A group's contents start at the index right after it, so stepping by one walks inwards, and a
  // lifetime is two tokens, the quote and its name. With two groups at 4 and 5 around `'a`, the
  // loop stops at the quote at 6 and the name is 7.
  return first + 1;
}

// The structure of a node: its kind, flags (`:` + letters), the aux count of
// a qualified path (`#n`), then its children in parentheses. A path segment
// shows as its identifier, a lifetime as itself; expressions are `Expr`,
// whatever their inner structure.
std::string shape(const Ast& ast, NodeIndex n) {
  const Node& node = ast[n];
  // This relies on the order of the `NodeKind` values: every kind from `ExprArray` onwards is cut
  // down to `Expr` before its flags or children are looked at. A kind that is not an expression
  // but is placed after it would vanish from the expected shapes too.
  if (node.kind >= NodeKind::ExprArray) return "Expr";
  std::string s;
  if (node.kind == NodeKind::PathSegment)
    s = text(ast, node.first);
  else if (node.kind == NodeKind::Lifetime)
    s = "'" + text(ast, lifetime_name(ast, node.first));
  else
    s = node_kind_name(node.kind);
  // The letter at position b names flag bit b, so letters come out in bit order whatever the order
  // in the source: `(?Sized)` as a bound gives `PQ`, and `::<u8,>` gives `LT`. The string and the
  // flag bits must change together. In the tables `M` comes from `mut`, `I` from `#!`, `D` from
  // `dyn` and `T` from a trailing separator.
  static const char kFlagNames[] = "LMIPQDT";
  std::string flags;
  for (int b = 0; b < 7; ++b)
    if (node.flags & (1 << b)) flags += kFlagNames[b];
  if (!flags.empty()) s += ":" + flags;
  // The count says how many leading path segments belong to the trait: `<T as a::Tr<u8>>::A::B`
  // gives `#2` for `a::Tr`, and `<T>::A` gives `#0`. A plain path holds `kNoneValue` and shows no
  // count, which keeps it distinct from zero.
  if (node.kind == NodeKind::TypePath && node.aux != kNoneValue)
    s += "#" + std::to_string(node.aux);
  // A leaf has no parentheses at all, so `()` is written `TypeTuple` and not `TypeTuple()`.
  if (node.child == kNone) return s;
  s += "(";
  for (NodeIndex c = node.child; c != kNone; c = ast[c].next) {
    if (c != node.child) s += " ";
    s += shape(ast, c);
  }
  return s + ")";
}

// Printing the whole model gives back the input: copies of its tokens only
// (the enum's braces are rebuilt around the variants), in source order.
// Every node, left-overs of re-tagging included, covers its children, which
// do not overlap (but for the path that starts inside a qualified self).
void expect_round_trip(const Parsed& p, const std::string& src) {
  TokenStream out;
  print_item(p.ast, p.item, out);
  // Any other operation would mean that the printer made up a token, and then equal text below
  // would no longer prove that the model kept the input's own tokens.
  for (const OutToken& t : out.toks)
    ASSERT_TRUE(t.op == OutOp::Copy || t.op == OutOp::Group) << src;
  // Both sides go through a renderer, so the source's own spacing does not count; the tokens and
  // their order do. This also catches what `shape` leaves out, such as the `!` of `!Send`.
  EXPECT_EQ(render_stream(out, p.ast.buf),
            render_tokens(p.ast.buf, p.ast.input));
  const Ast& ast = p.ast;
  // The loop runs over the whole node array and not down from the item, which is how it reaches
  // nodes that no longer hang on the tree.
  for (NodeIndex n{0}; n.value < ast.nodes.size(); ++n.value) {
    // `at` is the lowest index at which the next child may start. For `(A, B)` with its group at
    // 10, `A` covers 11 up to 12, so `at` becomes 12, and `B` at 13 passes because the comma lies
    // between them.
    TokenIndex at = ast[n].first;
    for (NodeIndex c = ast[n].child; c != kNone; c = ast[c].next) {
      EXPECT_TRUE(ast[c].first >= at && ast[c].end <= ast[n].end)
          << src << ": " << node_kind_name(ast[n].kind) << " > "
          << node_kind_name(ast[c].kind);
      // In `<T as Tr>::A` the path node holds `Tr` and `A`, so it starts before the qualified self
      // ends. After a `QSelf` the bound therefore moves only to where that node starts, and the
      // path still may not begin ahead of it.
      at = ast[c].kind == NodeKind::QSelf ? ast[c].first : ast[c].end;
    }
  }
}

// ---- Types ------------------------------------------------------------------

TEST(ParseType, EveryForm) {
  // Each `ty` is written as the type of a single named field. Some details leave no mark in the
  // shape: `[const] Tr + !Send` looks like `Tr + Send`, `&pin mut T` looks like `&mut T`, and
  // `use<'a, T>` shows only its lifetime. For those rows the round trip is the check that the
  // tokens were kept.
  struct Case {
    const char* ty;
    const char* shape;
  } cases[] = {
      {"T", "TypePath(Path(T))"},
      {"::std::vec::Vec<T>",
       "TypePath(Path:L(std vec Vec(AngleArgs(ArgType(TypePath(Path(T)))))))"},
      {"Vec<Vec<u8>>",
       "TypePath(Path(Vec(AngleArgs(ArgType(TypePath(Path(Vec(AngleArgs("
       "ArgType(TypePath(Path(u8))))))))))))"},
      {"Vec::<u8,>",
       "TypePath(Path(Vec(AngleArgs:LT(ArgType(TypePath(Path("
       "u8)))))))"},
      {"r#type", "TypePath(Path(r#type))"},
      {"Self::Item", "TypePath(Path(Self Item))"},
      {"crate::a::B", "TypePath(Path(crate a B))"},
      {"<T as Tr>::A", "TypePath#1(QSelf(TypePath(Path(T))) Path(Tr A))"},
      {"<T as a::Tr<u8>>::A::B",
       "TypePath#2(QSelf(TypePath(Path(T))) Path(a Tr(AngleArgs(ArgType("
       "TypePath(Path(u8))))) A B))"},
      {"<T>::A", "TypePath#0(QSelf(TypePath(Path(T))) Path:L(A))"},
      {"<<T as A>::B as C>::D",
       "TypePath#1(QSelf(TypePath#1(QSelf(TypePath(Path(T))) Path(A B))) "
       "Path(C D))"},
      {"&'a mut T", "TypeReference:M('a TypePath(Path(T)))"},
      {"&&T", "TypeReference(TypeReference(TypePath(Path(T))))"},
      {"*const T", "TypePtr(TypePath(Path(T)))"},
      {"*mut *const T", "TypePtr:M(TypePtr(TypePath(Path(T))))"},
      {"[T]", "TypeSlice(TypePath(Path(T)))"},
      {"[T; 4]", "TypeArray(TypePath(Path(T)) Expr)"},
      {"[u8; N * 2]", "TypeArray(TypePath(Path(u8)) Expr)"},
      {"()", "TypeTuple"},
      {"(T,)", "TypeTuple:T(TypePath(Path(T)))"},
      {"(A, B)", "TypeTuple(TypePath(Path(A)) TypePath(Path(B)))"},
      {"(T)", "TypeParen(TypePath(Path(T)))"},
      {"!", "TypeNever"},
      {"_", "TypeInfer"},
      {"Token![,]", "TypeMacro(Path(Token))"},
      {"typeof(1 + 1)", "TypeVerbatim"},
      {"m::n!{a b}", "TypeMacro(Path(m n))"},
      {"impl Iterator<Item = u8> + 'a",
       "TypeImplTrait(BoundTrait(Path(Iterator(AngleArgs(AssocType("
       "TypePath(Path(u8))))))) BoundLifetime('a))"},
      {"dyn A + Send + 'b",
       "TypeTraitObject:D(BoundTrait(Path(A)) BoundTrait(Path(Send)) "
       "BoundLifetime('b))"},
      {"Box<Trait + Send>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject(BoundTrait(Path("
       "Trait)) BoundTrait(Path(Send))))))))"},
      {"&'a mut (fmt::Write + 'a)",
       "TypeReference:M('a TypeParen(TypeTraitObject(BoundTrait(Path(fmt "
       "Write)) BoundLifetime('a))))"},
      {"Box<dyn for<'a> Fn(&'a u8) -> u8 + Send>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject:D(BoundTrait("
       "BoundLifetimes(LifetimeParam('a)) Path(Fn(ParenArgs(TypeReference('a "
       "TypePath(Path(u8))) ReturnType(TypePath(Path(u8))))))) "
       "BoundTrait(Path(Send))))))))"},
      {"Box<dyn (::a::B)>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject:D(BoundTrait:P("
       "Path:L(a B))))))))"},
      {"Box<(Trait) + Send>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject(BoundTrait:P("
       "Path(Trait)) BoundTrait(Path(Send))))))))"},
      {"Box<dyn ?Sized + use<'a, T>>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject:D(BoundTrait:Q("
       "Path(Sized)) BoundUse('a)))))))"},
      {"for<'a> unsafe extern \"C\" fn(a: &'a u8, _: i32, ...) -> !",
       "TypeBareFn(BoundLifetimes(LifetimeParam('a)) Abi BareFnArg("
       "TypeReference('a TypePath(Path(u8)))) BareFnArg(TypePath(Path(i32))) "
       "BareVariadic ReturnType(TypeNever))"},
      {"extern fn(#[attr] x: u8, args: ...)",
       "TypeBareFn(Abi BareFnArg(Attribute(MetaWord(Path(attr))) "
       "TypePath(Path(u8))) BareVariadic)"},
      {"fn(std::X) -> fn()",
       "TypeBareFn(BareFnArg(TypePath(Path(std X))) ReturnType(TypeBareFn))"},
      {"Fn(A, B,) -> R",
       "TypePath(Path(Fn(ParenArgs:T(TypePath(Path(A)) TypePath(Path(B)) "
       "ReturnType(TypePath(Path(R)))))))"},
      {"A<'a, 3, -1, { N + 1 }, true>",
       "TypePath(Path(A(AngleArgs(ArgLifetime('a) ArgConst(Expr) "
       "ArgConst(Expr) ArgConst(Expr) ArgConst(Expr)))))"},
      {"I<Item<'a> = &'a u8, N = 3, K: Copy + 'a>",
       "TypePath(Path(I(AngleArgs(AssocType(AngleArgs(ArgLifetime('a)) "
       "TypeReference('a TypePath(Path(u8)))) AssocConst(Expr) "
       "AssocConstraint(BoundTrait(Path(Copy)) BoundLifetime('a))))))"},
      {"Box<(for<'a> Tr<'a>) + Send>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject(BoundTrait:P("
       "BoundLifetimes(LifetimeParam('a)) Path(Tr(AngleArgs(ArgLifetime('a)))"
       ")) BoundTrait(Path(Send))))))))"},
      {"Box<(?Sized) + 'a>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject(BoundTrait:PQ("
       "Path(Sized)) BoundLifetime('a)))))))"},
      // `<<` opens arguments; `<=` after a cast's type does not.
      {"Vec<<T as Tr>::A>",
       "TypePath(Path(Vec(AngleArgs(ArgType(TypePath#1(QSelf(TypePath(Path(T)"
       ")) Path(Tr A)))))))"},
      {"[u8; (X as usize <= 4) as usize + (Y as u8 <<= 1)]",
       "TypeArray(TypePath(Path(u8)) Expr)"},
      {"Box<'a + Trait>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject(BoundLifetime('a) "
       "BoundTrait(Path(Trait))))))))"},
      {"Box<for<'a> Tr<'a>>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject(BoundTrait("
       "BoundLifetimes(LifetimeParam('a)) Path(Tr(AngleArgs(ArgLifetime('a)"
       "))))))))))"},
      // Edition 2015: `dyn` is a trait object only before a bound.
      {"dyn", "TypePath(Path(dyn))"},
      {"dyn<T>", "TypePath(Path(dyn(AngleArgs(ArgType(TypePath(Path(T)))))))"},
      {"dyn!(x)", "TypeMacro(Path(dyn))"},
      {"Box<dyn>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypePath(Path(dyn)"
       "))))))"},
      {"async::Task<try>",
       "TypePath(Path(async Task(AngleArgs(ArgType(TypePath(Path(try)))))))"},
      {"dyn 'a + Tr",
       "TypeTraitObject:D(BoundLifetime('a) BoundTrait(Path(Tr)"
       "))"},
      // Parsed by the compiler before its feature gates.
      {"unsafe<'a, 'b: 'a> &'a &'b T",
       "TypeUnsafeBinder(BoundLifetimes(LifetimeParam('a) LifetimeParam('b "
       "'a)) TypeReference('a TypeReference('b TypePath(Path(T)))))"},
      {"unsafe<> fn()", "TypeUnsafeBinder(BoundLifetimes TypeBareFn)"},
      {"unsafe fn()", "TypeBareFn"},
      {"&pin mut T", "TypeReference:M(TypePath(Path(T)))"},
      {"&'a pin const T", "TypeReference('a TypePath(Path(T)))"},
      {"&pin", "TypeReference(TypePath(Path(pin)))"},
      {"Box<dyn [const] Tr + !Send>",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject:D(BoundTrait(Path("
       "Tr)) BoundTrait(Path(Send))))))))"},
      {"impl [const] async Fn() + !Sync",
       "TypeImplTrait(BoundTrait(Path(Fn(ParenArgs))) "
       "BoundTrait(Path(Sync)))"},
  };
  for (const Case& c : cases) {
    std::string src = std::string("struct S { f: ") + c.ty + " }";
    Parsed p;
    parse(src, p);
    ASSERT_TRUE(p.ok) << src << ": " << p.err.message;
    // Indexing is allowed here because the wrapped source has exactly one field and the assertion
    // above stops the test when the parse failed.
    const FieldDef& f = p.item.body.fields.fields[0];
    EXPECT_EQ(shape(p.ast, f.ty), c.shape) << c.ty;
    // A group has no token for its closing delimiter; its `end` is the index just past its
    // contents. Equal ends therefore mean that the type node reaches the last token inside the
    // braces, for instance the final `>` of `Vec<Vec<u8>>`.
    EXPECT_EQ(p.ast[f.ty].end, p.ast.buf[p.item.body.fields.group].end)
        << c.ty << ": the type must cover the rest of the group";
    expect_round_trip(p, src);
  }
}

// Lexes `src` and parses it with each `__open ... __close` run made an
// invisible group; the tokens stand for themselves.
void parse_marked(const std::string& src, Parsed& p) {
  // `lex_marked` fills in the buffer and the input range itself, so nothing has to be set between
  // lexing and parsing. A source without markers works as well, which lets tables mix both sorts.
  ASSERT_TRUE(lex_marked(src, p.ast.buf, p.ast.input)) << src;
  p.ok = parse_item_input(p.ast, p.ast.input, p.item, p.err);
}

// Macro substitution hands fragments over in invisible groups: `$ty`,
// `$vis` (empty when it matched nothing), `$meta`, a `$path` bound.
TEST(ParseItem, InvisibleGroups) {
  struct Case {
    const char* src;
    // The string has one digit per field, in field order, and leaves out the item's own
    // visibility. In `01` the first field has none, because a group that starts with `crate::` is
    // a type, while the second field took the empty group as its visibility.
    const char* vis;    // number of token trees of each field's visibility
    const char* types;  // field type shapes joined by `|`
  } cases[] = {
      {"struct S(__open u8 __close);", "0", "TypeGroup(TypePath(Path(u8)))"},
      {"struct S(__open crate::A __close, __open __close u8);", "01",
       "TypeGroup(TypePath(Path(crate A)))|TypePath(Path(u8))"},
      {"struct S { __open pub __close a: u8, __open pub(crate) __close b: u8 }",
       "11", "TypePath(Path(u8))|TypePath(Path(u8))"},
      {"struct S<T: __open a::Debug __close + Send>(T);", "0",
       "TypePath(Path(T))"},
      {"#[__open derive(Debug) __close] __open pub __close struct S(u8);", "0",
       "TypePath(Path(u8))"},
      // `dyn $path`
      {"struct S(Box<dyn __open Tr __close + Send>, &'static dyn __open a::Tr "
       "__close);",
       "00",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject:D(BoundTrait(Path("
       "Tr)) BoundTrait(Path(Send))))))))|TypeReference('static "
       "TypeTraitObject:D(BoundTrait(Path(a Tr))))"},
      // `$expr`, `$literal`, `$block` as const arguments; `$ty` stays a type.
      {"struct S<const N: usize = __open 3 __close, const B: bool = __open { "
       "true } __close>;",
       "", ""},
      {"struct S(Foo<__open -3 __close>, Foo<__open { 3 } __close, __open u8 "
       "__close>, Foo<__open __open true __close __close>);",
       "000",
       "TypePath(Path(Foo(AngleArgs(ArgConst(Expr)))))|TypePath(Path(Foo("
       "AngleArgs(ArgConst(Expr) ArgType(TypeGroup(TypePath(Path(u8))))))))|"
       "TypePath(Path(Foo(AngleArgs(ArgConst(Expr)))))"},
      // `<T as $path>::X`
      {"struct S([u8; <u8 as __open Tr __close>::X], <u8 as __open ::a::Tr<u8> "
       "__close>::A);",
       "00",
       "TypeArray(TypePath(Path(u8)) "
       "Expr)|TypePath#2(QSelf(TypePath(Path(u8))) "
       "Path:L(a Tr(AngleArgs(ArgType(TypePath(Path(u8))))) A))"},
      // `$path + Send`, edition 2015 style
      {"struct S(Box<__open Tr __close + Send>, Box<__open __open a::Tr "
       "__close __close + 'a>);",
       "00",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject(BoundTrait(Path("
       "Tr)) BoundTrait(Path(Send))))))))|TypePath(Path(Box(AngleArgs(ArgType("
       "TypeTraitObject(BoundTrait(Path(a Tr)) BoundLifetime('a)))))))"},
  };
  for (const Case& c : cases) {
    Parsed p;
    parse_marked(c.src, p);
    ASSERT_TRUE(p.ok) << c.src << ": " << p.err.message;
    std::string vis, types;
    for (const FieldDef& f : field_list(p.item.body.fields)) {
      // `next` steps over a group together with its contents, so the count is of token trees and
      // not of tokens. An invisible group counts as 1 whether it is empty or holds `pub(crate)`,
      // and a field without a visibility has an empty range and counts 0.
      uint32_t n = 0;
      for (TokenIndex i = f.vis.begin; i < f.vis.end; i = p.ast.buf.next(i))
        ++n;
      vis += std::to_string(n);
      types += (types.empty() ? "" : "|") + shape(p.ast, f.ty);
    }
    EXPECT_EQ(vis, c.vis) << c.src;
    EXPECT_EQ(types, c.types) << c.src;
    // Just one source in the table has an attribute, so the expected shape can be fixed here. It
    // shows no trace of the invisible group: `parse_attribute` steps into it and hangs the meta
    // item directly on the attribute.
    for (NodeIndex a : p.item.attrs)
      EXPECT_EQ(shape(p.ast, a), "Attribute(MetaList(Path(derive)))");
    for (const GenericParamDef& g : p.item.generics.params) {
      if (g.kind == GenericParamKind::Type) {
        // The one type parameter in the table is `T: a::Debug + Send` with its first bound in a
        // group. Two bounds prove that the list went on after the group closed.
        EXPECT_EQ(g.bounds.size(), 2u) << c.src;
      } else if (g.kind == GenericParamKind::Const) {
        // The kind is read straight from the node because `shape` would show any expression as
        // `Expr`. `ExprGroup` means that the invisible group around `3` or `{ true }` was kept as
        // a node of its own.
        EXPECT_EQ(p.ast[g.default_value].kind, NodeKind::ExprGroup) << c.src;
      }
    }
    expect_round_trip(p, c.src);
  }

  // `#[wipelet($opt, ...)]`
  Parsed p;
  // Here the groups sit inside the attribute's argument list, one around a word and one around a
  // whole `bound = 1`. Parsing the item leaves that list as a token group, so the fragments are
  // first read by `parse_meta_list` below.
  parse_marked(
      "#[wipelet(__open skip __close, __open bound = 1 __close)] struct S;", p);
  ASSERT_TRUE(p.ok) << p.err.message;
  wl::Vec<MetaEntry> entries;
  SpannedError err;
  NodeIndex list = attr_meta(p.ast, p.item.attrs[0]);
  // The list node's aux token is the delimited group that holds the options. The entries are nodes
  // added to the same `Ast`, so they can be passed to `shape` and `is_word` like any other.
  ASSERT_TRUE(parse_meta_list(p.ast, p.ast[list].aux_token(), entries, err))
      << err.message;
  ASSERT_EQ(entries.size(), 2u);
  // The option's path is compared, not its tokens from the start, so the group around `skip` does
  // not get in the way of recognising the word.
  EXPECT_TRUE(is_word(p.ast, meta_path(p.ast, entries[0].meta), "skip"));
  EXPECT_EQ(shape(p.ast, entries[1].meta), "MetaNameValue(Path(bound) Expr)");
}

// A macro's lifetime or literal fragment arrives as an invisible group
// around its token(s) (nested when handed on), and is read wherever that
// token may stand. `L` is such a lifetime `'a`, `N` the literal `1`.
TEST(ParseItem, OneTokenFragments) {
  // `src` is a template and not the final source: the loop below replaces every `L` and `N` in it,
  // wherever they stand. Names in a new row must avoid both capitals, or they will be torn apart
  // by the replacement.
  struct Case {
    const char* src;
    // Entries are separated by spaces. `<L, 'b: L + L, T: L + Tr>` gives `l0 l2 t2`: a lifetime
    // without bounds, one with two, and a type with two. An item without parameters gives the
    // empty string.
    const char* params;  // parameter kinds (l, t, c) and bound counts
    const char* types;   // field type shapes joined by `|`
  } cases[] = {
      {"struct S<L, 'b: L + L, T: L + Tr>(&L T, &L mut T);", "l0 l2 t2",
       "TypeReference('a TypePath(Path(T)))|TypeReference:M('a "
       "TypePath(Path(T)))"},
      {"struct S<T>(T) where L: 'b + L, T: L, for<L> &'a T: Tr<L>;", "t0",
       "TypePath(Path(T))"},
      {"struct S(Box<dyn Tr + L>, Foo<L>, Foo<L, u8>, Foo<L + Tr>);", "",
       "TypePath(Path(Box(AngleArgs(ArgType(TypeTraitObject:D(BoundTrait(Path("
       "Tr)) BoundLifetime('a)))))))|TypePath(Path(Foo(AngleArgs(ArgLifetime('"
       "a)))))|TypePath(Path(Foo(AngleArgs(ArgLifetime('a) "
       "ArgType(TypePath(Path(u8)))))))|TypePath(Path(Foo(AngleArgs(ArgType("
       "TypeTraitObject(BoundLifetime('a) BoundTrait(Path(Tr))))))))"},
      {"struct S(for<L> fn(&L u8), dyn for<L> Tr<L>, impl Tr + use<L>);", "",
       "TypeBareFn(BoundLifetimes(LifetimeParam('a)) BareFnArg(TypeReference('"
       "a TypePath(Path(u8)))))|TypeTraitObject:D(BoundTrait(BoundLifetimes("
       "LifetimeParam('a)) Path(Tr(AngleArgs(ArgLifetime('a))))))|"
       "TypeImplTrait(BoundTrait(Path(Tr)) BoundUse('a))"},
      {"struct S<__open __open 'a __close __close>(&__open __open 'a __close "
       "__close u8);",
       "l0", "TypeReference('a TypePath(Path(u8)))"},
      {"struct S<__open __open __open 'a __close __close __close>(&__open "
       "__open __open 'a __close __close __close u8);",
       "l0", "TypeReference('a TypePath(Path(u8)))"},
      // In expressions: labels, `break`, casts, literals where one is due.
      {"struct S([u8; { L: loop { break L N; } }], [u8; N], [u8; match 0 { N "
       "=> N, _ => 0 }], [u8; S { 0: N }.0], [u8; N + N]);",
       "",
       "TypeArray(TypePath(Path(u8)) Expr)|TypeArray(TypePath(Path(u8)) "
       "Expr)|TypeArray(TypePath(Path(u8)) Expr)|TypeArray(TypePath(Path(u8)) "
       "Expr)|TypeArray(TypePath(Path(u8)) Expr)"},
      {"struct S([u8; match 0 { N..=N => 1, _ => 0 }]);", "",
       "TypeArray(TypePath(Path(u8)) Expr)"},
      {"enum E { A = N, B(u8) = N + N }", "", ""},
  };
  for (const Case& c : cases) {
    std::string src;
    // The replacement goes character by character and knows nothing of tokens: `Foo<L>` becomes
    // `Foo<__open 'a __close>`, and `break L N` gets two groups side by side.
    for (const char* q = c.src; *q; ++q) {
      if (*q == 'L')
        src += "__open 'a __close";
      else if (*q == 'N')
        src += "__open 1 __close";
      else
        src += *q;
    }
    Parsed p;
    parse_marked(src, p);
    ASSERT_TRUE(p.ok) << src << ": " << p.err.message;
    std::string params, types;
    for (const GenericParamDef& g : p.item.generics.params) {
      params += params.empty() ? "" : " ";
      params += g.kind == GenericParamKind::Lifetime ? "l"
                : g.kind == GenericParamKind::Type   ? "t"
                                                     : "c";
      // Only bounds written in the parameter list count. In `struct S<T>(T) where T: L` the bound
      // belongs to a predicate of the where clause, so the parameter still shows as `t0`.
      params += std::to_string(g.bounds.size());
    }
    for (const FieldDef& f : field_list(p.item.body.fields))
      types += (types.empty() ? "" : "|") + shape(p.ast, f.ty);
    EXPECT_EQ(params, c.params) << src;
    EXPECT_EQ(types, c.types) << src;
    expect_round_trip(p, src);
  }
}

// ---- Definitions ------------------------------------------------------------

// Sources that must parse, with facts about their model.
TEST(ParseItem, Shapes) {
  // Several rows depend on words being read by position: `union union { union: union }` uses one
  // word as keyword, name, field and type, and `async` or `try` may name a field. In `pub (A, B)`
  // the parentheses are the second field's type, so that row counts two fields. `T:,` is a
  // predicate with no bounds at all.
  struct Case {
    const char* src;
    BodyKind kind;
    FieldSetKind fields;  // of the struct or union, or of the first variant
    size_t count;         // fields, or variants of an enum
  } cases[] = {
      {"struct S;", BodyKind::Struct, FieldSetKind::Unit, 0},
      {"pub struct S {}", BodyKind::Struct, FieldSetKind::Named, 0},
      {"struct S { a: u8, pub b: u16, }", BodyKind::Struct, FieldSetKind::Named,
       2},
      {"struct S(u8, pub (A, B));", BodyKind::Struct, FieldSetKind::Unnamed, 2},
      {"struct S<T>(T) where T: Copy;", BodyKind::Struct, FieldSetKind::Unnamed,
       1},
      {"struct S<T> where T: Copy { a: T }", BodyKind::Struct,
       FieldSetKind::Named, 1},
      {"struct S<T> where T: Copy;", BodyKind::Struct, FieldSetKind::Unit, 0},
      {"enum E {}", BodyKind::Enum, FieldSetKind::Unit, 0},
      {"enum E { A(u8), B { x: u8 }, C = 1, D = 1 << 2, }", BodyKind::Enum,
       FieldSetKind::Unnamed, 4},
      {"enum E<T> where T: Tr { #[a] pub A }", BodyKind::Enum,
       FieldSetKind::Unit, 1},
      {"union U<T: Copy> { a: T, b: u8 }", BodyKind::Union, FieldSetKind::Named,
       2},
      {"#![inner] #[doc = \"d\"] #[r#type] #[unsafe(no_mangle)] "
       "#[a::b(c) ] pub(crate) struct S;",
       BodyKind::Struct, FieldSetKind::Unit, 0},
      {"struct r#S { r#type: r#u8 }", BodyKind::Struct, FieldSetKind::Named, 1},
      {"struct S { async: u8, await: u8, dyn: u8, try: u8 }", BodyKind::Struct,
       FieldSetKind::Named, 4},
      {"struct S<'a, 'b: 'a + 'static, T: ?Sized + 'a = u8, const N: usize = "
       "3, #[cfg(x)] U,>(&'a T, [U; N]);",
       BodyKind::Struct, FieldSetKind::Unnamed, 2},
      {"struct S<T> where for<'a> &'a T: Tr<'a>, 'x: 'y + 'z, T:, {}",
       BodyKind::Struct, FieldSetKind::Named, 0},
      {"struct S<T> where {}", BodyKind::Struct, FieldSetKind::Named, 0},
      {"struct S<T: ~const Tr + const Tr2 + async Fn() + (?Sized) + for<'a> "
       "Fn(&'a u8)>(T);",
       BodyKind::Struct, FieldSetKind::Unnamed, 1},
      {"union union { union: union }", BodyKind::Union, FieldSetKind::Named, 1},
      // Unsafe fields, and bounds the compiler parses before its gates.
      {"struct S { unsafe a: u8, pub unsafe b: u8, r#unsafe: u8 }",
       BodyKind::Struct, FieldSetKind::Named, 3},
      {"enum E { A { #[a] unsafe a: u8 } }", BodyKind::Enum,
       FieldSetKind::Named, 1},
      {"union U { unsafe a: u8 }", BodyKind::Union, FieldSetKind::Named, 1},
      {"struct S<T: [const] Tr + !Send, U: ~const Tr>(T, U) where T: [const] "
       "async Fn() + !Sync;",
       BodyKind::Struct, FieldSetKind::Unnamed, 2},
      // Default values, on either kind of field as the compiler parses them.
      {"struct S { a: u8 = 5, #[a] b: u16 = const { 1 + 1 }, c: A<B> = A::<B> "
       "{ x: 1 >> 2 }, }",
       BodyKind::Struct, FieldSetKind::Named, 3},
      {"struct S(u8 = 1, pub u8);", BodyKind::Struct, FieldSetKind::Unnamed, 2},
      {"enum E { A { a: u8 = 1 } = 2, B(u8 = 1) }", BodyKind::Enum,
       FieldSetKind::Named, 2},
  };
  for (const Case& c : cases) {
    Parsed p;
    parse(c.src, p);
    ASSERT_TRUE(p.ok) << c.src << ": " << p.err.message;
    const ItemBody& b = p.item.body;
    EXPECT_EQ(b.kind, c.kind) << c.src;
    if (b.kind == BodyKind::Enum) {
      EXPECT_EQ(b.variants.size(), c.count) << c.src;
      // An enum without variants has no first variant to look at, so the `fields` value in the row
      // for `enum E {}` is not compared with anything.
      if (!b.variants.empty()) {
        EXPECT_EQ(b.variants[0].fields.kind, c.fields) << c.src;
      }
    } else {
      EXPECT_EQ(b.fields.kind, c.fields) << c.src;
      EXPECT_EQ(field_list(b.fields).size(), c.count) << c.src;
    }
    expect_round_trip(p, c.src);
  }
}

// The difficulty in a tuple struct is that a visibility may be followed by a parenthesised type.
// Each row therefore puts its visibility before `(A, B)` and checks both halves: how far the
// visibility reached, and that the tuple was left whole for the type.
TEST(ParseItem, VisibilityForms) {
  struct Case {
    const char* vis;
    const char* text;  // the visibility as parsed
    const char* ty;    // the field type that follows it
  } cases[] = {
      {"", "", "TypeTuple(TypePath(Path(A)) TypePath(Path(B)))"},
      {"pub", "pub", "TypeTuple(TypePath(Path(A)) TypePath(Path(B)))"},
      {"pub(crate)", "pub (crate)",
       "TypeTuple(TypePath(Path(A)) TypePath(Path(B)))"},
      {"pub(self)", "pub (self)",
       "TypeTuple(TypePath(Path(A)) TypePath(Path(B)))"},
      {"pub(super)", "pub (super)",
       "TypeTuple(TypePath(Path(A)) TypePath(Path(B)))"},
      {"pub(in crate::a)", "pub (in crate :: a)",
       "TypeTuple(TypePath(Path(A)) TypePath(Path(B)))"},
      {"crate", "crate", "TypeTuple(TypePath(Path(A)) TypePath(Path(B)))"},
      // Not restrictions: the group is the field's type.
      {"pub", "pub", nullptr},
  };
  for (const Case& c : cases) {
    // An empty `vis` gives `struct S( (A, B));`, where the visibility must be an empty range. With
    // `crate` the word is taken as a visibility because no `::` follows it.
    std::string src = std::string("struct S(") + c.vis + " (A, B));";
    // A null `ty` selects this fixed source. `(crate::A)` is no restriction since `crate` is not
    // alone in the group, `(A)` since `A` is not one of the special words, and the bare `crate` of
    // `crate::B` is no visibility because `::` follows.
    if (c.ty == nullptr) src = "struct S(pub (crate::A), pub (A), crate::B);";
    Parsed p;
    parse(src, p);
    ASSERT_TRUE(p.ok) << src << ": " << p.err.message;
    const wl::Vec<FieldDef>& fs = p.item.body.fields.fields;
    EXPECT_EQ(range_text(p.ast, fs[0].vis), c.text) << src;
    if (c.ty != nullptr) {
      EXPECT_EQ(shape(p.ast, fs[0].ty), c.ty) << src;
    } else {
      // The parentheses show up as `TypeParen`, which proves that they went to the type and that
      // `pub` stopped right before them.
      EXPECT_EQ(shape(p.ast, fs[0].ty), "TypeParen(TypePath(Path(crate A)))");
      EXPECT_EQ(shape(p.ast, fs[1].ty), "TypeParen(TypePath(Path(A)))");
      EXPECT_TRUE(fs[2].vis.empty());
      EXPECT_EQ(shape(p.ast, fs[2].ty), "TypePath(Path(crate B))");
    }
  }
  // The same parser serves items and variants. `in` takes a whole path, here `self::m`, where the
  // other restrictions are a single word.
  Parsed item;
  parse("pub(in self::m) enum E { pub(crate) A }", item);
  ASSERT_TRUE(item.ok) << item.err.message;
  EXPECT_EQ(range_text(item.ast, item.item.vis), "pub (in self :: m)");
  EXPECT_EQ(range_text(item.ast, item.item.body.variants[0].vis),
            "pub (crate)");
}

// The where clause lives in the generics whatever its position; every
// separated list records its separators, the last one only when written.
TEST(ParseItem, GenericsWhereAndSeparators) {
  // One source has every kind of parameter and both kinds of predicate, with separators left out
  // or added on purpose, so that each recorded or missing separator can be checked by itself.
  Parsed p;
  parse(
      "struct S<'a: 'b + 'c, T: A + B + , const N: u8 = 1>(&'a T, u8,) "
      "where T: Copy, 'a: 'b;",
      p);
  ASSERT_TRUE(p.ok) << p.err.message;
  const Ast& ast = p.ast;
  const GenericsDef& g = p.item.generics;
  // This is set only when a tuple struct has its clause behind the field list. The printer needs
  // it to put the clause back in the right place, since the generics hold the clause in either
  // position.
  EXPECT_TRUE(p.item.body.where_after_fields);
  ASSERT_TRUE(g.has_where_clause);
  EXPECT_EQ(text(ast, g.where_clause.where_tok), "where");
  ASSERT_EQ(g.where_clause.predicates.size(), 2u);
  EXPECT_EQ(text(ast, g.where_clause.predicates[0].sep), ",");
  // `;` follows the last predicate directly. An unwritten separator stays `kNone`; the parser does
  // not supply one.
  EXPECT_EQ(g.where_clause.predicates[1].sep, kNone);
  EXPECT_EQ(shape(ast, g.where_clause.predicates[0].node),
            "PredType(TypePath(Path(T)) BoundTrait(Path(Copy)))");
  // The subject and its bounds are siblings, so the first lifetime is the one being bounded and
  // the rest are its bounds.
  EXPECT_EQ(shape(ast, g.where_clause.predicates[1].node),
            "PredLifetime('a 'b)");
  EXPECT_EQ(text(ast, p.item.body.semi), ";");

  ASSERT_EQ(g.params.size(), 3u);
  const GenericParamDef& lt = g.params[0];
  EXPECT_EQ(lt.kind, GenericParamKind::Lifetime);
  ASSERT_EQ(lt.bounds.size(), 2u);
  EXPECT_EQ(text(ast, lt.bounds[0].sep), "+");
  // The comma after `'c` ends the parameter and not the bound, so it is recorded one level up, in
  // `lt.sep`.
  EXPECT_EQ(lt.bounds[1].sep, kNone);
  EXPECT_EQ(text(ast, lt.sep), ",");
  const GenericParamDef& ty = g.params[1];
  EXPECT_EQ(ty.kind, GenericParamKind::Type);
  ASSERT_EQ(ty.bounds.size(), 2u);
  EXPECT_EQ(text(ast, ty.bounds[1].sep), "+");  // trailing `+`
  const GenericParamDef& c = g.params[2];
  EXPECT_EQ(c.kind, GenericParamKind::Const);
  EXPECT_EQ(text(ast, c.const_tok), "const");
  EXPECT_EQ(text(ast, c.ident), "N");
  EXPECT_EQ(shape(ast, c.ty), "TypePath(Path(u8))");
  EXPECT_EQ(text(ast, c.eq), "=");
  EXPECT_NE(c.default_value, kNone);
  EXPECT_EQ(c.sep, kNone);

  const wl::Vec<FieldDef>& fs = p.item.body.fields.fields;
  ASSERT_EQ(fs.size(), 2u);
  EXPECT_EQ(text(ast, fs[0].sep), ",");
  // The comma before the closing parenthesis is kept although no field follows it. For a
  // one-element list such a comma could not be rebuilt from the field count alone.
  EXPECT_EQ(text(ast, fs[1].sep), ",");

  Parsed e;
  parse("enum E { A, B(u8) = 2 }", e);
  ASSERT_TRUE(e.ok) << e.err.message;
  EXPECT_FALSE(e.item.generics.has_where_clause);
  // `parse_generics` returns at once when there is no `<`, so an unset `lt` is what tells a
  // missing parameter list from an empty `<>`.
  EXPECT_EQ(e.item.generics.lt, kNone);
  const wl::Vec<VariantDef>& vs = e.item.body.variants;
  EXPECT_EQ(text(e.ast, vs[0].sep), ",");
  EXPECT_EQ(vs[1].sep, kNone);
  EXPECT_EQ(text(e.ast, vs[1].eq), "=");
  EXPECT_NE(vs[1].discriminant, kNone);
  EXPECT_EQ(vs[0].fields.kind, FieldSetKind::Unit);

  Parsed empty;
  parse("struct S<T> where { t: T }", empty);
  ASSERT_TRUE(empty.ok) << empty.err.message;
  // The flag and not the number of predicates says that the clause exists: `where {` has the
  // keyword but no predicate, and the keyword still has to be printed.
  EXPECT_TRUE(empty.item.generics.has_where_clause);
  EXPECT_TRUE(empty.item.generics.where_clause.predicates.empty());
  // The clause stands before the braces here. With a braced body the flag stays false, as it does
  // for an enum or a union.
  EXPECT_FALSE(empty.item.body.where_after_fields);
}

TEST(ParseItem, Attributes) {
  Parsed p;
  // The attribute loop before an item takes `#![b]` as well and merely flags it as inner. `#[fn]`
  // parses because the segments of an attribute's path may be keywords, unlike the option names
  // inside a helper attribute.
  parse("#[a] #![b] #[c::d(1, 2)] #[e = \"x\"] #[fn] struct S;", p);
  ASSERT_TRUE(p.ok) << p.err.message;
  const Ast& ast = p.ast;
  const AttributeList& as = p.item.attrs;
  ASSERT_EQ(as.size(), 5u);
  EXPECT_EQ(shape(ast, as[0]), "Attribute(MetaWord(Path(a)))");
  EXPECT_EQ(shape(ast, as[1]), "Attribute:I(MetaWord(Path(b)))");
  EXPECT_EQ(shape(ast, as[2]), "Attribute(MetaList(Path(c d)))");
  EXPECT_EQ(shape(ast, as[3]), "Attribute(MetaNameValue(Path(e) Expr))");
  EXPECT_EQ(shape(ast, as[4]), "Attribute(MetaWord(Path(fn)))");
  NodeIndex list = attr_meta(ast, as[2]);
  EXPECT_EQ(ast.buf[ast[list].aux_token()].kind, TokenKind::Group);
  // The list node ends where its group ends, so the range from the aux token covers the delimiters
  // and all arguments. The arguments `1, 2` are still plain tokens and have no nodes.
  EXPECT_EQ(range_text(ast, TokenRange{ast[list].aux_token(), ast[list].end}),
            "(1 , 2)");
  // The path is the first child of a name-value node and the value is the last, so `last_child` is
  // the expression `"x"`.
  EXPECT_NE(string_literal_of(ast, ast[attr_meta(ast, as[3])].last_child),
            kNone);
}

// A path is the word only if it is one plain segment with exactly that spelling. A leading `::`, a
// second segment, an `r#` prefix or a different case makes it something else, while arguments or a
// value after the path do not matter, since only the path is looked at.
TEST(ParseItem, IsWord) {
  struct Case {
    const char* attr;
    bool word;
  } cases[] = {
      {"#[skip]", true},     {"#[::skip]", false}, {"#[a::skip]", false},
      {"#[r#skip]", false},  {"#[Skip]", false},   {"#[skip(x)]", true},
      {"#[skip = 1]", true},
  };
  for (const Case& c : cases) {
    Parsed p;
    parse(std::string(c.attr) + " struct S;", p);
    ASSERT_TRUE(p.ok) << c.attr << ": " << p.err.message;
    NodeIndex path = meta_path(p.ast, attr_meta(p.ast, p.item.attrs[0]));
    EXPECT_EQ(is_word(p.ast, path, "skip"), c.word) << c.attr;
  }
  Parsed t;
  // The child of a type path is its path node. Its single segment is spelled `skip` but carries
  // generic arguments, and that is enough for it not to be the plain word.
  parse("struct S { f: skip<T> }", t);
  ASSERT_TRUE(t.ok) << t.err.message;
  NodeIndex ty = t.item.body.fields.fields[0].ty;
  EXPECT_FALSE(is_word(t.ast, t.ast[ty].child, "skip"));
}

// ---- Errors -----------------------------------------------------------------

TEST(ParseItem, Errors) {
  // The messages are compared in full, so changing the wording in the parser means changing rows
  // here. Some rows are about where a construct stops: `u8 == 1` is no default value because `==`
  // is not a lone `=`, so the field ends after `u8` and a comma is due. `struct S` with nothing
  // after it falls through to the `;` that a unit struct needs.
  struct Case {
    const char* src;
    const char* message;
  } cases[] = {
      {"struct S { a: u8 } x", "unexpected token"},
      {"struct S; struct T;", "unexpected token"},
      {"struct S(u8) where T: Copy; x", "unexpected token"},
      {"struct S { a: u8 x }", "expected `,`"},
      {"struct S { a u8 }", "expected `:`"},
      {"struct S where T {}", "expected `:`"},
      {"struct S<T> where T: Copy [T];", "expected `;`"},
      {"struct fn;", "expected identifier, found keyword `fn`"},
      {"struct S { f: Vec<u8 }", "expected `>`"},
      {"struct S { f: }", "unexpected end of input, expected type"},
      {"struct S { f: u8 = }",
       "unexpected end of input, expected an expression"},
      {"struct S { f: u8 = 1 2 }", "expected `,`"},
      {"struct S { f: u8 == 1 }", "expected `,`"},
      {"struct S { f: *u8 }", "expected `mut` or `const`"},
      {"enum E { A B }", "expected `,`"},
      {"enum E;", "expected curly braces"},
      {"union U(u8);", "expected curly braces"},
      {"fn f() {}", "expected `struct`, `enum` or `union`"},
      {"struct S", "expected `;`"},
      {"#[a b] struct S;", "unexpected token"},
      {"#[] struct S;", "unexpected end of input, expected identifier"},
      {"struct S<T: Tr<>>>;", "expected `;`"},
      {"struct S(unsafe extern \"C\" u8);", "expected `fn`"},
      {"struct S(unsafe extern \"C\");", "expected `fn`"},
      // A lifetime fragment's group holds the lifetime alone.
      {"struct S<__open 'a x __close>;", "expected identifier"},
      {"struct S(&__open 'a u8 __close);", "unexpected token"},
  };
  for (const Case& c : cases) {
    Parsed p;
    // The marked form is used for all rows because the last two need invisible groups, and it
    // makes no difference to the others.
    parse_marked(c.src, p);
    EXPECT_FALSE(p.ok) << c.src;
    EXPECT_EQ(p.err.message, c.message) << c.src;
  }
}

TEST(ParseItem, ErrorPointsAtTheToken) {
  // The lexer fills this with one source position per token, so a token index from an error can be
  // looked up directly. `parse` lexes without it, which is why this test calls the lexer itself.
  wl::Vec<SourcePos> positions;
  LexOptions opts;
  opts.positions = &positions;
  Ast ast;
  LexResult lexed = lex("struct S { a: u8 } x", ast.buf, opts);
  ASSERT_TRUE(lexed.ok);
  ItemInput item;
  SpannedError err;
  ASSERT_FALSE(parse_item_input(ast, lexed.range, item, err));
  // This has to be an ASSERT: going on with an index past the end would read outside the vector on
  // the next line.
  ASSERT_LT(err.start.value, positions.size());
  // Columns count from 0. In `struct S { a: u8 } x` the closing brace is at 17 and the stray `x`
  // at 19, so the error points at the extra token and not at the end of the item.
  EXPECT_EQ(positions[err.start.value].column, 19u);
}

// Nesting past the limit is a clean error in every recursive form.
TEST(ParseItem, DeepNestingFails) {
  auto repeat = [](const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // The count only has to be far beyond the limit; the exact boundary is tested separately below.
  // Each row recurses through a different construct, so a form that did not count its depth would
  // show up as a wrong message or a stack overflow.
  const int n = 5000;
  std::string cases[] = {
      "struct S { f: " + repeat("&", n) + "u8 }",
      "struct S { f: " + repeat("*const ", n) + "u8 }",
      "struct S { f: " + repeat("Vec<", n) + "u8" + repeat(">", n) + " }",
      "struct S { f: " + repeat("(", n) + "u8" + repeat(")", n) + " }",
      "struct S { f: " + repeat("[", n) + "u8" + repeat("]", n) + " }",
      "struct S { f: " + repeat("<", n) + "T" + repeat(">::A", n) + " }",
      "struct S { f: " + repeat("fn() -> ", n) + "u8 }",
      "struct S<T: " + repeat("Fn(", n) + repeat(")", n) + ">;",
      "struct S { f: " + repeat("dyn Tr<", n) + repeat(">", n) + " }",
      "struct S { f: " + repeat("Tr<A = ", n) + "u8" + repeat(">", n) + " }",
  };
  for (const std::string& src : cases) {
    Parsed p;
    parse(src, p);
    // The sources run to thousands of characters, so a failure shows just the first 40, enough to
    // recognise the repeated form.
    EXPECT_FALSE(p.ok) << src.substr(0, 40);
    EXPECT_EQ(p.err.message, "nesting is too deep") << src.substr(0, 40);
  }
  // Well below the limit, nesting is fine.
  Parsed ok;
  parse("struct S { f: " + repeat("Vec<", 40) + "u8" + repeat(">", 40) + " }",
        ok);
  EXPECT_TRUE(ok.ok) << ok.err.message;
}

// One level of nesting costs one unit of depth whatever the form, so the
// deepest input taken is `kMaxDepth` levels (the sanitizer build checks that
// it fits the stack); one level more fails cleanly.
TEST(ParseItem, NestingUpToTheLimit) {
  // A row describes a nested source in five pieces, of which only `open` and `close` are repeated.
  // Forms like `&'a mut ` have an empty `close` because nothing has to be closed.
  struct Case {
    const char* before;  // before + open * n + leaf + close * n + after
    const char* open;
    const char* leaf;
    const char* close;
    const char* after;
    // This counts repeats of `open`, which is not always the same as units of depth. `Box<dyn Tr<`
    // nests two types per repeat, so with a limit of 100 it would parse 50 times and fail at 51.
    // Rows with `- 1` or `- 2` leave room for the levels that the surrounding or innermost parts
    // use up.
    int levels;  // the most that parse
  } cases[] = {
      {"struct S { f: ", "Vec<", "u8", ">", " }", kMaxDepth},
      {"struct S { f: ", "Box<dyn Tr<", "u8", ">>", " }", kMaxDepth / 2},
      {"struct S { f: ", "Tr<A = ", "u8", ">", " }", kMaxDepth},
      {"struct S<T: ", "Fn(", "", ")", ">(T);", kMaxDepth},
      {"struct S { f: ", "&'a mut ", "u8", "", " }", kMaxDepth},
      {"struct S { f: ", "*const ", "u8", "", " }", kMaxDepth},
      {"struct S { f: ", "unsafe<'a> ", "u8", "", " }", kMaxDepth},
      {"struct S { f: ", "&pin mut ", "u8", "", " }", kMaxDepth},
      {"struct S { f: ", "(", "u8", ",)", " }", kMaxDepth},
      {"struct S { f: ", "(", "u8", ")", " }", kMaxDepth},
      // The innermost length is an expression one level further in.
      {"struct S { f: ", "[", "u8", "; 1]", " }", kMaxDepth - 1},
      {"struct S { f: ", "<", "T", ">::A", " }", kMaxDepth},
      {"struct S { f: ", "fn(u8) -> ", "u8", "", " }", kMaxDepth},
      {"struct S { f: ", "__open ", "u8", " __close", " }", kMaxDepth},
      // The array and its length's expression come first.
      {"struct S { f: [u8; ", "(", "1", ")", "] }", kMaxDepth - 2},
  };
  for (const Case& c : cases) {
    Parsed deepest;
    // Every row is parsed twice, at its limit and one level past it. Passing both pins the cost of
    // the form exactly: a form that cost too much would fail here, and one that cost too little
    // would get through the second parse.
    parse_marked(nested_source(c, c.levels), deepest);
    EXPECT_TRUE(deepest.ok)
        << c.before << c.open << ": " << deepest.err.message;
    Parsed over;
    parse_marked(nested_source(c, c.levels + 1), over);
    EXPECT_FALSE(over.ok) << c.before << c.open;
    EXPECT_EQ(over.err.message, "nesting is too deep") << c.before << c.open;
  }
}

// ---- Entry points -----------------------------------------------------------

TEST(ParseWherePredicate, Forms) {
  // A predicate parsed through its own entry point has to use up the entire input. That is why `T:
  // Copy,` fails on a comma that a where clause would accept as a separator, while a trailing `+`
  // is fine because it belongs to the bounds and sets the `T` flag.
  struct Case {
    const char* src;
    const char* shape;  // or the message when it fails
  } cases[] = {
      {"T: Copy", "PredType(TypePath(Path(T)) BoundTrait(Path(Copy)))"},
      {"'a: 'b + 'c", "PredLifetime('a 'b 'c)"},
      {"'a:", "PredLifetime('a)"},
      {"for<'a> F: Fn(&'a u8)",
       "PredType(BoundLifetimes(LifetimeParam('a)) TypePath(Path(F)) "
       "BoundTrait(Path(Fn(ParenArgs(TypeReference('a "
       "TypePath(Path(u8))))))))"},
      {"T::Item: 'a + ",
       "PredType:T(TypePath(Path(T Item)) BoundLifetime('a))"},
      {"Vec<T>: Tr",
       "PredType(TypePath(Path(Vec(AngleArgs(ArgType(TypePath("
       "Path(T))))))) BoundTrait(Path(Tr)))"},
      {"T: [const] Tr + !Send",
       "PredType(TypePath(Path(T)) BoundTrait(Path(Tr)) "
       "BoundTrait(Path(Send)))"},
      {"T: [mut] Tr", "unexpected token"},
      {"T: [const, ] Tr", "unexpected token"},
      {"T", "expected `:`"},
      {"T Copy", "expected `:`"},
      {"'a 'b", "expected `:`"},
      {"T: Copy,", "unexpected token"},
      {"", "unexpected end of input, expected type"},
  };
  for (const Case& c : cases) {
    Ast ast;
    LexResult lexed = lex(c.src, ast.buf, LexOptions());
    ASSERT_TRUE(lexed.ok);
    NodeIndex pred = kNone;
    SpannedError err;
    bool ok = parse_where_predicate(ast, lexed.range, kCallSite, pred, err);
    // One column serves both outcomes. A row that expects a message but parses, or the reverse,
    // fails with the shape or the message it got instead.
    EXPECT_EQ(ok ? shape(ast, pred) : err.message, c.shape) << c.src;
  }
}

// The option list of a helper attribute: exact messages.
TEST(ParseMetaList, OptionsAndMessages) {
  // The outer delimiter may be any of the three. The message for a bad name depends on what came
  // before it: in `::fn` no segment has been read, so the keyword is named, while in `a::fn` there
  // is already `a` and the complaint is about the segment after `::`. When the list ends at that
  // point, the message says so first.
  struct Case {
    const char* list;
    const char* result;  // shapes joined by `|`, or the message
  } cases[] = {
      {"()", ""},
      {"(drop,)", "MetaWord(Path(drop))"},
      {"[drop]", "MetaWord(Path(drop))"},
      {"{drop, skip}", "MetaWord(Path(drop))|MetaWord(Path(skip))"},
      {"(bound = \"T: A\", drop(x), ::skip, a::b)",
       "MetaNameValue(Path(bound) Expr)|MetaList(Path(drop))|"
       "MetaWord(Path:L(skip))|MetaWord(Path(a b))"},
      {"(r#drop)", "MetaWord(Path(r#drop))"},
      {"(drop skip)", "expected `,`"},
      {"(\"x\")", "expected identifier"},
      {"(5)", "expected identifier"},
      {"(drop,,)", "expected identifier"},
      {"(,)", "expected identifier"},
      {"(= 1)", "expected identifier"},
      {"(_)", "expected identifier"},
      {"(fn)", "expected identifier, found keyword `fn`"},
      {"(drop, struct)", "expected identifier, found keyword `struct`"},
      {"(self)", "expected identifier, found keyword `self`"},
      {"(async)", "expected identifier, found keyword `async`"},
      {"(::fn)", "expected identifier, found keyword `fn`"},
      {"(a::)", "unexpected end of input, expected path segment after `::`"},
      {"(a::, b)", "expected path segment after `::`"},
      {"(a::fn)", "expected path segment after `::`"},
      {"(::)", "unexpected end of input, expected identifier"},
      {"(bound =)", "unexpected end of input, expected an expression"},
      {"(bound = , drop)", "expected an expression"},
      {"(bound == 1)", "expected `,`"},
      {"(bound => 1)", "expected `,`"},
      {"(a<T>)", "expected `,`"},
  };
  for (const Case& c : cases) {
    Parsed p;
    std::string src = std::string("#[wipelet") + c.list + "] struct S;";
    parse(src, p);
    // This holds even for rows with a broken list. The item parser stores an attribute's delimited
    // group without looking inside, so `(drop skip)` is accepted here and refused only by
    // `parse_meta_list`.
    ASSERT_TRUE(p.ok) << src << ": " << p.err.message;
    NodeIndex meta = attr_meta(p.ast, p.item.attrs[0]);
    ASSERT_EQ(p.ast[meta].kind, NodeKind::MetaList) << src;
    wl::Vec<MetaEntry> entries;
    SpannedError err;
    std::string got;
    // An empty list succeeds without entries and leaves `got` empty, which is what the `()` row
    // expects. On failure the message alone is compared, and entries read before the error are
    // ignored.
    if (parse_meta_list(p.ast, p.ast[meta].aux_token(), entries, err)) {
      for (const MetaEntry& e : entries)
        got += (got.empty() ? "" : "|") + shape(p.ast, e.meta);
    } else {
      got = err.message;
    }
    EXPECT_EQ(got, c.result) << src;
  }
}

}  // namespace
}  // namespace wl
