// rust-tokens FILE: the tokens of a Rust source file, one per line, for
// comparisons that must not depend on layout. Comments are dropped (doc
// comments become `doc` attributes); a group prints its two delimiters.
// Exit status 2 when the file does not lex, 1 when it cannot be read.
#include <stdio.h>

#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "model/lex/lexer.h"

int main(int argc, char** argv) {
  using namespace wl;
  if (argc != 2) {
    fputs("usage: rust-tokens FILE|-\n", stderr);
    return 1;
  }
  std::string src, error;
  if (!cli::read_input(argv[1], src, error)) {
    fprintf(stderr, "rust-tokens: cannot read %s: %s\n", argv[1],
            error.c_str());
    return 1;
  }
  TokenBuffer buf;
  LexResult lexed = lex(src, buf, LexOptions{});
  if (!lexed.ok) {
    fprintf(stderr, "rust-tokens: %s:%u:%u: %s\n", argv[1],
            lexed.error_pos.line, lexed.error_pos.column + 1, kLexErrorMessage);
    return 2;
  }
  static const char kOpen[] = "({[", kClose[] = ")}]";
  std::string out;
  wl::Vec<TokenIndex> open;  // groups still open
  auto close_groups = [&](TokenIndex i) {
    while (!open.empty() && i >= buf[open.back()].end) {
      Delimiter d = buf[open.back()].delim;
      if (d != Delimiter::None) (out += kClose[static_cast<int>(d)]) += '\n';
      open.pop_back();
    }
  };
  for (TokenIndex i = lexed.range.begin; i < lexed.range.end; ++i) {
    close_groups(i);
    if (buf[i].kind == TokenKind::Group) {
      Delimiter d = buf[i].delim;
      if (d != Delimiter::None) (out += kOpen[static_cast<int>(d)]) += '\n';
      open.push_back(i);
    } else {
      (out += buf.text_of(i)) += '\n';
    }
  }
  close_groups(lexed.range.end);
  fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
