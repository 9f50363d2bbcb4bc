/*
 * Checks where-clause edits by parsing Rust source, editing a copy of the item's generics and
 * comparing the printed clause as text. Nodes and tokens are indices into one `Ast`, so added
 * predicates are parsed into the same `Ast` as the item they extend. The expected strings follow
 * the renderer's spacing, not the source's.
 */
#include "expand/where_edit.h"

#include <gtest/gtest.h>

#include "base/text_test_util.h"
#include "model/emit/print.h"
#include "model/emit/render_text.h"
#include "model/lex/lexer.h"
#include "model/parse/parser.h"

namespace wl {
namespace {

struct Parsed {
  Ast ast;
  ItemInput item;
};

// ASSERT macros need a void function, so the result goes out through `p`; a failure leaves only
// this helper, not the calling test.
void parse_source(const char* src, Parsed& p) {
  LexOptions opts;
  LexResult lexed = lex(src, p.ast.buf, opts);
  ASSERT_TRUE(lexed.ok) << src;
  p.ast.input = lexed.range;
  SpannedError err;
  ASSERT_TRUE(parse_item_input(p.ast, p.ast.input, p.item, err))
      << src << ": " << err.message;
}

std::string where_clause(const Ast& ast, const GenericsDef& g) {
  TokenStream out;
  print_where_clause(ast, g, out);
  return render_stream(out, ast.buf);
}

wl::Vec<WherePredicate> predicates(Ast& ast, const char* src) {
  LexOptions opts;
  LexResult lexed = lex(src, ast.buf, opts);
  EXPECT_TRUE(lexed.ok);
  wl::Vec<WherePredicate> out;
  SpannedError err;
  EXPECT_TRUE(parse_where_predicate_list(ast, lexed.range, kCallSite, out, err))
      << err.message;
  return out;
}

TEST(PrintGenerics, AppendPredicates) {
  // The first source has `,` directly before `;`, which makes that comma joint and gives `,U`
  // without a space; the comma between `U: A` and `V: B` is a new one with `Spacing::Alone`.
  struct Case {
    const char* src;
    const char* appended;
    const char* where;
  } cases[] = {
      {"struct S<T>(T) where T: Copy,;", "U: A, V: B",
       "where T : Copy ,U : A , V : B"},
      {"struct S<T>(T) where T: Copy;", "U: A", "where T : Copy , U : A"},
      {"struct S<T>(T);", "U: A,", "where U : A"},
      {"struct S;", "", ""},
      {"struct S<T> where T: Copy { a: T }", "", "where T : Copy"},
  };
  for (const Case& c : cases) {
    Parsed p;
    parse_source(c.src, p);
    GenericsDef copy = p.item.generics;
    WhereClauseDef& w = ensure_where_clause(p.ast, copy);
    append_predicates(p.ast, w, predicates(p.ast, c.appended));
    EXPECT_EQ(where_clause(p.ast, copy), c.where) << c.src;
    // The item's own generics are untouched by changes to the copy.
    Parsed fresh;
    parse_source(c.src, fresh);
    EXPECT_EQ(where_clause(p.ast, p.item.generics),
              where_clause(fresh.ast, fresh.item.generics));
  }
}

TEST(PrintGenerics, NewWhereHasCallSiteSpan) {
  Parsed p;
  parse_source("struct S<T>(T);", p);
  GenericsDef copy = p.item.generics;
  WhereClauseDef& w = ensure_where_clause(p.ast, copy);
  EXPECT_EQ(p.ast.buf[w.where_tok].span, kCallSite);
  // A second call finds the flag set and returns the same clause instead of resetting it.
  EXPECT_EQ(&ensure_where_clause(p.ast, copy), &w);
  EXPECT_FALSE(p.item.generics.has_where_clause);
}

}  // namespace
}  // namespace wl
