/*
 * Runs one definition through the parser or a derive and folds each way it can end into an
 * Outcome. Parse mode parses the tokens and prints the model back; the derive modes expand and
 * print what the derive generates. A parse error comes back through `err` with its span, while an
 * Abort is thrown and leaves only a message.
 */
#include "cli/modes.h"

#include "base/abort.h"
#include "expand/derive.h"
#include "model/emit/print.h"
#include "model/emit/render_text.h"
#include "model/parse/parser.h"

namespace wl {
namespace cli {

const ModeName kModes[3] = {{Mode::Parse, "parse"},
                            {Mode::OnDrop, "on-drop"},
                            {Mode::Wipelet, "wipelet"}};

const char* mode_name(Mode m) {
  for (const ModeName& mn : kModes)
    if (mn.mode == m) return mn.name;
  return "?";
}

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Ok:
      return "ok";
    case Kind::CompileError:
      return "compile_error";
    case Kind::Abort:
      return "abort";
  }
  return "?";
}

Outcome run_mode(Ast& ast, Mode mode) {
  Outcome o;
  SpannedError err;
  if (mode == Mode::Parse) {
    ItemInput item;
    if (!parse_item_input(ast, ast.input, item, err)) {
      o.kind = Kind::CompileError;
      o.out = err.message;
      o.span = err.start;
      return o;
    }
    TokenStream out;
    print_item(ast, item, out);
    o.out = render_stream(out, ast.buf);
    return o;
  }
  try {
    TokenStream out = expand_derive(
        ast, mode == Mode::Wipelet ? Derive::Wipelet : Derive::WipeletOnDrop,
        &err);
    // The error has to be looked at before the tokens: expand_derive returns a stream either way.
    if (!err.message.empty()) {  // a parse error always has a message
      o.kind = Kind::CompileError;
      o.out = err.message;
      o.span = err.start;
      return o;
    }
    o.out = render_stream(out, ast.buf);
  } catch (Abort& a) {
    o.kind = Kind::Abort;
    o.out = a.message;
  }
  return o;
}

}  // namespace cli
}  // namespace wl
