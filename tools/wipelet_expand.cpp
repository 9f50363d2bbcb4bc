// wipelet-expand: runs the core on type definitions written as Rust source.
//
//   wipelet-expand --derive MODE [FILE|-]   one definition; MODE is parse or
//                                           on-drop
//   wipelet-expand --batch FILE [--derive MODE]
//                                           JSON lines {"id": ..., "src": ...}
//                                           in, one JSON line per input and
//                                           mode out
//
// Exit status of the single form: 0 printed tokens, 2 parse error (message
// with line and column on stderr), 3 aborted expansion, 1 usage or I/O.
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "expand/abort.h"
#include "expand/derive.h"
#include "model/lexer.h"
#include "model/print.h"
#include "tools/json_lines.h"

namespace {

using namespace wl;

// Turns Rust type definitions from a file or stdin into printed tokens or an error, reported as
// plain text or as JSON lines. main picks the form and the modes, and run handles one definition
// in one mode, returning an Outcome that becomes an exit status or a JSON line. Lexing comes first
// because parsing, expansion and error positions all depend on the tokens it yields. Each run
// builds its own Ast, so no tokens carry over between inputs or modes.
enum class Mode { Parse, OnDrop };
struct ModeName {
  Mode mode;
  const char* name;
};
// Used both ways: main looks up a mode by name, run_batch a name by mode. The order here is also
// the output order when a batch has no --derive: parse, then on-drop.
const ModeName kModes[] = {{Mode::Parse, "parse"}, {Mode::OnDrop, "on-drop"}};

enum class Kind { Ok, CompileError, Abort };

struct Outcome {
  Kind kind = Kind::Ok;
  std::string out;  // printed tokens, or the message
  // Set for CompileError only. Lines count from 1 and columns from 0, so main adds 1 to the column
  // when printing.
  SourcePos pos{1, 0};
};

SourcePos end_position(std::string_view src) {
  SourcePos p{1, 0};
  for (size_t i = 0; i < src.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    if (c == '\n') {
      ++p.line;
      p.column = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++p.column;
    }
  }
  return p;
}

Outcome run(std::string_view src, Mode mode) {
  Outcome o;
  std::vector<SourcePos> positions;
  Ast ast;
  LexOptions opts;
  opts.positions = &positions;
  LexResult lexed = lex(src, ast.buf, opts);
  if (!lexed.ok) {
    o.kind = Kind::CompileError;
    o.out = kLexErrorMessage;
    o.pos = lexed.error_pos;
    return o;
  }
  ast.input = lexed.range;
  ast.buf.mark_as_input(ast.input);
  auto error_outcome = [&](const SpannedError& err) {
    o.kind = Kind::CompileError;
    o.out = err.message;
    // kCallSite marks an error with no token of its own, so it must be tested before indexing
    // positions; such errors are placed at the end of the source.
    o.pos = err.start == kCallSite ? end_position(src) : positions[err.start];
  };
  if (mode == Mode::Parse) {
    ItemInput item;
    SpannedError err;
    if (!parse_item_input(ast, ast.input, item, err)) {
      error_outcome(err);
      return o;
    }
    TokenStream out;
    print_item(ast, item, out);
    o.out = render_stream(out, ast.buf);
    return o;
  }
  try {
    SpannedError err;  // a parse error always has a message
    TokenStream out = expand_derive(ast, Derive::WipeletOnDrop, &err);
    // The message, not the returned stream, tells success from failure, so it is checked before
    // rendering.
    if (!err.message.empty()) {
      error_outcome(err);
      return o;
    }
    o.out = render_stream(out, ast.buf);
  } catch (Abort& a) {
    // Caught here so that a batch goes on after an aborted expansion. Other exceptions, such as
    // bad_alloc, pass through to main.
    o.kind = Kind::Abort;
    o.out = a.message;
  }
  return o;
}

bool read_all(FILE* f, std::string& out) {
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
  // fread returns 0 at end of file and on error alike; ferror tells them apart. After a failure
  // `out` keeps what was read so far.
  return !ferror(f);
}

bool read_input(const char* path, std::string& out) {
  // A null path is the single form without a FILE argument.
  if (path == nullptr || strcmp(path, "-") == 0) return read_all(stdin, out);
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  bool ok = read_all(f, out);
  fclose(f);
  return ok;
}

// Compile errors and aborts are ordinary results here and leave the status at 0. An unreadable
// file or malformed line returns 1, with results of earlier lines already written.
int run_batch(const char* path, const std::vector<Mode>& modes) {
  std::string data;
  if (!read_input(path, data)) {
    fprintf(stderr, "wipelet-expand: cannot read %s\n", path);
    return 1;
  }
  std::string_view all(data);
  size_t line_no = 0;
  std::string line_out;
  while (!all.empty()) {
    size_t nl = all.find('\n');
    // Without a final newline `nl` is npos, so substr takes the whole rest and `all` then becomes
    // empty, ending the loop.
    std::string_view line = all.substr(0, nl);
    all =
        nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    // Counted before blank lines are skipped, so the error message gives the true line in the
    // file.
    ++line_no;
    size_t k = 0;
    while (k < line.size() &&
           (line[k] == ' ' || line[k] == '\t' || line[k] == '\r'))
      ++k;
    if (k == line.size()) continue;
    std::string id, src;
    if (!json::parse_line(line, id, src)) {
      fprintf(stderr,
              "wipelet-expand: line %zu is not a JSON object with \"src\"\n",
              line_no);
      return 1;
    }
    for (Mode m : modes) {
      Outcome o = run(src, m);
      const char* kind = o.kind == Kind::Ok             ? "ok"
                         : o.kind == Kind::CompileError ? "compile_error"
                                                        : "abort";
      line_out.clear();
      line_out += "{\"id\": ";
      // Already raw JSON text, so it goes in unquoted: 7 stays a number and "a" keeps its quotes.
      line_out += id;
      line_out += ", \"mode\": ";
      for (const ModeName& mn : kModes)
        if (mn.mode == m) json::append_string(line_out, mn.name);
      line_out += ", \"kind\": ";
      json::append_string(line_out, kind);
      line_out += ", \"out\": ";
      json::append_string(line_out, o.out);
      line_out += "}\n";
      fwrite(line_out.data(), 1, line_out.size(), stdout);
    }
  }
  return 0;
}

int usage() {
  fputs(
      "usage: wipelet-expand --derive MODE [FILE|-]\n"
      "       wipelet-expand --batch FILE [--derive MODE]\n"
      "MODE: parse, on-drop\n",
      stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode_name = nullptr;
  const char* batch = nullptr;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    // An option given last without its value fails this test and ends in the usage branch, as its
    // leading dash keeps it from being taken as a file.
    if (strcmp(argv[i], "--derive") == 0 && i + 1 < argc) {
      mode_name = argv[++i];
    } else if (strcmp(argv[i], "--batch") == 0 && i + 1 < argc) {
      batch = argv[++i];
    } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      return usage();
    } else if (!file && (argv[i][0] != '-' || strcmp(argv[i], "-") == 0)) {
      file = argv[i];
    } else {
      return usage();
    }
  }
  std::vector<Mode> modes;
  for (const ModeName& m : kModes)
    if (!mode_name || strcmp(mode_name, m.name) == 0) modes.push_back(m.mode);
  // An unknown mode name matches no table entry and leaves `modes` empty.
  if (modes.empty() || (!batch && !mode_name) || (batch && file))
    return usage();
  try {
    if (batch) return run_batch(batch, modes);
    std::string src;
    if (!read_input(file, src)) {
      fprintf(stderr, "wipelet-expand: cannot read %s\n", file ? file : "-");
      return 1;
    }
    // Without --batch a mode name is required, so `modes` holds exactly one entry here.
    Outcome o = run(src, modes[0]);
    switch (o.kind) {
      case Kind::Ok:
        printf("%s\n", o.out.c_str());
        return 0;
      case Kind::CompileError:
        fprintf(stderr, "%u:%u: %s\n", o.pos.line, o.pos.column + 1,
                o.out.c_str());
        return 2;
      case Kind::Abort:
        fprintf(stderr, "abort: %s\n", o.out.c_str());
        return 3;
    }
  } catch (const std::bad_alloc&) {
    fputs("wipelet-expand: out of memory\n", stderr);
  }
  return 1;
}
