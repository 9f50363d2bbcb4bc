/*
 * Reads the files, folders or standard input named to the tool and gathers them, scanned, in one
 * Inputs along with the errors and the exit status. add_path turns a folder into a sorted list and
 * hands each file to read_source_file, which checks the text, scans it and keeps the result when
 * it lexes. Failures go into `in.errors` and `in.status` rather than ending the run, so the files
 * after a bad one are still read. prune_notes and note_when_no_derives judge all files together,
 * so they belong after the last one is read.
 */
#include "cli/inputs.h"

#include <stdio.h>

#include <algorithm>

#include "cli/cli_io.h"
#include "cli/paths.h"

namespace wl {
namespace cli {

const char* program_name = "wipelet-expand";

namespace {

const char kNoDerives[] =
    "no struct, enum or union derives Wipelet or WipeletOnDrop";

bool exists(const std::string& path) {
  return is_file(path) || is_directory(path);
}

// A cargo build folder: `target` beside a manifest, or one cargo marked.
bool is_build_dir(const std::string& parent, const std::string& name,
                  const std::string& full) {
  return name == "target" &&
         (exists(parent + "/Cargo.toml") || exists(full + "/CACHEDIR.TAG") ||
          exists(full + "/.rustc_info.json"));
}

// Every `.rs` file under `dir`, sorted, found without recursion; a folder
// reached again through a symbolic link is walked once, and build folders
// not at all.
void rust_files_under(const std::string& dir, std::vector<std::string>& out) {
  std::vector<std::string> pending{dir};
  std::set<std::string> walked;
  while (!pending.empty()) {
    std::string d = pending.back();
    pending.pop_back();
    // Marked by real path before it is listed, so a link back to a parent folder ends here instead
    // of leading round in a circle.
    if (!walked.insert(real_path(d)).second) continue;
    std::vector<std::string> names;
    if (!list_directory(d, names)) continue;
    for (const std::string& name : names) {
      std::string full = d + (d.back() == '/' ? "" : "/") + name;
      if (is_directory(full)) {
        if (!is_build_dir(d, name, full)) pending.push_back(full);
      } else if (name.size() > 3 &&
                 name.compare(name.size() - 3, 3, ".rs") == 0)
        out.push_back(full);
    }
  }
  // The stack takes folders last in, first out, so name order exists only after this sort.
  std::sort(out.begin(), out.end());
}

}  // namespace

SourceUnit* read_source_file(Inputs& in, const char* path,
                             const std::string& name, const std::string& module,
                             const std::vector<std::string>& cfg,
                             const ReadSettings& settings,
                             MacroContext macros) {
  std::string text, error;
  if (!read_input(path, text, error)) {
    fprintf(stderr, "%s: cannot read %s: %s\n", program_name, name.c_str(),
            error.c_str());
    in.errors.push_back(InputError{name, 0, 0, "cannot read: " + error});
    // Set outright, without a test, because 1 wins over an earlier 2.
    in.status = 1;
    return nullptr;
  }
  if (TextProblem p = check_text(text)) {
    add_error(in, name, SourcePos{p.line, p.column}, p.message, 1);
    return nullptr;
  }
  auto unit = std::make_unique<SourceUnit>();
  unit->name = name;
  unit->package = settings.package;
  unit->target = settings.target;
  unit->scan.edition = settings.edition;
  unit->scan.our_crates = settings.our_crates;
  // A caller that passes no table gets a fresh one for this file, so macros of one file given by
  // name are not visible in the next.
  if (!macros.table) macros.table = std::make_shared<MacroTable>();
  macros.file = name;
  scan_source(text, unit->scan, settings.config, module, cfg, &macros);
  if (!unit->scan.lexed) {
    const SourcePos& e = unit->scan.lex_error;
    add_error(in, name, SourcePos{e.line, e.column + 1}, kLexErrorMessage, 2);
    return nullptr;
  }
  // A file given by name is a crate of its own: its exported macros are all
  // known by now.
  if (!in.crate_mode) expand_pending_uses(unit->scan, settings.config);
  for (const CfgProblem& p : unit->scan.cfg_problems)
    add_error(in, name, token_position(unit->scan, p.at), p.message, 2);
  // The file is kept either way; this only settles the message. A folder walk counts such files
  // for one summary line, and crate mode leaves it to note_when_no_derives.
  if (unit->scan.items.empty() && unit->scan.unseen.empty()) {
    if (in.walking)
      ++in.skipped_files;
    else if (!in.crate_mode)
      fprintf(stderr, "%s: %s: %s\n", program_name, name.c_str(), kNoDerives);
  }
  in.files.push_back(std::move(unit));
  // The pointer stays good while more files are added, since `files` holds unique_ptrs and its
  // growth moves those, not the units.
  return in.files.back().get();
}

void add_error(Inputs& in, const std::string& file, SourcePos pos,
               const std::string& message, int status) {
  fprintf(stderr, "%s:%u:%u: %s\n", file.c_str(), pos.line, pos.column,
          message.c_str());
  in.errors.push_back(InputError{file, pos.line, pos.column, message});
  // From 0 either status is taken; after that only 1 can replace 2. Errors of status 2, 1, 2 in
  // turn leave 2, then 1, then still 1.
  if (in.status == 0 || (status == 1 && in.status != 1)) in.status = status;
}

void add_path(Inputs& in, const char* path) {
  std::string given = portable_path(path);
  in.scope.insert(given == "-" ? input_name(path) : normal_path(given));
  if (given != "-" && is_directory(given)) {
    std::vector<std::string> found;
    rust_files_under(given, found);
    in.walking = true;
    in.skipped_files = 0;
    for (const std::string& f : found) {
      std::string real = real_path(f);
      if (!in.loaded.insert(real).second) continue;
      // Named by where it is, not by the links that led to it.
      std::string name = shown_path(real, std::string());
      in.scope.insert(name);
      read_source_file(in, f.c_str(), name, std::string(), {},
                       in.files_settings);
    }
    in.walking = false;
    if (in.skipped_files)
      fprintf(stderr, "%s: %s: %zu of %zu files without derives of ours\n",
              program_name, normal_path(given).c_str(), in.skipped_files,
              found.size());
    return;
  }
  read_source_file(in, path, input_name(path), std::string(), {},
                   in.files_settings);
}

void prune_notes(Inputs& in) {
  for (const auto& u : in.files) drop_unseen_of_expanded_macros(u->scan);
  // One rename in any file keeps the notes of all of them, since a glob elsewhere could then bring
  // in a derive under the new name.
  for (const auto& u : in.files)
    for (const ImportNote& n : u->scan.notes)
      if (n.kind == ImportNote::Kind::Rename) return;
  for (const auto& u : in.files) {
    std::vector<ImportNote>& notes = u->scan.notes;
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [](const ImportNote& n) {
                                 return n.kind == ImportNote::Kind::CrateGlob;
                               }),
                notes.end());
  }
}

void note_when_no_derives(const Inputs& in) {
  if (!in.crate_mode || in.files.empty()) return;
  for (const auto& u : in.files)
    if (!u->scan.items.empty() || !u->scan.unseen.empty()) return;
  fprintf(stderr, "%s: %s in %zu files\n", program_name, kNoDerives,
          in.files.size());
}

}  // namespace cli
}  // namespace wl
