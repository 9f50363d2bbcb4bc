// A by-example expander for a crate's own `macro_rules!` macros: which
// definition an invocation names, matching its tokens against the rules as
// the compiler does, and transcribing the rule that matches. The whole-file
// scan hands what a use makes back to its own walk, so made items are found
// as written ones are.
#ifndef WIPELET_CLI_MACRO_EXPAND_H
#define WIPELET_CLI_MACRO_EXPAND_H

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/lex/token.h"

namespace wl {
namespace cli {

struct ScannedFile;
struct Inputs;
struct ModuleDecl;

// The compiler's default `recursion_limit`: how deep uses made by uses go.
constexpr int kMacroRecursionLimit = 128;

// One `macro_rules!` definition.
struct MacroDef {
  std::string name;  // without `r#`
  std::string file;  // the file it is written in, as shown
  uint32_t line = 0;
  bool exported = false;                // `#[macro_export]`
  const ScannedFile* source = nullptr;  // whose buffer holds `rules`
  TokenIndex rules = kNone;             // the group of its rules
  bool used = false;                    // a use of it was expanded
};

// The macros of one crate. Textual scope is a persistent list: a scope is
// the index of its latest definition, each of which links to the scope it
// was made in, so a module file or a later use keeps the scope of its place
// by one number.
struct MacroTable {
  std::vector<MacroDef> defs;
  std::vector<int> parent;  // by definition: the scope before it
  std::map<std::string, int, std::less<>> exported;  // by name

  // A definition made in scope `scope`; returns the new scope.
  int define(MacroDef def, int scope);
  // The definition `name` names in textual scope `scope`, or -1.
  int find(int scope, std::string_view name) const;
};

// Where a scanned file stands among the crate's macros.
struct MacroContext {
  std::shared_ptr<MacroTable> table;
  int scope = -1;
  std::string file;  // the file's name as shown, for its definitions
  // `#[macro_use] mod NAME;` met in textual scope `scope`: reads the
  // module's file then and there, and returns the scope its macros leave
  // (`scope` when it is not read).
  std::function<int(const ModuleDecl&, int scope)> module_macros;
};

// What a use made, or why it made nothing.
struct MacroExpansion {
  enum class Status { Made, NoRule, Error } status = Status::Error;
  std::string message;  // for NoRule and Error
  TokenRange made;      // appended to the use's buffer
};

// Matches the contents of `group` (in `use`'s buffer) against the rules of
// `def` and appends the transcription of the rule that matches to `use`.
// Tokens from the use keep their spans; tokens of the rules keep theirs
// when the definition is in the same file, else take `use_span`. The
// buffer may not grow past `max_tokens`.
MacroExpansion expand_macro(const MacroDef& def, ScannedFile& use,
                            TokenIndex group, SpanIndex use_span,
                            size_t max_tokens);

// What the uses of one file may make, in tokens: a macro that doubles its
// uses at every level stops here instead of filling the memory.
constexpr size_t kMaxMadeTokens = size_t(1) << 20;

// The file's tokens with each use of its own macros replaced by what it
// made, as Rust text: what the compiler's expansion holds but for other
// macros and derives.
std::string macro_expanded_source(const ScannedFile& file);

// `macro_expanded_source` of each input, after a comment naming it.
// Returns the inputs' exit status.
int print_macro_expanded(const Inputs& in);

}  // namespace cli
}  // namespace wl

#endif
