// Finding the derived types of a whole Rust source file at the token level,
// and handing each derive its input as the compiler would.
#ifndef WIPELET_TOOLS_SOURCE_SCAN_H
#define WIPELET_TOOLS_SOURCE_SCAN_H

#include <string>
#include <string_view>
#include <vector>

#include "expand/derive.h"
#include "model/lexer.h"
#include "model/syntax.h"

namespace wl {
namespace cli {

// One name in a `#[derive(...)]` list that is one of our derives.
struct DeriveUse {
  Derive derive;
  TokenIndex path;  // first token of the name as written
  size_t attr;      // the attribute it stands in (index into `attrs`)
};

// An item whose derive attributes name `Wipelet` or `WipeletOnDrop`.
struct ScannedItem {
  wl::Vec<TokenIndex> attrs;   // `#` of each outer attribute, in order
  TokenRange rest;             // the item after its outer attributes
  TokenIndex keyword = kNone;  // `struct`, `enum`, `union`, or `fn`...
  TokenIndex ident = kNone;    // the item's name, when it has one
  bool is_type = false;        // a struct, enum or union
  std::string module;          // enclosing inline modules, `a::b`
  std::vector<DeriveUse> derives;
};

struct ScannedFile {
  TokenBuffer buf;
  wl::Vec<SourcePos> positions;    // by span index
  std::vector<ScannedItem> items;  // in source order
  bool lexed = false;
  SourcePos lex_error{1, 0};
};

// Lexes `src` and collects its derived items, inline modules included.
// Every other item is passed over by its tokens.
void scan_source(std::string_view src, ScannedFile& out);

// `ast` gets the input of `item.derives[k]`: the item without the derive
// attribute naming it and those before it (they have been expanded by then);
// later derive attributes and every other attribute kept. Tokens keep the
// file's spans.
void derive_input(const ScannedFile& file, const ScannedItem& item, size_t k,
                  Ast& ast);

// The source position of a span, 1-based column; a call-site span maps to
// `fallback`.
SourcePos span_position(const ScannedFile& file, SpanIndex span,
                        TokenIndex fallback);

const char* derive_name(Derive d);

}  // namespace cli
}  // namespace wl

#endif
