// Fuzz target: arbitrary text through the lexer, the parser, the on-drop
// derive, printing, and the parsers behind the helper attribute. Nothing may
// crash, hang or leak; parse errors and aborts are fine.
//
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DWIPELET_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_expand
//   build-fuzz/fuzz_expand -max_total_time=60 corpus-dir
#include <stddef.h>
#include <stdint.h>

#include <string_view>

#include "expand/abort.h"
#include "expand/derive.h"
#include "model/lexer.h"
#include "model/print.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace wl;
  std::string_view src(reinterpret_cast<const char*>(data), size);
  Ast ast;
  LexOptions opts;
  LexResult lexed = lex(src, ast.buf, opts);
  if (!lexed.ok) return 0;
  ast.input = lexed.range;
  ast.buf.mark_as_input(ast.input);

  ItemInput item;
  SpannedError err;
  if (parse_item_input(ast, ast.input, item, err)) {
    TokenStream printed;
    print_item(ast, item, printed);
    render_stream(printed, ast.buf);
    GenericsDef copy = item.generics;
    std::vector<WherePredicate> preds;
    if (parse_where_predicate_list(ast, ast.input, kCallSite, preds, err)) {
      append_predicates(ast, ensure_where_clause(ast, copy), preds);
    }
  }
  // The same tokens as a where-predicate list and as one option list.
  std::vector<WherePredicate> preds;
  parse_where_predicate_list(ast, ast.input, kCallSite, preds, err);
  if (!ast.input.empty() && ast.buf[ast.input.begin].kind == TokenKind::Group) {
    std::vector<MetaEntry> metas;
    parse_meta_list(ast, ast.input.begin, metas, err);
  }
  try {
    TokenStream out = expand_derive(ast, Derive::WipeletOnDrop);
    render_stream(out, ast.buf);
  } catch (const Abort&) {
  }
  return 0;
}
