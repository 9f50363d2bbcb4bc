// wipelet-expand: runs the core on Rust source without a compiler.
//
//   wipelet-expand --derive MODE [FILE|-]   one definition; MODE is parse,
//                                           on-drop or wipelet
//   wipelet-expand --batch FILE [--derive MODE]
//                                           JSON lines {"id": ..., "src": ...}
//                                           in, one JSON line per input and
//                                           mode out
//   wipelet-expand [--plain] PATH...        every derive of ours in whole
//                                           source files (a directory: every
//                                           `.rs` file under it), expanded
//   wipelet-expand --report [--json | --check BASELINE] PATH...
//                                           what each derived type wipes
//
// Exit status of the single form: 0 printed tokens, 2 parse error (message
// with line and column on stderr), 3 aborted expansion, 1 usage, I/O or
// input that is not text. The file forms: 0; 2 after an error in a file or
// a derive; 1 when an input cannot be read or is not text; with --check, 3
// when the audit changed in a way that fails the check.
#include "cli/wipelet_expand.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/expansion_form.h"
#include "cli/inputs.h"
#include "cli/macro_expand.h"
#include "cli/modes.h"
#include "cli/report.h"
#include "cli/version.h"
#include "model/lex/lexer.h"
#include "support/json_lines.h"

namespace {

using namespace wl;
using namespace wl::cli;

SourcePos end_position(std::string_view src) {
  SourcePos p{1, 0};
  for (char ch : src) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      ++p.line;
      p.column = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++p.column;
    }
  }
  return p;
}

// One definition given as source text; the position of a parse error in
// `pos` (1-based column).
Outcome run_source(std::string_view src, Mode mode, SourcePos& pos) {
  // Filled by the lexer through `opts.positions` and indexed by span value. It has to outlive
  // `run_mode`, because an error's span is turned into a line and column only afterwards.
  wl::Vec<SourcePos> positions;
  Ast ast;
  LexOptions opts;
  opts.positions = &positions;
  LexResult lexed = lex(src, ast.buf, opts);
  Outcome o;
  if (!lexed.ok) {
    o.kind = Kind::CompileError;
    o.out = kLexErrorMessage;
    pos = lexed.error_pos;
  } else {
    ast.input = lexed.range;
    ast.buf.mark_as_input(ast.input);
    o = run_mode(ast, mode);
    // Only a compile error sets `pos` here. A call-site span stands for no token of the source and
    // has no entry in `positions`, so such an error is placed at the end of the text.
    if (o.kind == Kind::CompileError)
      pos = o.span == kCallSite ? end_position(src) : positions[o.span.value];
  }
  // Makes the 0-based column 1-based for both the lexer's and the derive's errors. It runs for
  // every outcome, so `pos` means something to the caller only when the kind is `CompileError`.
  ++pos.column;
  return o;
}

// Reads an input for the single and batch forms; false (after a message)
// when it cannot be read or is empty.
bool read_text(const char* path, std::string& out) {
  std::string error;
  std::string name = input_name(path);
  if (!read_input(path, out, error)) {
    fprintf(stderr, "wipelet-expand: cannot read %s: %s\n", name.c_str(),
            error.c_str());
    return false;
  }
  // An empty input counts as a failure like an unreadable one, so both forms leave with status 1
  // before anything is lexed.
  if (out.empty()) {
    fprintf(stderr, "wipelet-expand: %s: empty input\n", name.c_str());
    return false;
  }
  return true;
}

