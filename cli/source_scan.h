// Finding the derived types of a whole Rust source file at the token level,
// and handing each derive its input as the compiler would.
#ifndef WIPELET_CLI_SOURCE_SCAN_H
#define WIPELET_CLI_SOURCE_SCAN_H

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/cfg_eval.h"
#include "cli/macro_expand.h"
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

// One outer attribute of an item after `cfg_attr` expansion: the `#` of
// the attribute written, and the contents of the one it became (inside
// its brackets when it was no `cfg_attr`).
struct ItemAttr {
  TokenIndex hash;
  TokenRange contents;
  bool from_cfg_attr = false;
};

// A change the configuration makes to a derived type's body: a field or
// variant under a false `cfg` removed (tokens [begin, end) and its comma),
// or the `cfg_attr` attribute at [begin, end) replaced by the attributes
// it expands to (their contents; none when its predicate is false).
struct BodyEdit {
  TokenIndex begin, end;
  bool remove = false;
  std::vector<TokenRange> attrs;
};

// An item whose derive attributes name `Wipelet` or `WipeletOnDrop`. One
// among a body's tokens that is no type, module, macro or `use` is walked
// through, not skipped: its `rest` is only its first tree.
struct ScannedItem {
  std::vector<ItemAttr> attrs;   // outer attributes, `cfg_attr` expanded
  TokenRange rest;               // the item after its outer attributes
  TokenIndex keyword = kNone;    // `struct`, `enum`, `union`, or `fn`...
  TokenIndex ident = kNone;      // the item's name, when it has one
  bool is_type = false;          // a struct, enum or union
  std::string module;            // enclosing modules and items, `a::f`
  std::vector<std::string> cfg;  // `#[cfg(...)]` predicates on it or around it
  std::vector<DeriveUse> derives;
  std::vector<BodyEdit> edits;  // in token order, none overlapping
  int made = -1;  // what made it (index into `ScannedFile::made`), or -1
};

// The use of one of the crate's own macros that an item comes from: the
// macro whose rules hold it, and the use in the file that started it.
struct MadeBy {
  std::string macro;
  std::string file;  // of the definition
  uint32_t line = 0;
  TokenIndex use;  // the use's macro name, in this file
};

// A use expanded: its tokens, from its path to its end, and what it made
// (appended to the file's buffer).
struct MacroUse {
  TokenRange use;
  TokenRange made;
};

// A use by `crate::name!` (or by its name at the crate root) that no macro
// read so far answers: an exported one defined further on may, once the
// whole crate is read. Where it stands, and the derives of ours among its
// tokens listed as unseen meanwhile (`unseen`, a range of that list).
struct PendingUse {
  TokenIndex first, name, bang, group, stop;
  bool items;
  std::string module;
  std::vector<std::string> cfg;
  int made;  // what made it, or -1
  int depth;
  size_t unseen_begin, unseen_end;
};

// A derive of ours the scan saw but cannot expand, and why.
struct UnseenDerive {
  TokenIndex at;
  std::string derive;  // the name as written
  std::string reason;
  int macro_def = -1;  // in a `macro_rules!` definition: which one
};

// Something the reader of the audit should know about the file's imports.
struct ImportNote {
  enum class Kind {
    Rename,     // `use ... as NAME` of one of our derives
    Glob,       // a glob import from another crate
    CrateGlob,  // a glob import of the crate's own: `self::`, `super::`,
                // `crate::`
    Foreign,    // a derive of one of our names from another crate
  };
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
  int macro_scope = -1;    // the macros in textual scope at the declaration
  bool macro_use = false;  // `#[macro_use]`: its macros stay in scope after
  bool in_block = false;   // in a function body or other block
  std::string block_path;  // then: the items around it, `m::f`
  // cfg names on its attributes the configuration does not decide.
  std::vector<std::string> undecided;
};

// `include!("FILE")`, or `include!(concat!(env!("OUT_DIR"), "REST"))` with
// `out_dir` set and `file` the rest, among a module's items.
struct IncludeDecl {
  TokenIndex at;
  std::string file;
  bool out_dir = false;
  std::string module;
  std::vector<std::string> cfg;
};

