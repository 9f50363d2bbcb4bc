#include "cli/expand_file.h"

#include <stdio.h>

#include <algorithm>
#include <functional>
#include <map>

#include "cli/cli_io.h"
#include "cli/expansion.h"
#include "cli/rust_format.h"

namespace wl {
namespace cli {

// The pointer itself is not const, so an entry point can put another name here; messages read it
// when they are printed.
const char* program_name = "wipelet-expand";

namespace {

// Shared by the message load gives for one file and the one note_when_no_derives gives for a whole
// crate.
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
  std::sort(out.begin(), out.end());
}

// `src/lib.rs` gives `src`, `lib.rs` gives `.` and `/lib.rs` gives `/`.
std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `given` (a `#[path]`, which on Windows may use `\`) under `dir`.
std::string join(const std::string& dir, const std::string& given) {
  std::string rel = portable_path(given);
  if (is_absolute(rel)) return rel;
  return dir == "." ? rel : dir + "/" + rel;
}

// `a/b/../c` as `a/c`, `./x` as `x`: the path as a reader wants it.
std::string normal(const std::string& path) {
  // The work is done on the text alone: the file system is not asked, so symbolic links are not
  // resolved here.
  std::vector<std::string> parts;
  bool absolute = !path.empty() && path[0] == '/';
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(i, slash - i);
    if (part == "..") {
      // `..` takes back the last named part. With none to take back it stays in a relative path
      // and vanishes in an absolute one: `../../x` is kept as it is, `/../x` becomes `/x`.
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = slash + 1;
  }
  std::string s = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) s += (k ? "/" : "") + parts[k];
  return s.empty() ? "." : s;
}

// A crate's path as shown: relative to `root` (or the working directory)
// when under it.
std::string shown(const std::string& path, const std::string& root) {
  std::string p = normal(path);
  std::string cwd = root.empty() ? current_dir() : normal(root);
  if (cwd.empty()) return p;
  if (p.size() > cwd.size() && p.compare(0, cwd.size(), cwd) == 0 &&
      p[cwd.size()] == '/')
    return p.substr(cwd.size() + 1);
  return p;
}

// Reads and scans one file; null (after the error) when it cannot be read,
// is not text, or does not lex.
SourceUnit* load(Inputs& in, const char* path, const std::string& name,
                 const std::string& module, const std::vector<std::string>& cfg,
                 const ReadSettings& settings,
                 MacroContext macros = MacroContext()) {
  std::string text, error;
  if (!read_input(path, text, error)) {
    fprintf(stderr, "%s: cannot read %s: %s\n", program_name, name.c_str(),
            error.c_str());
    in.errors.push_back(InputError{name, 0, 0, "cannot read: " + error});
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
  if (unit->scan.items.empty() && unit->scan.unseen.empty()) {
    if (in.walking)
      ++in.skipped_files;
    else if (!in.crate_mode)
      fprintf(stderr, "%s: %s: %s\n", program_name, name.c_str(), kNoDerives);
  }
  in.files.push_back(std::move(unit));
  return in.files.back().get();
}

// A file of the crate to read: where the compiler looks for the files of
// its `mod NAME;` (`base`) and of its `#[path]` modules (`file_dir`).
struct ModuleFile {
  std::string path;
  std::string base, file_dir;
  std::string module;
  std::vector<std::string> cfg;    // the predicates its `mod` stands under
  std::vector<std::string> chain;  // real paths of the files declaring it
  int macro_scope = -1;            // the macros in textual scope at its `mod`
};

ModuleFile module_file_at(const std::string& path, bool owns_dir);

// Where the file of `m`, declared in the file `mf`, is (path empty when
// none is there): its module path in `module`, the places looked at in
// `tried`.
ModuleFile module_file_of(const ModuleFile& mf, const ModuleDecl& m,
                          std::string& module,
                          std::vector<std::string>& tried) {
  std::string dir = mf.base;
  module = mf.module;
  for (const auto& e : m.enclosing) {
    dir = join(dir, e.second.empty() ? e.first : e.second);
    module += (module.empty() ? "" : "::") + e.first;
  }
  if (m.in_block) module = m.block_path;
  module += (module.empty() ? "" : "::") + m.name;
  ModuleFile next;
  if (!m.path_attr.empty()) {
    std::string p = join(m.enclosing.empty() ? mf.file_dir : dir, m.path_attr);
    tried.push_back(p);
    if (is_file(p)) next = module_file_at(p, true);
  } else {
    std::string flat = join(dir, m.name + ".rs");
    std::string nested = join(dir, m.name + "/mod.rs");
    tried = {flat, nested};
    if (is_file(flat))
      next = module_file_at(flat, false);
    else if (is_file(nested))
      next = module_file_at(nested, true);
  }
  return next;
}

// A module file found at `path`: a crate root, `mod.rs` or `#[path]` file
// (`owns_dir`) has its children beside it, any other in a folder named
// after it.
ModuleFile module_file_at(const std::string& path, bool owns_dir) {
  ModuleFile mf;
  mf.path = path;
  mf.file_dir = dir_of(path);
  mf.base = mf.file_dir;
  if (!owns_dir) {
    std::string file = path.substr(path.rfind('/') + 1);
    mf.base = join(mf.file_dir, file.substr(0, file.size() - 3));
  }
  return mf;
}

}  // namespace

void add_error(Inputs& in, const std::string& file, SourcePos pos,
               const std::string& message, int status) {
  fprintf(stderr, "%s:%u:%u: %s\n", file.c_str(), pos.line, pos.column,
          message.c_str());
  in.errors.push_back(InputError{file, pos.line, pos.column, message});
  // Status 1 replaces 0 or 2, while 2 replaces only 0: errors of status 2, 1, 2 in that order
  // leave 1.
  if (in.status == 0 || (status == 1 && in.status != 1)) in.status = status;
}

void add_path(Inputs& in, const char* path) {
  std::string given = portable_path(path);
  in.scope.insert(given == "-" ? input_name(path) : normal(given));
  if (given != "-" && is_directory(given)) {
    std::vector<std::string> found;
    rust_files_under(given, found);
    in.walking = true;
    in.skipped_files = 0;
    for (const std::string& f : found) {
      std::string real = real_path(f);
      if (!in.loaded.insert(real).second) continue;
      // Named by where it is, not by the links that led to it.
      std::string name = shown(real, std::string());
      in.scope.insert(name);
      load(in, f.c_str(), name, std::string(), {}, in.files_settings);
    }
    in.walking = false;
    if (in.skipped_files)
      fprintf(stderr, "%s: %s: %zu of %zu files without derives of ours\n",
              program_name, normal(given).c_str(), in.skipped_files,
              found.size());
    return;
  }
  load(in, path, input_name(path), std::string(), {}, in.files_settings);
}

void add_crate_target(Inputs& in, const std::string& root,
                      const ReadSettings& settings) {
  std::vector<ModuleFile> pending{module_file_at(real_path(root), true)};
  auto macros = std::make_shared<MacroTable>();  // the target's
  size_t first_file = in.files.size();
  // `#[macro_use] mod NAME;` files, read while the file declaring them is
  // (its later items see their macros), by real path; their own module
  // declarations are followed when the walk comes to them.
  std::map<std::string, SourceUnit*> read_early;
  const ModuleFile* reading = nullptr;  // the file being read
  std::function<int(const ModuleDecl&, int)> module_macros =
      [&](const ModuleDecl& m, int scope) {
        if (m.in_block && m.path_attr.empty()) return scope;
        std::string module;
        std::vector<std::string> tried;
        ModuleFile next = module_file_of(*reading, m, module, tried);
        if (next.path.empty()) return scope;  // reported when followed
        std::string real = real_path(next.path);
        for (const std::string& c : reading->chain)
          if (c == real) return scope;
        auto early = read_early.find(real);
        if (early != read_early.end())
          return early->second ? early->second->scan.macro_scope_end : scope;
        if (in.loaded.count(real)) return scope;
        in.loaded.insert(real);
        next.module = module;
        next.cfg = m.cfg;
        next.chain = reading->chain;
        next.chain.push_back(real_path(reading->path));
        const ModuleFile* outer = reading;
        reading = &next;
        std::string name = shown(next.path, in.root);
        SourceUnit* unit =
            load(in, next.path.c_str(), name, next.module, next.cfg, settings,
                 MacroContext{macros, scope, name, module_macros});
        reading = outer;
        read_early[real] = unit;
        return unit ? unit->scan.macro_scope_end : scope;
      };
  while (!pending.empty()) {
    ModuleFile mf = std::move(pending.back());
    pending.pop_back();
    std::string real = real_path(mf.path);
    SourceUnit* unit = nullptr;
    if (!in.loaded.insert(real).second) {
      auto early = read_early.find(real);
      if (early == read_early.end() || !early->second) continue;
      unit = early->second;  // its declarations are followed now
      early->second = nullptr;
    }
    std::string name = shown(mf.path, in.root);
    if (!unit) {
      reading = &mf;
      unit = load(in, mf.path.c_str(), name, mf.module, mf.cfg, settings,
                  MacroContext{macros, mf.macro_scope, name, module_macros});
      reading = nullptr;
    }
    if (!unit) continue;
    std::vector<std::string> chain = mf.chain;
    chain.push_back(real);
    // What it declares, pushed in reverse, so files load in source order.
    std::vector<ModuleFile> found;
    for (const IncludeDecl& d : unit->scan.includes) {
      if (d.out_dir && settings.out_dir.empty()) {
        unit->scan.unseen.push_back(UnseenDerive{
            d.at, "include!",
            "the file `OUT_DIR" + d.file +
                "` is written by the build script; OUT_DIR is not known "
                "without building (--build-scripts)"});
        continue;
      }
      ModuleFile next = mf;
      next.path =
          d.out_dir ? settings.out_dir + d.file : join(mf.file_dir, d.file);
      next.module = d.module;
      next.cfg = d.cfg;
      next.chain = chain;
      if (!is_file(next.path)) {
        add_error(in, name, token_position(unit->scan, d.at),
                  "couldn't read `" + shown(next.path, in.root) +
                      "`: the file `include!` names is not found",
                  1);
        continue;
      }
      found.push_back(std::move(next));
    }
    for (const ModuleDecl& m : unit->scan.modules) {
      SourcePos at = token_position(unit->scan, m.ident);
      if (m.in_block && m.path_attr.empty()) {
        add_error(in, name, at,
                  "cannot declare a non-inline module inside a block unless "
                  "it has a path attribute",
                  1);
        continue;
      }
      std::string module;
      std::vector<std::string> tried;
      ModuleFile next = module_file_of(mf, m, module, tried);
      if (next.path.empty() && !m.undecided.empty()) {
        // Which file is read depends on what the build sets: not an error
        // of the crate, a file the audit cannot see.
        std::string names;
        for (const std::string& u : m.undecided)
          names += (names.empty() ? "`" : ", `") + u + "`";
        unit->scan.unseen.push_back(UnseenDerive{
            m.ident, "mod " + m.name,
            "the module's file is not read: it depends on " + names +
                ", which the configuration does not set (pass --cfg)"});
        continue;
      }
      if (next.path.empty()) {
        std::string looked;
        for (const std::string& t : tried)
          looked += (looked.empty() ? "" : " or ") + shown(t, in.root);
        add_error(in, name, at,
                  "file not found for module `" + m.name + "` (looked for " +
                      looked + ")",
                  1);
        continue;
      }
      std::string next_real = real_path(next.path);
      bool circular = false;
      std::string cycle;
      for (const std::string& c : chain) {
        circular |= c == next_real;
        if (circular) cycle += shown(c, in.root) + " -> ";
      }
      if (circular) {
        add_error(in, name, at,
                  "circular modules: " + cycle + shown(next_real, in.root), 1);
        continue;
      }
      next.module = module;
      next.cfg = m.cfg;
      next.chain = chain;
      next.macro_scope = m.macro_scope;
      found.push_back(std::move(next));
    }
    for (size_t k = found.size(); k-- > 0;)
      pending.push_back(std::move(found[k]));
  }
  // Uses of exported macros defined further on, now that all are known.
  for (size_t f = first_file; f < in.files.size(); ++f)
    expand_pending_uses(in.files[f]->scan, settings.config);
}

void prune_notes(Inputs& in) {
  for (const auto& u : in.files) drop_unseen_of_expanded_macros(u->scan);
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

std::string item_path(const ScannedFile& file, const ScannedItem& item) {
  std::string s = item.module;
  if (!s.empty()) s += "::";
  if (item.ident != kNone) s += file.buf.text_of(item.ident);
  return s;
}

// With both parts present the result reads `Wipelet (as W) (cfg_attr(test))`.
std::string derive_label(const DeriveUse& d) {
  std::string s = derive_name(d.derive);
  if (!d.name.empty()) s += " (as " + d.name + ")";
  if (!d.cfg_attr.empty()) s += " (cfg_attr(" + d.cfg_attr + "))";
  return s;
}

std::string cfg_label(const std::vector<std::string>& cfg) {
  std::string s;
  for (const std::string& c : cfg)
    s += (s.empty() ? "cfg(" : ", cfg(") + c + ")";
  return s;
}

DeriveResult run_item_derive(const ScannedFile& file, const ScannedItem& item,
                             size_t k) {
  DeriveResult r;
  const DeriveUse& d = item.derives[k];
  if (!item.is_type) {  // the compiler points at the attribute
    r.pos = span_position(file, kCallSite, item.attrs[d.attr].hash);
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

int expand_inputs(Inputs& in, Layout layout) {
  std::string rustfmt = layout == Layout::Auto ? find_rustfmt() : "";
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
    if (!chunks.empty()) by_file.push_back(std::move(chunks));
  }
  // rustfmt once for all files: a child process per file costs more than
  // the formatting.
  std::vector<std::string> texts;
  std::vector<bool> formatted(by_file.size(), false);
  if (!rustfmt.empty()) {
    std::vector<std::string> sources;
    for (const auto& chunks : by_file) {
      std::string source;
      for (const auto& c : chunks) source += c.first + "\n" + c.second + "\n\n";
      sources.push_back(std::move(source));
    }
    run_rustfmt_each(rustfmt, sources, texts, formatted);
  }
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