// The result is the process's exit status. `path` may be null, when no FILE was given on the
// command line.
int run_single(const char* path, Mode mode) {
  std::string src;
  if (!read_text(path, src)) return 1;
  // Checked before lexing, so that input which is not text ends with status 1 and a named file
  // instead of status 2 as a parse error.
  if (TextProblem p = check_text(src)) {
    fprintf(stderr, "wipelet-expand: %s:%u:%u: %s\n", input_name(path).c_str(),
            p.line, p.column, p.message.c_str());
    return 1;
  }
  SourcePos pos{1, 1};
  Outcome o = run_source(src, mode, pos);
  switch (o.kind) {
    case Kind::Ok:
      printf("%s\n", o.out.c_str());
      return 0;
    case Kind::CompileError:
      fprintf(stderr, "%u:%u: %s\n", pos.line, pos.column, o.out.c_str());
      return 2;
    case Kind::Abort:
      fprintf(stderr, "abort: %s\n", o.out.c_str());
      return 3;
  }
  // Each kind listed above returns from the switch; this covers a value outside them.
  return 1;
}

// Every line that is not blank is answered or reported on stderr; a bad
// line makes the exit status 1 but does not stop the others.
int run_batch(const char* path, const std::vector<Mode>& modes) {
  std::string data;
  if (!read_text(path, data)) return 1;
  std::string name = input_name(path);
  // A view into `data` that shrinks from the front as lines are taken, so `data` must stay
  // unchanged until the loop ends.
  std::string_view all(data);
  size_t line_no = 0;
  size_t answered = 0;
  int status = 0;
  std::string id, src, error, line_out;
  // Captures `line_no` by reference, so a message names the line being read at the time of the
  // call.
  auto bad_line = [&](const std::string& message) {
    fprintf(stderr, "wipelet-expand: %s:%zu: %s\n", name.c_str(), line_no,
            message.c_str());
    status = 1;
  };
  while (!all.empty()) {
    size_t nl = all.find('\n');
    // Without a newline `nl` is `npos` and `substr` takes the rest, so a last line lacking its
    // newline is still read. A file that ends in a newline leaves `all` empty and gives no extra
    // line.
    std::string_view line = all.substr(0, nl);
    all =
        nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    // Counted before blank lines are skipped, so reported numbers match those an editor shows.
    ++line_no;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    if (TextProblem p = check_text(line)) {
      bad_line("column " + std::to_string(p.column) + ": " + p.message);
      continue;
    }
    // Both strings are reused from line to line; clearing them keeps one input's values from
    // carrying over into the next.
    id.clear();
    src.clear();
    if (!json::parse_line(line, id, src, &error)) {
      bad_line("not a JSON object with a \"src\" string: " + error);
      continue;
    }
    // The raw line passed its check above, but the string taken out of the JSON is different text
    // once escapes are decoded, so it is checked by itself. It may span several lines, hence a
    // line and a column within `src`.
    if (TextProblem p = check_text(src)) {
      bad_line("\"src\" " + std::to_string(p.line) + ":" +
               std::to_string(p.column) + ": " + p.message);
      continue;
    }
    // Counts inputs, not output lines: one input run in two modes adds one.
    ++answered;
    // Each mode lexes the source afresh, as `run_source` builds its own `Ast`, so no mode sees
    // what another did to the tokens. The position is not part of the answer.
    for (Mode m : modes) {
      SourcePos pos{1, 1};
      Outcome o = run_source(src, m, pos);
      line_out.clear();
      line_out += "{\"id\": ";
      // Appended as it stands, without the quoting the other values get, so `parse_line` has to
      // hand the id over as JSON text.
      line_out += id;
      line_out += ", \"mode\": ";
      json::append_string(line_out, mode_name(m));
      line_out += ", \"kind\": ";
      json::append_string(line_out, kind_name(o.kind));
      line_out += ", \"out\": ";
      json::append_string(line_out, o.out);
      line_out += "}\n";
      fwrite(line_out.data(), 1, line_out.size(), stdout);
    }
  }
  // Reached with both at zero only when every line was blank. An input whose derive fails still
  // counts as answered and leaves the status at 0.
  if (answered == 0 && status == 0) {
    fprintf(stderr, "wipelet-expand: %s: no JSON lines\n", name.c_str());
    status = 1;
  }
  return status;
}