// A cfg name the configuration does not decide, where it was read.
struct UnknownCfgUse {
  TokenIndex at;
  std::string name;
  std::string what;  // `item m::S`, `field S.x`
};

// A malformed `cfg` or `cfg_attr`.
struct CfgProblem {
  TokenIndex at;
  std::string message;
};

struct ScannedFile {
  // Set before the scan: the file's crate's edition, and the names under
  // which it reaches our derives' crates (the derive's, the runtime's).
  int edition = 2021;
  std::vector<std::string> our_crates{"wipelet_derive", "wipelet"};
  TokenBuffer buf;
  wl::Vec<SourcePos> positions;    // by span index
  std::vector<ScannedItem> items;  // in source order
  std::vector<UnseenDerive> unseen;
  std::vector<ImportNote> notes;
  std::vector<ModuleDecl> modules;
  std::vector<MadeBy> made;
  std::vector<MacroUse> macro_uses;    // in the order they were expanded
  std::shared_ptr<MacroTable> macros;  // the crate's, shared by its files
  int macro_scope_end = -1;            // the textual scope at the file's end
  std::vector<PendingUse> pending_uses;
  std::string macro_file;  // the file's name in its macros' places
  size_t max_tokens = 0;   // the buffer's size past which uses make nothing
  std::vector<IncludeDecl> includes;
  std::vector<UnknownCfgUse> unknown_cfg;
  std::vector<CfgProblem> cfg_problems;
  // What the configuration changes in the file's tokens and in those its
  // uses made, for the form that shows them: items under a false `cfg`
  // removed, attributes with `cfg_attr` expanded and `cfg` read and
  // dropped, and the fields and variants of every type as for a derive.
  // In no order; none overlaps another.
  std::vector<BodyEdit> configured;
  bool lexed = false;
  SourcePos lex_error{1, 0};
};

// Lexes `src` and collects its derived items, inline modules, function
// bodies, blocks and impl and trait bodies included, as the configuration
// leaves them: items under a false `cfg` are gone, `cfg_attr` expanded.
// `module` and `cfg` describe where the file stands in its crate; they
// prefix every item's. Uses of the crate's own macros are expanded and what
// they make is scanned in their place, under the same configuration;
// `macros` gives the crate's macros and those in textual scope at the
// file's `mod` (the file is a crate of its own without it).
void scan_source(std::string_view src, ScannedFile& out,
                 const CfgConfig& config,
                 const std::string& module = std::string(),
                 const std::vector<std::string>& cfg = {},
                 const MacroContext* macros = nullptr);

// Expands the pending uses the crate's exported macros now answer, and
// scans what they make as `scan_source` does; the others stay listed.
void expand_pending_uses(ScannedFile& file, const CfgConfig& config);

// Drops the derives listed as unseen inside a `macro_rules!` definition
// that has been expanded at a use: the use's items show them.
void drop_unseen_of_expanded_macros(ScannedFile& file);

// Past the end of the item whose first word (after attributes and
// visibility) is at `p`: its `;`, or its brace group outside angle
// brackets for an item that has one.
TokenIndex item_tokens_end(const TokenBuffer& b, TokenIndex p, TokenIndex end);

// `ast` gets the input of `item.derives[k]`: the item without the derive
// attribute naming it and those before it (they have been expanded by then);
// later derive attributes and every other attribute kept, `cfg_attr`
// expanded, and fields and variants under a false `cfg` gone. Tokens keep
// the file's spans.
void derive_input(const ScannedFile& file, const ScannedItem& item, size_t k,
                  Ast& ast);

// The source position of a span, 1-based column; a call-site span maps to
// `fallback`.
SourcePos span_position(const ScannedFile& file, SpanIndex span,
                        TokenIndex fallback);

// The position of a token, 1-based column.
SourcePos token_position(const ScannedFile& file, TokenIndex at);

// Where an item is shown: its name, or for a made item the use that made it.
SourcePos item_position(const ScannedFile& file, const ScannedItem& item);

// `make_key! at lib.rs:50` for a made item (the definition's file by its
// last component when it is `shown`, the item's own file), else empty.
std::string made_label(const ScannedFile& file, const ScannedItem& item,
                       const std::string& shown);

const char* derive_name(Derive d);

}  // namespace cli
}  // namespace wl

#endif
