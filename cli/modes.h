// The modes the CLI runs the core in over one definition's tokens: parsed
// and printed back, or either derive.
#ifndef WIPELET_CLI_MODES_H
#define WIPELET_CLI_MODES_H

#include <string>

#include "model/parse/syntax.h"

namespace wl {
namespace cli {

enum class Mode { Parse, OnDrop, Wipelet };

struct ModeName {
  Mode mode;
  const char* name;
};
extern const ModeName kModes[3];
const char* mode_name(Mode m);

enum class Kind { Ok, CompileError, Abort };
const char* kind_name(Kind k);

struct Outcome {
  Kind kind = Kind::Ok;
  std::string out;             // printed tokens, or the message
  SpanIndex span = kCallSite;  // where a parse error points
};

// Parses `ast.input` and prints the model back (parse) or runs a derive.
Outcome run_mode(Ast& ast, Mode mode);

}  // namespace cli
}  // namespace wl

#endif
