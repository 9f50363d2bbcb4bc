// Options, bound strings and bound inference of the `Wipelet` derive, as
// tables: a definition (or a bound string) and what the pass makes of it.
#include <gtest/gtest.h>

#include "attrs/bounds.h"
#include "attrs/inference.h"
#include "attrs/options.h"
#include "base/abort.h"
#include "base/text_test_util.h"
#include "model/emit/print.h"
#include "model/emit/render_text.h"
#include "model/lex/lexer.h"
#include "model/lex/marked_test_util.h"
#include "model/parse/parser.h"

namespace wl {
namespace {

struct Parsed {
  Ast ast;
  ItemInput item;
};

// Each run `__open ... __close` becomes an invisible group, as a macro's
// fragment arrives.
void parse_source(const std::string& src, Parsed& p) {
  wl::Vec<SourcePos> positions;
  LexOptions opts;
  opts.positions = &positions;
  ASSERT_TRUE(lex_marked(src, p.ast.buf, p.ast.input, opts)) << src;
  SpannedError err;
  ASSERT_TRUE(parse_item_input(p.ast, p.ast.input, p.item, err))
      << src << ": " << err.message;
}

// What the options pass makes of a definition: "drop", "bound: PREDICATES"
// and "inferred: NAMES", or "abort: MESSAGE".
std::string read_options(const std::string& src) {
  Parsed p;
  parse_source(src, p);
  try {
    WipeletAttrs attrs = WipeletAttrs::parse(p.ast, p.item);
    std::string s;
    if (attrs.drop_flag) s += "drop; ";
    if (attrs.has_bound_override) {
      TokenStream out;
      for (const WherePredicate& w : attrs.bound_override.predicates) {
        print_node(p.ast, w.node, out);
        if (w.sep != kNone) out.token_tree(p.ast.buf, w.sep);
      }
      s += "bound: " + render_stream(out, p.ast.buf) + "; ";
    }
    s += "inferred:";
    for (TokenIndex t : attrs.inferred_params)
      s += " " + std::string(p.ast.buf.text_of(t));
    return s;
  } catch (const Abort& a) {
    return "abort: " + a.message;
  }
}

struct Case {
  const char* src;
  const char* expected;
};

// ---- Inference ------------------------------------------------------------

TEST(BoundInference, FieldTypes) {
  const Case cases[] = {
      {"T", "T"},
      {"&'a T", "T"},
      {"&'a mut T", "T"},
      {"*const T", "T"},
      {"*mut T", "T"},
      {"[T]", "T"},
      {"[T; 4]", "T"},
      {"(T,)", "T"},
      {"(T)", "T"},
      {"(U, T)", "U T"},
      {"fn(T) -> U", "T U"},
      {"for<'b> fn(&'b T)", "T"},
      {"unsafe extern \"C\" fn(x: T, ...) -> U", "T U"},
      {"Vec<T>", ""},
      {"Option<T>", ""},
      {"Box<T>", ""},
      {"core::marker::PhantomData<T>", ""},
      {"[Vec<T>; 2]", ""},
      {"<T as Deref>::Target", "T"},
      {"<T>::Target", "T"},
      {"<Vec<U> as Tr>::A", ""},
      {"T::Output", ""},
      {"::T", "T"},
      {"T<u8>", "T"},
      {"[u8; N]", ""},
      {"&'a u8", ""},
      {"Box<dyn Fn(T)>", ""},
      {"m!(T)", ""},
      {"T!(U)", "T"},
      {"dyn T + 'a", "T"},
      {"impl U + T", "U T"},
      {"dyn for<'b> T + Send", "T"},
      {"fn() -> !", ""},
      {"_", ""},
      // Inside an array length every expression form is walked.
      {"[u8; { let x: T = 0; 1 }]", "T"},
      {"[u8; U::N + size_of::<T>()]", ""},
      {"[u8; x.f::<T>()]", "T"},
      {"[u8; 0 as T]", "T"},
      {"[u8; (|a: T| -> U { a })(0)]", "T U"},
      {"[u8; match 0 { T { .. } => 1, _ => 0 }]", "T"},
      {"[u8; S { a: T } .a]", "T"},
      {"[u8; { #[attr = T] 1 }]", "T"},
      {"[u8; { #[attr(U)] 1 }]", ""},
      {"[u8; m!(T)]", ""},
      {"[u8; <U>::N]", "U"},
      {"[u8; <U as Tr>::N]", "U"},
  };
  for (const Case& c : cases) {
    std::string src =
        std::string("struct S<'a, T, U, const N: usize>(") + c.src + ");";
    std::string expected =
        std::string("inferred:") + (*c.expected ? " " : "") + c.expected;
    EXPECT_EQ(read_options(src), expected) << c.src;
  }
}

TEST(BoundInference, OrderSkipsAndVariants) {
  const Case cases[] = {
      // Each parameter once, in order of first use.
      {"struct S<T, U> { a: T, b: T, c: &'static T, d: U }", "inferred: T U"},
      {"struct S<T, U> { a: U, b: T }", "inferred: U T"},
      // A skipped field is not walked; a field of a skipped variant is.
      {"struct S<T, U> { #[wipelet(skip)] a: T, b: U }", "inferred: U"},
      {"enum E<T, U> { #[wipelet(skip)] A(T, #[wipelet(skip)] U), B }",
       "inferred: T"},
      // `skip = true` and `skip(x)` are not the skip option.
      {"struct S<T> { #[wipelet(skip = true)] a: T }", "inferred: T"},
      // Lifetimes and const parameters never count.
      {"struct S<'T, const T: usize> { a: [u8; T] }", "inferred:"},
      {"struct S { a: u8 }", "inferred:"},
      // An explicit bound leaves the collection as it is.
      {"#[wipelet(bound = \"\")] struct S<T> { a: T }", "bound: ; inferred: T"},
      // Raw and plain identifiers are different names.
      {"struct S<r#T> { a: T, b: r#T }", "inferred: r#T"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_options(c.src), c.expected) << c.src;
}

// The bound string is lexed into the buffer before the fields are walked,
// which may move the buffer's text: the parameter names looked up must not
// point into the old text. Bound strings without spaces add as much text as
// they take, so some length of them makes the move happen.
TEST(BoundInference, NamesSurviveBufferGrowth) {
  std::string bound = "U:A";
  for (int i = 0; i < 40; ++i) {
    bound += "+A";
    std::string src =
        "#[wipelet(bound = \"" + bound + "\")] struct S<Tp, U> { a: U, b: Tp }";
    std::string got = read_options(src);
    EXPECT_EQ(got.substr(got.find("inferred:")), "inferred: U Tp") << src;
  }
}

// The declaration's identifier, not the use, is what the predicate names.
TEST(BoundInference, PredicateCarriesDeclarationSpan) {
  Parsed p;
  parse_source("struct S<T> { a: T }", p);
  BoundAccumulator acc(p.ast, p.item.generics);
  acc.traverse_type(p.item.body.fields.fields[0].ty);
  ASSERT_EQ(acc.inferred_params.size(), 1u);
  EXPECT_EQ(acc.inferred_params[0], p.item.generics.params[0].ident);
  NodeIndex pred = predicate_for_param(p.ast, acc.inferred_params[0]);
  TokenStream out;
  print_node(p.ast, pred, out);
  EXPECT_EQ(render_stream(out, p.ast.buf), "T : Wipelet");
  ASSERT_EQ(out.toks.size(), 3u);
  EXPECT_EQ(out.toks[0].op, OutOp::Copy);
  EXPECT_EQ(out.toks[0].text_off, p.item.generics.params[0].ident.value);
  EXPECT_EQ(out.toks[1].span, kCallSite);
  EXPECT_EQ(out.toks[1].spacing, Spacing::Alone);
  EXPECT_EQ(out.toks[2].span, kCallSite);
}

// Many parameters, used in another order than declared, some twice, one
// declared twice (the first declaration is the one named).
TEST(BoundInference, ManyParameters) {
  std::string params, fields, expected = "inferred:";
  for (int i = 0; i < 300; ++i) params += "P" + std::to_string(i) + ", ";
  params += "P7";
  for (int i = 299; i >= 0; i -= 3) {
    fields += "P" + std::to_string(i) + ", P" + std::to_string(i) + ", ";
    expected += " P" + std::to_string(i);
  }
  EXPECT_EQ(read_options("struct S<" + params + ">(" + fields + "P7);"),
            expected + " P7");
}

// A chain of operators makes a node tree as deep as the chain is long; the
// walk must not recurse over it.
TEST(BoundInference, DeepExpressionTree) {
  std::string len = "0";
  for (int i = 0; i < 200000; ++i) len += " + 0";
  EXPECT_EQ(read_options("struct S<T>([u8; " + len + " + T]);"), "inferred: T");
}

// ---- Bound strings ----------------------------------------------------------

TEST(BoundString, Conversion) {
  const Case cases[] = {
      {R"("")", "bound: ; inferred:"},
      {R"("  ")", "bound: ; inferred:"},
      {R"("T: MyTrait,")", "bound: T : MyTrait ,; inferred:"},
      {R"("T: A, U: B + C")", "bound: T : A , U : B + C; inferred:"},
      {R"("'a: 'b")", "bound: 'a : 'b; inferred:"},
      {R"("for<'x> &'x T: A<(u8,)>")",
       "bound: for < 'x > & 'x T : A < (u8 ,) >; inferred:"},
      {R"("T: \u{41}")", "bound: T : A; inferred:"},
      {R"(r#"T: A<"x">"#)", "bound: T : A < \"x\" >; inferred:"},
      {R"(""suffix)", "bound: ; inferred:"},
      {R"("T: A U: B")",
       "abort: error parsing bounds: \"T: A U: B\" (expected `,`)"},
      {R"("T")", "abort: error parsing bounds: \"T\" (expected `:`)"},
      {R"("T: Fn(")",
       "abort: error parsing bounds: \"T: Fn(\" (cannot parse string into "
       "token stream)"},
      {R"("T: A"x)",
       "abort: error parsing bounds: \"T: A\"x (unexpected suffix `x` on "
       "string literal)"},
      {R"("T: A U"x)",
       "abort: error parsing bounds: \"T: A U\"x (expected `,`)"},
      {R"(", T: A")",
       "abort: error parsing bounds: \", T: A\" (expected type)"},
      {R"("T: A,,")",
       "abort: error parsing bounds: \"T: A,,\" (expected type)"},
      {R"("T: A\n")", "bound: T : A; inferred:"},
  };
  for (const Case& c : cases) {
    std::string src =
        std::string("#[wipelet(bound = ") + c.src + ")] struct S(u8);";
    EXPECT_EQ(read_options(src), c.expected) << c.src;
  }
}

// Every token of a bound string, groups and their contents included, has
// the literal's span.
TEST(BoundString, TokensCarryTheLiteralSpan) {
  Parsed p;
  parse_source("#[wipelet(bound = \"T: A<(B, [C])>\")] struct S;", p);
  WipeletAttrs attrs = WipeletAttrs::parse(p.ast, p.item);
  ASSERT_EQ(attrs.bound_override.predicates.size(), 1u);
  TokenIndex literal = kNone;
  for (TokenIndex i{0}; i < p.ast.input.end; ++i)
    if (p.ast.buf[i].kind == TokenKind::Literal) literal = i;
  ASSERT_NE(literal, kNone);
  TokenStream out;
  print_node(p.ast, attrs.bound_override.predicates[0].node, out);
  EXPECT_EQ(out.toks.size(), 10u);
  for (const OutToken& t : out.toks) {
    EXPECT_NE(t.op, OutOp::Copy);
    EXPECT_EQ(t.span, p.ast.buf[literal].span);
  }
}

// The parser's message inside "error parsing bounds: {} ({})" and "error
// parsing attribute: {} ({})", at the end of the input and in the middle.
// "unexpected end of input, " stands only in front of a look-ahead error
// raised at the end (an identifier, type, expression or path segment due);
// a missing punctuation mark is "expected `x`" wherever it is missed.
TEST(Messages, AtTheEndAndInTheMiddle) {
  struct Row {
    bool bound;  // a bound string's contents, or an attribute's list
    const char* input;
    const char* message;
  } rows[] = {
      // Missing punctuation.
      {true, "T: A U: B", "expected `,`"},
      {true, "T", "expected `:`"},
      {true, "T U", "expected `:`"},
      {true, "T: A, U", "expected `:`"},
      {true, "'a", "expected `:`"},
      {true, "'a 'b", "expected `:`"},
      {true, "T: A<B", "expected `>`"},
      {true, "T: A<B C>", "expected `>`"},
      {false, "drop skip", "expected `,`"},
      {false, "bound = \"x\" drop", "expected `,`"},
      // Look-ahead errors.
      {true, "for<'a>", "unexpected end of input, expected type"},
      {true, "T: A, for<'a>", "unexpected end of input, expected type"},
      {true, ", T: A", "expected type"},
      {true, "T: A,,", "expected type"},
      {true, "[T; ]: Copy", "unexpected end of input, expected an expression"},
      {true, "[T; +]: Copy", "expected an expression"},
      {true, "T: ?", "unexpected end of input, expected identifier"},
      {false, "\"x\"", "expected identifier"},
      {false, ", drop", "expected identifier"},
      {false, "drop, , skip", "expected identifier"},
      {false, "= x", "expected identifier"},
      {false, "::", "unexpected end of input, expected identifier"},
      {false, "fn", "expected identifier, found keyword `fn`"},
      {false, "drop, self", "expected identifier, found keyword `self`"},
      {false,
       "skip::", "unexpected end of input, expected path segment after `::`"},
      {false, "skip::, drop", "expected path segment after `::`"},
      {false, "bound =", "unexpected end of input, expected an expression"},
      {false, "bound = , drop", "expected an expression"},
      // The bound string's own messages.
      {true, "T: Fn(", "cannot parse string into token stream"},
  };
  for (const Row& r : rows) {
    std::string src =
        r.bound
            ? std::string("#[wipelet(bound = \"") + r.input + "\")] struct S;"
            : std::string("#[wipelet(") + r.input + ")] struct S;";
    std::string got = read_options(src);
    std::string prefix = r.bound ? "abort: error parsing bounds: "
                                 : "abort: error parsing attribute: ";
    EXPECT_EQ(got.compare(0, prefix.size(), prefix), 0)
        << r.input << ": " << got;
    size_t open = got.rfind(" (");
    ASSERT_NE(open, std::string::npos) << got;
    EXPECT_EQ(got.substr(open + 2, got.size() - open - 3), r.message)
        << r.input << ": " << got;
  }
}

// ---- Options ----------------------------------------------------------------

const char kDropOnStructField[] =
    "abort: The #[wipelet(drop)] attribute is not allowed on struct fields. "
    "Use it on the containing struct instead.";
const char kDropOnEnumField[] =
    "abort: The #[wipelet(drop)] attribute is not allowed on enum fields. Use "
    "it on the containing enum instead.";
const char kDropOnVariant[] =
    "abort: The #[wipelet(drop)] attribute is not allowed on enum variants. "
    "Use it on the containing enum instead.";
const char kBoundOnStructField[] =
    "abort: The #[wipelet(bound)] attribute is not allowed on struct fields. "
    "Use it on the containing struct instead.";
const char kBoundOnEnumField[] =
    "abort: The #[wipelet(bound)] attribute is not allowed on enum fields. "
    "Use it on the containing enum instead.";
const char kBoundOnVariant[] =
    "abort: The #[wipelet(bound)] attribute is not allowed on enum variants. "
    "Use it on the containing enum instead.";
const char kBoundForm[] =
    "abort: The #[wipelet(bound)] attribute expects a name-value syntax with a "
    "string literal value.E.g. #[wipelet(bound = \"T: MyTrait\")].";
const char kSkipOnItem[] =
    "abort: The #[wipelet(skip)] attribute is not allowed on a `struct` or "
    "`enum`. Use it on a field or variant instead.";
const char kDupDrop[] = "abort: duplicate #[wipelet] drop flags";
const char kDupBound[] = "abort: duplicate #[wipelet] bound flags";

TEST(Options, ReadingAndMessages) {
  const Case cases[] = {
      {"struct S<T>(T);", "inferred: T"},
      // Passed over without a word.
      {"#[wipelet] #[wipelet = \"x\"] #[other(drop)] #[a::wipelet(kind)] "
       "struct S;",
       "inferred:"},
      {"#[wipelet()] struct S;", "inferred:"},
      {"#[wipelet(drop,)] struct S;", "drop; inferred:"},
      {"#[wipelet[drop]] struct S;", "drop; inferred:"},
      {"#[wipelet{drop}] struct S;", "drop; inferred:"},
      {"#[wipelet(drop = \"x\")] struct S;", "drop; inferred:"},
      {"#[wipelet(drop(x))] struct S;", "drop; inferred:"},
      {"#[wipelet(drop, bound = \"T: MyTrait\")] struct S<T>(T);",
       "drop; bound: T : MyTrait; inferred: T"},
      {"#[wipelet(drop)] #[wipelet(bound = \"T: MyTrait\")] struct S<T>(T);",
       "drop; bound: T : MyTrait; inferred: T"},
      {"#[wipelet(bound = r\"T: MyTrait\")] struct S;",
       "bound: T : MyTrait; inferred:"},
      // A macro's `$b:literal` or `$b:expr`, handed on once or twice.
      {"#[wipelet(bound = __open \"T: MyTrait\" __close)] struct S;",
       "bound: T : MyTrait; inferred:"},
      {"#[wipelet(bound = __open __open \"T\" __close __close)] struct S;",
       "abort: error parsing bounds: \"T\" (expected `:`)"},
      // Duplicates.
      {"#[wipelet(drop, drop)] struct S;", kDupDrop},
      {"#[wipelet(drop)] #[wipelet(drop)] struct S;", kDupDrop},
      {"#[wipelet(bound = \"\", bound = \"\")] struct S;", kDupBound},
      // Placement.
      {"struct S { #[wipelet(drop)] a: u8 }", kDropOnStructField},
      {"struct S(#[wipelet(drop)] u8);", kDropOnStructField},
      {"enum E { A(#[wipelet(drop)] u8) }", kDropOnEnumField},
      {"enum E { #[wipelet(drop)] A }", kDropOnVariant},
      {"struct S { #[wipelet(bound = \"\")] a: u8 }", kBoundOnStructField},
      {"enum E { A { #[wipelet(bound = \"\")] a: u8 } }", kBoundOnEnumField},
      {"enum E { #[wipelet(bound = \"\")] A }", kBoundOnVariant},
      // The duplicate test comes before the placement tests.
      {"#[wipelet(drop)] struct S { #[wipelet(drop)] a: u8 }", kDupDrop},
      {"#[wipelet(drop)] enum E { #[wipelet(drop)] A }", kDupDrop},
      {"#[wipelet(drop)] enum E { A(#[wipelet(drop)] u8) }", kDupDrop},
      {"#[wipelet(bound = \"\")] enum E { #[wipelet(bound = 5)] A }",
       kDupBound},
      // The bound's form.
      {"#[wipelet(bound)] struct S;", kBoundForm},
      {"#[wipelet(bound(\"T: MyTrait\"))] struct S;", kBoundForm},
      {"#[wipelet(bound = 5)] struct S;", kBoundForm},
      {"#[wipelet(bound = b\"T: MyTrait\")] struct S;", kBoundForm},
      {"#[wipelet(bound = (\"T: MyTrait\"))] struct S;", kBoundForm},
      {"#[wipelet(bound = c\"T: MyTrait\")] struct S;", kBoundForm},
      {"#[wipelet(bound = __open (\"T: MyTrait\") __close)] struct S;",
       kBoundForm},
      {"#[wipelet(bound = __open 5 __close)] struct S;", kBoundForm},
      // Skip is for fields and variants.
      {"#[wipelet(skip)] struct S;", kSkipOnItem},
      {"#[wipelet(skip)] enum E {}", kSkipOnItem},
      {"#[wipelet(skip)] union U { a: u8 }", kSkipOnItem},
      {"enum E { #[wipelet(skip)] A, B(#[wipelet(skip)] u8) }", "inferred:"},
      // Unknown names, options after a good one.
      {"#[wipelet(Drop)] struct S;",
       "abort: unknown #[wipelet] attribute type: Path { leading_colon: false, "
       "segments: [PathSegment { ident: Drop, arguments: None }] }"},
      {"#[wipelet(r#drop)] struct S;",
       "abort: unknown #[wipelet] attribute type: Path { leading_colon: false, "
       "segments: [PathSegment { ident: r#drop, arguments: None }] }"},
      {"#[wipelet(drop, kind)] struct S;",
       "abort: unknown #[wipelet] attribute type: Path { leading_colon: false, "
       "segments: [PathSegment { ident: kind, arguments: None }] }"},
      {"#[wipelet(a::drop)] struct S;",
       "abort: unknown #[wipelet] attribute type: Path { leading_colon: false, "
       "segments: [PathSegment { ident: a, arguments: None }, PathSegment { "
       "ident: drop, arguments: None }] }"},
      // Arguments that do not parse.
      {"#[wipelet(drop skip)] struct S;",
       "abort: error parsing attribute: Attribute { style: Outer, meta: "
       "MetaList { path: Path { leading_colon: false, segments: [PathSegment { "
       "ident: wipelet, arguments: None }] }, delimiter: Parenthesis, tokens: "
       "drop skip } } (expected `,`)"},
      {"#[wipelet(bound =)] struct S;",
       "abort: error parsing attribute: Attribute { style: Outer, meta: "
       "MetaList { path: Path { leading_colon: false, segments: [PathSegment { "
       "ident: wipelet, arguments: None }] }, delimiter: Parenthesis, tokens: "
       "bound = } } (unexpected end of input, expected an expression)"},
      // Unions: the item's own attributes first, then the union message; the
      // fields' attributes are never read.
      {"#[wipelet(kind)] union U { a: u8 }",
       "abort: unknown #[wipelet] attribute type: Path { leading_colon: false, "
       "segments: [PathSegment { ident: kind, arguments: None }] }"},
      {"union U { #[wipelet(kind)] a: u8 }",
       "abort: Unsupported untagged union Union { union_token: union, fields: "
       "FieldsNamed { named: [Field { ident: a, ty: u8 }] } }"},
      // A repeated skip among one field's attributes, right after them.
      {"struct S { #[wipelet(skip)] #[wipelet(skip)] a: u8, #[wipelet(x)] b: "
       "u8 }",
       "abort: duplicate #[wipelet] skip flags"},
      {"struct S { #[wipelet(skip, kind)] a: u8 }",
       "abort: unknown #[wipelet] attribute type: Path { leading_colon: false, "
       "segments: [PathSegment { ident: kind, arguments: None }] }"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_options(c.src), c.expected) << c.src;
}

}  // namespace
}  // namespace wl