const char kUsage[] =
    "usage: wipelet-expand --derive MODE [FILE|-]\n"
    "       wipelet-expand --batch FILE [--derive MODE]\n"
    "       wipelet-expand [--plain] PATH...\n"
    "       wipelet-expand --report [--json | --check BASELINE] PATH...\n"
    "MODE: parse, on-drop, wipelet\n";

// Printed straight after `kUsage`, which is why it opens with an empty line.
const char kHelp[] =
    "\n"
    "Runs the Wipelet and WipeletOnDrop derives without a compiler.\n"
    "\n"
    "  --derive MODE FILE   one definition: parse and print it back, or "
    "expand\n"
    "                       it with one derive (stdin when FILE is - or "
    "absent)\n"
    "  --batch FILE         JSON lines {\"id\": ..., \"src\": ...}, one answer "
    "a\n"
    "                       line and mode\n"
    "  PATH...              every derive of ours in whole Rust files, "
    "expanded\n"
    "                       (a directory: every .rs file under it)\n"
    "  --plain              lay the expansion out without rustfmt\n"
    "  --report             what each derived type wipes, as Markdown\n"
    "  --json               the report as JSON\n"
    "  --check BASELINE     the changes from a JSON report written before\n"
    "  --target TRIPLE      evaluate cfg for this target (default: the host)\n"
    "  --release            without `debug_assertions`\n"
    "  --edition YEAR       lex as that edition: 2015, 2018, 2021 (default)\n"
    "                       or 2024\n"
    "  --cfg SPEC           a cfg set: `NAME` or `NAME=\"VALUE\"` (as\n"
    "                       `feature=\"x\"`; repeatable)\n"
    "  --annotate github|none  with --check, also each change as a GitHub\n"
    "                       workflow command (github by default when\n"
    "                       GITHUB_ACTIONS=true)\n"
    "  --macros PATH...     each file with the uses of its own macros\n"
    "                       replaced by what they make\n"
    "  --help, --version\n"
    "\n"
    "For a whole crate, use `cargo wipelet` (cargo wipelet --help).\n"
    "Exit status: 0; 2 after an error in a file or a derive; 1 when an input\n"
    "cannot be read or is not text (or for a usage error); with --check, 3\n"
    "when the audit changed in a way that fails the check.\n";

// Returns the status for a usage error, so a caller can write `return usage();`.
int usage() {
  fputs(kUsage, stderr);
  return 1;
}

}  // namespace

