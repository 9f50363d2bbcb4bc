// Fuzz target: arbitrary text through the lexer, the parser, printing, the
// parsers behind the helper attribute, the options of the `Wipelet` derive
// (bound strings and bound inference) and both derives. Nothing may crash,
// hang or leak, and a parsed item must print back as its input; parse errors
// and aborts are fine.
//
//   fuzz/fuzz.sh expand SECONDS     (builds into build-fuzz/ and runs)
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string_view>
#include <vector>

#include "attrs/bounds.h"
#include "attrs/options.h"
#include "base/abort.h"
#include "expand/derive.h"
#include "expand/where_edit.h"
#include "model/emit/print.h"
#include "model/emit/render_text.h"
#include "model/lex/lexer.h"

namespace {

using namespace wl;

// Lexes `src` as the derive's input; false when it does not lex.
bool load(std::string_view src, Ast& ast) {
  LexResult lexed = lex(src, ast.buf, LexOptions{});
  if (!lexed.ok) return false;
  ast.input = lexed.range;
  ast.buf.mark_as_input(ast.input);
  return true;
}

// Whether the printed stream reproduces the input token trees of `r`: each
// copy names the next input tree, each new group stands for the next input
// group (same delimiter) and holds its contents. Groups nest as deep as the
// input does, so the walk keeps its own stack.
bool reproduces(const TokenStream& out, const TokenBuffer& buf, TokenRange r) {
  struct Level {
    size_t o_end;
    TokenIndex end;
  };
  std::vector<Level> levels{{out.toks.size(), r.end}};
  size_t o = 0;
  TokenIndex i = r.begin;
  while (!levels.empty()) {
    const Level& l = levels.back();
    if (o == l.o_end || i == l.end) {
      if (o != l.o_end || i != l.end) return false;
      levels.pop_back();
      continue;
    }
    const OutToken& t = out.toks[o];
    if (t.op == OutOp::Copy && t.text_off == i.value) {
      ++o;
      i = buf.next(i);
    } else if (t.op == OutOp::Group && buf[i].kind == TokenKind::Group &&
               t.delim == buf[i].delim && t.end > o && t.end <= l.o_end) {
      levels.push_back(Level{t.end, buf[i].end});
      ++o;
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

void model_and_grammar(std::string_view src) {
  Ast ast;
  if (!load(src, ast)) return;
  ItemInput item;
  SpannedError err;
  if (parse_item_input(ast, ast.input, item, err)) {
    // Printing the model gives back the input, token for token.
    TokenStream printed;
    print_item(ast, item, printed);
    if (!reproduces(printed, ast.buf, ast.input)) {
      fprintf(stderr, "fuzz_expand: the printed model is not the input\n");
      abort();
    }
    render_stream(printed, ast.buf);
    GenericsDef copy = item.generics;
    wl::Vec<WherePredicate> preds;
    if (parse_where_predicate_list(ast, ast.input, kCallSite, preds, err)) {
      append_predicates(ast, ensure_where_clause(ast, copy), preds);
    }
    // The options pass alone: options, bound strings, inference.
    try {
      WipeletAttrs::parse(ast, item);
    } catch (const Abort&) {
    }
  }
  // The same tokens as a where-predicate list, as one option list and, when
  // they start with a literal, as a bound string.
  wl::Vec<WherePredicate> preds;
  parse_where_predicate_list(ast, ast.input, kCallSite, preds, err);
  if (!ast.input.empty()) {
    TokenIndex first = ast.input.begin;
    if (ast.buf[first].kind == TokenKind::Group) {
      wl::Vec<MetaEntry> metas;
      parse_meta_list(ast, first, metas, err);
    } else if (ast.buf[first].kind == TokenKind::Literal) {
      try {
        parse_bound_string(ast, first);
      } catch (const Abort&) {
      }
    }
  }
}

void derive(std::string_view src, Derive which) {
  Ast ast;
  if (!load(src, ast)) return;
  try {
    TokenStream out = expand_derive(ast, which);
    render_stream(out, ast.buf);
  } catch (const Abort&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  model_and_grammar(src);
  derive(src, Derive::WipeletOnDrop);
  derive(src, Derive::Wipelet);
  return 0;
}
