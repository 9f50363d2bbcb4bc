/*
 * Runs every derive found in the loaded inputs and prints the expansions to stdout, one commented
 * chunk per derive, while errors and notes go to stderr. A first pass over the files gathers
 * comment and token pairs; a second lays them out, through rustfmt when it is available and
 * plainly otherwise. The inputs must already be loaded, and the returned status covers both
 * loading and expansion.
 */
#include "cli/expansion_form.h"

#include <stdio.h>

#include "cli/item_derive.h"
#include "cli/rustfmt.h"
#include "cli/token_layout.h"

namespace wl {
namespace cli {

int expand_inputs(Inputs& in, Layout layout) {
  std::string rustfmt = layout == Layout::Auto ? find_rustfmt() : "";
  // Must precede the loop, which prints the notes this removes. It looks at all files together,
  // since a rename note in one keeps the glob notes of every file.
  prune_notes(in);
  // Comment and tokens of each expansion, in source order, by file.
  std::vector<std::vector<std::pair<std::string, std::string>>> by_file;
  for (const auto& unit : in.files) {
    const ScannedFile& file = unit->scan;
    const std::string& name = unit->name;
    std::vector<std::pair<std::string, std::string>> chunks;
    for (const ScannedItem& item : file.items) {
      for (size_t k = 0; k < item.derives.size(); ++k) {
        DeriveResult r = run_item_derive(file, item, k);
        if (!r.ok) {
          // One failed derive does not stop the rest. Status 2 is recorded only over 0, so an
          // earlier 1 stays.
          add_error(in, name, r.pos, r.message, 2);
          continue;
        }
        const DeriveUse& d = item.derives[k];
        SourcePos line = item_position(file, item);
        std::string comment = "// #[derive(";
        comment += derive_name(d.derive);
        comment += ")] ";
        comment += file.buf.text_of(item.keyword);
        comment += ' ';
        comment += item_path(file, item);
        comment += " at " + name + ":" + std::to_string(line.line);
        if (item.made >= 0)
          comment += ", made by " + made_label(file, item, name);
        if (!d.name.empty()) comment += ", written `" + d.name + "`";
        if (!d.cfg_attr.empty())
          comment += ", under cfg_attr(" + d.cfg_attr + ")";
        if (!item.cfg.empty()) comment += ", under " + cfg_label(item.cfg);
        chunks.emplace_back(std::move(comment), std::move(r.tokens));
      }
    }
    for (const UnseenDerive& u : file.unseen) {
      SourcePos p = token_position(file, u.at);
      fprintf(stderr, "%s:%u:%u: not expanded: derive(%s) %s\n", name.c_str(),
              p.line, p.column, u.derive.c_str(), u.reason.c_str());
    }
    for (const ImportNote& n : file.notes) {
      SourcePos p = token_position(file, n.at);
      fprintf(stderr, "%s:%u:%u: note: %s\n", name.c_str(), p.line, p.column,
              n.text.c_str());
    }
    for (const UnknownCfgUse& u : file.unknown_cfg) {
      SourcePos p = token_position(file, u.at);
      fprintf(stderr,
              "%s:%u:%u: note: cfg `%s` is not set by the configuration and "
              "taken as unset (%s); pass `--cfg '%s'` if the build sets it\n",
              name.c_str(), p.line, p.column, u.name.c_str(), u.what.c_str(),
              u.name.c_str());
    }
    // Files with no expansion are left out, so from here an index counts entries of by_file, not
    // of in.files.
    if (!chunks.empty()) by_file.push_back(std::move(chunks));
  }
  // rustfmt once for all files: a child process per file costs more than
  // the formatting.
  std::vector<std::string> texts;
  // All false at first, so without rustfmt every file takes the plain layout below.
  std::vector<bool> formatted(by_file.size(), false);
  if (!rustfmt.empty()) {
    std::vector<std::string> sources;
    for (const auto& chunks : by_file) {
      std::string source;
      // The newline after the comment is needed: without it the tokens would become part of the
      // `//` line.
      for (const auto& c : chunks) source += c.first + "\n" + c.second + "\n\n";
      sources.push_back(std::move(source));
    }
    run_rustfmt_each(rustfmt, sources, texts, formatted);
  }
  // Without rustfmt texts is still empty here, and the loop indexes it by file.
  texts.resize(by_file.size());
  for (size_t f = 0; f < by_file.size(); ++f) {
    std::string& text = texts[f];
    if (!formatted[f]) {
      const auto& chunks = by_file[f];
      text.clear();
      for (size_t i = 0; i < chunks.size(); ++i) {
        if (i > 0) text += '\n';
        text += chunks[i].first + "\n" + plain_layout(chunks[i].second);
      }
    }
    if (f > 0) fputc('\n', stdout);
    fwrite(text.data(), 1, text.size(), stdout);
  }
  note_when_no_derives(in);
  return in.status;
}

}  // namespace cli
}  // namespace wl
