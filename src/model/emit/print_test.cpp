/*
 * Tests printing by parsing Rust source and comparing the printed tokens as text. The header cases
 * feed one parsed item to the impl, type and where printers, while the item cases compare a full
 * reprint with the input put through the same spacing rules. Expected strings show token spacing,
 * so `T: Copy` reads `T : Copy`.
 */
#include "model/emit/print.h"

#include <gtest/gtest.h>

#include "base/text_test_util.h"
#include "model/emit/render_text.h"
#include "model/lex/lexer.h"
#include "model/parse/parser.h"

namespace wl {
namespace {

struct Parsed {
  Ast ast;
  ItemInput item;
};

void parse_source(const char* src, Parsed& p) {
  LexOptions opts;
  LexResult lexed = lex(src, p.ast.buf, opts);
  ASSERT_TRUE(lexed.ok) << src;
  p.ast.input = lexed.range;
  SpannedError err;
  ASSERT_TRUE(parse_item_input(p.ast, p.ast.input, p.item, err))
      << src << ": " << err.message;
}

std::string impl_generics(const Ast& ast, const GenericsDef& g) {
  TokenStream out;
  print_impl_generics(ast, g, out);
  return render_stream(out, ast.buf);
}
std::string type_generics(const Ast& ast, const GenericsDef& g) {
  TokenStream out;
  print_type_generics(ast, g, out);
  return render_stream(out, ast.buf);
}
std::string where_clause(const Ast& ast, const GenericsDef& g) {
  TokenStream out;
  print_where_clause(ast, g, out);
  return render_stream(out, ast.buf);
}

TEST(PrintGenerics, HeaderForms) {
  // In the fourth source the last lifetime has no separator: a comma is added after `'a`, and the
  // one written after `T` stays at the end of both lists. `<#` and `,>` have no space inside
  // because the source writes those marks side by side, which makes the first one joint.
  struct Case {
    const char* src;
    const char* impl;
    const char* type;
    const char* where;
  } cases[] = {
      {"struct S;", "", "", ""},
      {"struct S<>;", "", "", ""},
      {"struct S<'a, T>(&'a T) where T: Copy;", "< 'a , T >", "< 'a , T >",
       "where T : Copy"},
      {"struct S<T, 'a>(&'a T);", "< 'a , T , >", "< 'a , T , >", ""},
      {"struct S<T: Clone = u8, 'a: 'static, const N: usize = 4>(T);",
       "< 'a : 'static , T : Clone , const N : usize >", "< 'a , T , N >", ""},
      {"struct S<#[cfg(x)] T: ?Sized + Send,>(Box<T>) where;",
       "<# [cfg (x)] T : ? Sized + Send ,>", "<T ,>", ""},
      {"struct S<'a:, T:>(&'a T) where T: Copy, 'a: 'a,;", "< 'a , T >",
       "< 'a , T >", "where T : Copy , 'a : 'a ,"},
  };
  for (const Case& c : cases) {
    Parsed p;
    parse_source(c.src, p);
    EXPECT_EQ(impl_generics(p.ast, p.item.generics), c.impl) << c.src;
    EXPECT_EQ(type_generics(p.ast, p.item.generics), c.type) << c.src;
    EXPECT_EQ(where_clause(p.ast, p.item.generics), c.where) << c.src;
  }
}

TEST(PrintItem, ReproducesInputTokens) {
  // The sources cover a where clause before and after the fields, a visibility with its own group,
  // a discriminant, and trailing commas.
  const char* cases[] = {
      "pub(crate) struct S<'a, T: 'a> where T: Copy { pub a: &'a T, }",
      "struct T<U>(pub U, u8) where U: Clone;",
      "enum E { A = 1, B(u8,), C { x: [u8; 2 + 3] }, }",
      "union U { a: u8 }",
  };
  for (const char* src : cases) {
    Parsed p;
    parse_source(src, p);
    TokenStream out;
    print_item(p.ast, p.item, out);
    EXPECT_EQ(render_stream(out, p.ast.buf),
              render_tokens(p.ast.buf, p.ast.input))
        << src;
  }
}

TEST(DebugRendering, UnionAndPath) {
  Parsed p;
  parse_source("union U { a: u8, b: [u8; 4] }", p);
  // The type is rendered from its tokens, hence `[u8 ; 4]` with spaces around `;`.
  EXPECT_EQ(debug_union_body(p.ast, p.item.body),
            "Union { union_token: union, fields: FieldsNamed { named: [Field "
            "{ ident: a, ty: u8 }, Field { ident: b, ty: [u8 ; 4] }] } }");
}

}  // namespace
}  // namespace wl
