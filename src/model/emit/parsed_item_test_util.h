// An item lexed and parsed for the printing tests, and its where clause as
// printed text.
#ifndef WIPELET_MODEL_EMIT_PARSED_ITEM_TEST_UTIL_H
#define WIPELET_MODEL_EMIT_PARSED_ITEM_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>

#include "base/text_test_util.h"
#include "model/emit/print.h"
#include "model/emit/render_text.h"
#include "model/lex/lexer.h"
#include "model/parse/parser.h"

namespace wl {

struct ParsedItem {
  Ast ast;
  ItemInput item;
};

// Lexes and parses `src` as the derive input into `p`; a test failure when
// it does not parse.
inline void parse_source(const char* src, ParsedItem& p) {
  LexOptions opts;
  LexResult lexed = lex(src, p.ast.buf, opts);
  ASSERT_TRUE(lexed.ok) << src;
  p.ast.input = lexed.range;
  SpannedError err;
  ASSERT_TRUE(parse_item_input(p.ast, p.ast.input, p.item, err))
      << src << ": " << err.message;
}

inline std::string where_clause(const Ast& ast, const GenericsDef& g) {
  TokenStream out;
  print_where_clause(ast, g, out);
  return render_stream(out, ast.buf);
}

}  // namespace wl

#endif