// Parses the options, rejects combinations that make no sense, then runs one form and returns its
// exit status.
extern "C" int wipelet_expand_main(int argc, char** argv) {
  use_binary_streams();
  const char* mode_arg = nullptr;
  const char* batch = nullptr;
  const char* check = nullptr;
  const char* annotate_arg = nullptr;
  bool report = false, json = false, plain = false, macros = false;
  std::vector<const char*> files;
  BuildConfig build;
  const char* edition = "2021";
  // An option that takes a value matches only when an argument follows it. A trailing `--check`
  // therefore falls through to the last branch and gives the usage error. The value is taken
  // whatever it looks like, even with a leading dash. A repeated option keeps its last value,
  // except `--cfg`, which collects them.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      // Acts as soon as it is met: options after it are not looked at, while an unknown one before
      // it has already ended in the usage error.
      printf("%s%s", kUsage, kHelp);
      return 0;
    } else if (strcmp(a, "--version") == 0 || strcmp(a, "-V") == 0) {
      printf("wipelet-expand %s\n", kVersion);
      return 0;
    } else if (strcmp(a, "--derive") == 0 && i + 1 < argc) {
      mode_arg = argv[++i];
    } else if (strcmp(a, "--batch") == 0 && i + 1 < argc) {
      batch = argv[++i];
    } else if (strcmp(a, "--check") == 0 && i + 1 < argc) {
      check = argv[++i];
    } else if (strcmp(a, "--target") == 0 && i + 1 < argc) {
      build.target = argv[++i];
    } else if (strcmp(a, "--cfg") == 0 && i + 1 < argc) {
      build.cfg.push_back(argv[++i]);
    } else if (strcmp(a, "--edition") == 0 && i + 1 < argc) {
      edition = argv[++i];
    } else if (strcmp(a, "--release") == 0) {
      build.release = true;
    } else if (strcmp(a, "--annotate") == 0 && i + 1 < argc) {
      annotate_arg = argv[++i];
    } else if (strcmp(a, "--report") == 0) {
      report = true;
    } else if (strcmp(a, "--json") == 0) {
      json = true;
    } else if (strcmp(a, "--plain") == 0) {
      plain = true;
    } else if (strcmp(a, "--macros") == 0) {
      macros = true;
    } else if (strcmp(a, "--") == 0) {
      // Everything after `--` is a path, even when it begins with a dash.
      for (++i; i < argc; ++i) files.push_back(argv[i]);
    } else if (a[0] != '-' || strcmp(a, "-") == 0) {
      files.push_back(a);
    } else {
      return usage();
    }
  }
  Annotate annotate = Annotate::Auto;
  // Without `--derive` this holds every mode in `kModes`, with it the one of that name. An unknown
  // name leaves it empty, which the check below turns into a usage error.
  std::vector<Mode> modes;
  for (const ModeName& m : kModes)
    if (!mode_arg || strcmp(mode_arg, m.name) == 0) modes.push_back(m.mode);
  bool file_form = !batch && !mode_arg;
  // `--batch` may be combined with `--derive`, which narrows its modes, but not with paths.
  // `parse_annotate` stands last because it also stores its result in `annotate`, and it runs only
  // when `--check` was given.
  if (modes.empty() || (batch && !files.empty()) ||
      (!file_form && (report || json || plain || check)) ||
      (mode_arg && !batch && files.size() > 1) ||
      (file_form && files.empty()) || ((json || check) && !report) ||
      (json && check) || (plain && report) ||
      (macros && (!file_form || report || plain)) ||
      (annotate_arg && (!check || !parse_annotate(annotate_arg, annotate))))
    return usage();
  try {
    // Tested before `mode_arg`, since a batch run may have both set.
    if (batch) return run_batch(batch, modes);
    if (mode_arg)
      return run_single(files.empty() ? nullptr : files[0], modes[0]);
    Inputs in;
    std::string problem;
    // Failing to learn the target is fatal only when the user asked for a target or a cfg, or some
    // names are already decided. Otherwise the run goes on with a warning.
    if (!learn_target(build, problem)) {
      if (!build.target.empty() || !build.base.decided.empty() ||
          !build.cfg.empty()) {
        fprintf(stderr, "wipelet-expand: %s\n", problem.c_str());
        return 1;
      }
      fprintf(stderr,
              "wipelet-expand: cannot learn the host's cfgs (%s): target "
              "names are left unset\n",
              problem.c_str());
    }
    // Copied after `learn_target` has worked on `build`, and the configuration and edition are in
    // place before the first path is added.
    in.build = build;
    in.files_settings.config = build.base;
    in.files_settings.edition = atoi(edition);
    for (const char* f : files) add_path(in, f);
    if (report) return report_inputs(in, json, check ? check : "", annotate);
    if (macros) return print_macro_expanded(in);
    return expand_inputs(in, plain ? Layout::Plain : Layout::Auto);
  } catch (const std::bad_alloc&) {
    // Writes a fixed string, so reporting the failure needs no string built on the heap. Like the
    // handler below, it then falls through to status 1.
    fputs("wipelet-expand: out of memory\n", stderr);
  } catch (...) {  // nothing may unwind into the Rust caller
    fputs("wipelet-expand: internal error\n", stderr);
  }
  return 1;
}
