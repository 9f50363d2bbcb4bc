// Finding the derived types of a whole Rust source file at the token level,
// and handing each derive its input as the compiler would.
#ifndef WIPELET_TOOLS_SOURCE_SCAN_H
#define WIPELET_TOOLS_SOURCE_SCAN_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expand/derive.h"
#include "model/lex/lexer.h"
#include "model/parse/syntax.h"

namespace wl {
namespace cli {

// One name in a `#[derive(...)]` list that is one of our derives.
struct DeriveUse {
  Derive derive;
  TokenIndex path;       // first token of the name as written
  size_t attr;           // the attribute it stands in (index into `attrs`)
  std::string name;      // as written, when a `use` renamed it
  std::string cfg_attr;  // the predicate of the `cfg_attr` it came from
};

// An item whose derive attributes name `Wipelet` or `WipeletOnDrop`. One
// among a body's tokens that is no type, module, macro or `use` is walked
// through, not skipped: its `rest` is only its first tree.
struct ScannedItem {
  wl::Vec<TokenIndex> attrs;     // `#` of each outer attribute, in order
  TokenRange rest;               // the item after its outer attributes
  TokenIndex keyword = kNone;    // `struct`, `enum`, `union`, or `fn`...
  TokenIndex ident = kNone;      // the item's name, when it has one
  bool is_type = false;          // a struct, enum or union
  std::string module;            // enclosing modules and items, `a::f`
  std::vector<std::string> cfg;  // `#[cfg(...)]` predicates on it or around it
  std::vector<DeriveUse> derives;
};

// A derive of ours the scan saw but cannot expand, and why.
struct UnseenDerive {
  TokenIndex at;
  std::string derive;  // the name as written
  std::string reason;
};

// Something the reader of the audit should know about the file's imports.
struct ImportNote {
  enum class Kind {
    Rename,
    Glob,
    CrateGlob
  };  // CrateGlob: `self::`,
      // `super::`, `crate::`
  Kind kind;
  TokenIndex at;
  std::string text;
};

// `mod NAME;`: a module in a file of its own.
struct ModuleDecl {
  TokenIndex ident;
  std::string name;       // without `r#`
  std::string path_attr;  // `#[path = "..."]`, or empty
  // The inline modules around it, outermost first: name and path attribute.
  std::vector<std::pair<std::string, std::string>> enclosing;
  std::vector<std::string> cfg;
};

struct ScannedFile {
  TokenBuffer buf;
  wl::Vec<SourcePos> positions;    // by span index
  std::vector<ScannedItem> items;  // in source order
  std::vector<UnseenDerive> unseen;
  std::vector<ImportNote> notes;
  std::vector<ModuleDecl> modules;
  bool lexed = false;
  SourcePos lex_error{1, 0};
};

// Lexes `src` and collects its derived items, inline modules, function
// bodies, blocks and impl and trait bodies included. `module` and `cfg`
// describe where the file stands in its crate; they prefix every item's.
void scan_source(std::string_view src, ScannedFile& out,
                 const std::string& module = std::string(),
                 const std::vector<std::string>& cfg = {});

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

// The position of a token, 1-based column.
SourcePos token_position(const ScannedFile& file, TokenIndex at);

const char* derive_name(Derive d);

}  // namespace cli
}  // namespace wl

#endif
