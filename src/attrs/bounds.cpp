#include "attrs/bounds.h"

#include "base/abort.h"
#include "model/lex/lexer.h"
#include "model/lex/literal.h"
#include "model/parse/parser.h"

namespace wl {

namespace {

[[noreturn]] void bounds_error(const Ast& ast, TokenIndex literal,
                               StrView message) {
  Text m = "error parsing bounds: ";
  m += ast.buf.text_of(literal);
  m += " (";
  m.append(message.data(), message.size());
  m += ')';
  abort_expansion(wl::move(m));
}

}  // namespace

Bounds parse_bound_string(Ast& ast, TokenIndex literal) {
  Bounds bounds;
  Text contents;
  StrView suffix_view;
  if (!string_literal_value(ast.buf.text_of(literal), contents, suffix_view))
    bounds_error(ast, literal, "expected string literal");
  // Lexing appends to the buffer's text, which the view points into.
  Text suffix(suffix_view);
  // Empty contents are no bounds at all: nothing to lex, and a suffix goes
  // unremarked.
  if (contents.empty()) return bounds;

  // Every token of the predicates, groups and their contents included,
  // carries the literal's span, so the compiler points at the literal.
  SpanIndex span = ast.buf[literal].span;
  LexOptions opts;
  opts.fixed_span = span;
  LexResult lexed = lex(contents, ast.buf, opts);
  if (!lexed.ok) bounds_error(ast, literal, kLexErrorMessage);

  SpannedError err;
  if (!parse_where_predicate_list(ast, lexed.range, span, bounds.predicates,
                                  err))
    bounds_error(ast, literal, err.message);
  if (!suffix.empty()) {
    Text m = "unexpected suffix `";
    m += suffix;
    m += "` on string literal";
    bounds_error(ast, literal, m);
  }
  return bounds;
}

}  // namespace wl
