#include "cli/expand_file.h"

#include <stdio.h>

#include "cli/cli_io.h"
#include "cli/expansion.h"
#include "cli/rust_format.h"

namespace wl {
namespace cli {

bool load_file(const char* path, std::string& name, ScannedFile& file,
               int& status) {
  name = input_name(path);
  std::string text, error;
  if (!read_input(path, text, error)) {
    fprintf(stderr, "wipelet-expand: cannot read %s: %s\n", name.c_str(),
            error.c_str());
    status = 1;
    return false;
  }
  if (text.empty()) {
    fprintf(stderr, "wipelet-expand: %s: empty input\n", name.c_str());
    status = 1;
    return false;
  }
  if (TextProblem p = check_text(text)) {
    fprintf(stderr, "%s:%u:%u: %s\n", name.c_str(), p.line, p.column,
            p.message.c_str());
    status = 1;
    return false;
  }
  scan_source(text, file);
  if (!file.lexed) {
    report_error(name,
                 SourcePos{file.lex_error.line, file.lex_error.column + 1},
                 kLexErrorMessage, status);
    return false;
  }
  if (file.items.empty())
    fprintf(stderr,
            "wipelet-expand: %s: no struct, enum or union derives Wipelet or "
            "WipeletOnDrop\n",
            name.c_str());
  return true;
}

void report_error(const std::string& name, SourcePos pos,
                  const std::string& message, int& status) {
  fprintf(stderr, "%s:%u:%u: %s\n", name.c_str(), pos.line, pos.column,
          message.c_str());
  if (status == 0) status = 2;
}

std::string item_path(const ScannedFile& file, const ScannedItem& item) {
  std::string s = item.module;
  if (!s.empty()) s += "::";
  if (item.ident != kNone) s += file.buf.text_of(item.ident);
  return s;
}

DeriveResult run_item_derive(const ScannedFile& file, const ScannedItem& item,
                             size_t k) {
  DeriveResult r;
  const DeriveUse& d = item.derives[k];
  if (!item.is_type) {  // the compiler points at the attribute
    r.pos = span_position(file, kCallSite, item.attrs[d.attr]);
    r.message =
        "`derive` may only be applied to `struct`s, `enum`s and `union`s";
    return r;
  }
  Ast ast;
  derive_input(file, item, k, ast);
  Outcome o =
      run_mode(ast, d.derive == Derive::Wipelet ? Mode::Wipelet : Mode::OnDrop);
  switch (o.kind) {
    case Kind::Ok:
      r.ok = true;
      r.tokens = std::move(o.out);
      break;
    case Kind::CompileError:  // at the error's span
      r.pos = span_position(file, o.span, d.path);
      r.message = std::move(o.out);
      break;
    case Kind::Abort:  // at the derive's name, as a derive's panic
      r.pos = span_position(file, kCallSite, d.path);
      r.message = std::move(o.out);
      break;
  }
  return r;
}

int expand_files(const std::vector<const char*>& files, Layout layout) {
  int status = 0;
  std::string rustfmt = layout == Layout::Auto ? find_rustfmt() : "";
  bool printed = false;
  for (const char* path : files) {
    std::string name;
    ScannedFile file;
    if (!load_file(path, name, file, status)) continue;
    // Comment and tokens of each expansion, in source order.
    std::vector<std::pair<std::string, std::string>> chunks;
    for (const ScannedItem& item : file.items) {
      for (size_t k = 0; k < item.derives.size(); ++k) {
        DeriveResult r = run_item_derive(file, item, k);
        if (!r.ok) {
          report_error(name, r.pos, r.message, status);
          continue;
        }
        SourcePos line = span_position(file, kCallSite, item.ident);
        std::string comment = "// #[derive(";
        comment += derive_name(item.derives[k].derive);
        comment += ")] ";
        comment += file.buf.text_of(item.keyword);
        comment += ' ';
        comment += item_path(file, item);
        comment += " at " + name + ":" + std::to_string(line.line);
        chunks.emplace_back(std::move(comment), std::move(r.tokens));
      }
    }
    if (chunks.empty()) continue;
    std::string text;
    bool formatted = false;
    if (!rustfmt.empty()) {
      std::string source;
      for (const auto& c : chunks) source += c.first + "\n" + c.second + "\n\n";
      formatted = run_rustfmt(rustfmt, source, text);
    }
    if (!formatted) {
      text.clear();
      for (size_t i = 0; i < chunks.size(); ++i) {
        if (i > 0) text += '\n';
        text += chunks[i].first + "\n" + plain_layout(chunks[i].second);
      }
    }
    if (printed) fputc('\n', stdout);
    fwrite(text.data(), 1, text.size(), stdout);
    printed = true;
  }
  return status;
}

}  // namespace cli
}  // namespace wl
