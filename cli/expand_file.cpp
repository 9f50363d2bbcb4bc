#include "cli/expand_file.h"

#include <stdio.h>

#include <algorithm>

#include "cli/cli_io.h"
#include "cli/expansion.h"
#include "cli/rust_format.h"

namespace wl {
namespace cli {

const char* program_name = "wipelet-expand";

namespace {

const char kNoDerives[] =
    "no struct, enum or union derives Wipelet or WipeletOnDrop";

// Every `.rs` file under `dir`, sorted, found without recursion.
void rust_files_under(const std::string& dir, std::vector<std::string>& out) {
  std::vector<std::string> pending{dir};
  while (!pending.empty()) {
    std::string d = pending.back();
    pending.pop_back();
    std::vector<std::string> names;
    if (!list_directory(d, names)) continue;
    for (const std::string& name : names) {
      std::string full = d + (d.back() == '/' ? "" : "/") + name;
      if (is_directory(full))
        pending.push_back(full);
      else if (name.size() > 3 && name.compare(name.size() - 3, 3, ".rs") == 0)
        out.push_back(full);
    }
  }
  std::sort(out.begin(), out.end());
}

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
  std::vector<std::string> parts;
  bool absolute = !path.empty() && path[0] == '/';
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(i, slash - i);
    if (part == "..") {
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
                 const std::string& package, const std::string& target) {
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
  unit->package = package;
  unit->target = target;
  scan_source(text, unit->scan, module, cfg);
  if (!unit->scan.lexed) {
    const SourcePos& e = unit->scan.lex_error;
    add_error(in, name, SourcePos{e.line, e.column + 1}, kLexErrorMessage, 2);
    return nullptr;
  }
  if (!in.crate_mode && unit->scan.items.empty() && unit->scan.unseen.empty())
    fprintf(stderr, "%s: %s: %s\n", program_name, name.c_str(), kNoDerives);
  in.files.push_back(std::move(unit));
  return in.files.back().get();
}

// Where the compiler looks for the files of a module's `mod NAME;`.
struct ModuleFile {
  std::string path;
  bool owns_dir;  // a crate root, `mod.rs` or `#[path]` file: children
                  // beside it, not in a folder named after it
  std::string module;
  std::vector<std::string> cfg;  // the predicates its `mod` stands under
};

}  // namespace

void add_error(Inputs& in, const std::string& file, SourcePos pos,
               const std::string& message, int status) {
  fprintf(stderr, "%s:%u:%u: %s\n", file.c_str(), pos.line, pos.column,
          message.c_str());
  in.errors.push_back(InputError{file, pos.line, pos.column, message});
  if (in.status == 0 || (status == 1 && in.status != 1)) in.status = status;
}

void add_path(Inputs& in, const char* path) {
  std::string given = portable_path(path);
  if (given != "-" && is_directory(given)) {
    std::vector<std::string> found;
    rust_files_under(given, found);
    for (const std::string& f : found)
      load(in, f.c_str(), f, std::string(), {}, std::string(), std::string());
    return;
  }
  load(in, path, input_name(path), std::string(), {}, std::string(),
       std::string());
}

void add_crate_target(Inputs& in, const std::string& root,
                      const std::string& package, const std::string& target) {
  std::vector<ModuleFile> pending{
      ModuleFile{real_path(root), true, std::string(), {}}};
  while (!pending.empty()) {
    ModuleFile mf = std::move(pending.back());
    pending.pop_back();
    std::string real = real_path(mf.path);
    if (!in.loaded.insert(real).second) continue;
    std::string name = shown(mf.path, in.root);
    SourceUnit* unit =
        load(in, mf.path.c_str(), name, mf.module, mf.cfg, package, target);
    if (!unit) continue;
    std::string file_dir = dir_of(mf.path);
    std::string base = file_dir;
    if (!mf.owns_dir) {
      std::string file = mf.path.substr(mf.path.rfind('/') + 1);
      base = join(file_dir, file.substr(0, file.size() - 3));
    }
    // Later declarations are pushed first, so files load in source order.
    const std::vector<ModuleDecl>& decls = unit->scan.modules;
    for (size_t k = decls.size(); k-- > 0;) {
      const ModuleDecl& m = decls[k];
      std::string dir = base, module = mf.module;
      for (const auto& e : m.enclosing) {
        dir = join(dir, e.second.empty() ? e.first : e.second);
        module += (module.empty() ? "" : "::") + e.first;
      }
      module += (module.empty() ? "" : "::") + m.name;
      std::vector<std::string> tried;
      ModuleFile next{std::string(), true, module, m.cfg};
      if (!m.path_attr.empty()) {
        next.path = join(m.enclosing.empty() ? file_dir : dir, m.path_attr);
        tried.push_back(next.path);
      } else {
        std::string flat = join(dir, m.name + ".rs");
        std::string nested = join(dir, m.name + "/mod.rs");
        tried = {flat, nested};
        if (is_file(flat)) {
          next.path = flat;
          next.owns_dir = false;
        } else if (is_file(nested)) {
          next.path = nested;
        }
      }
      if (next.path.empty() || !is_file(next.path)) {
        std::string looked;
        for (const std::string& t : tried)
          looked += (looked.empty() ? "" : " or ") + shown(t, in.root);
        add_error(in, name, token_position(unit->scan, m.ident),
                  "file not found for module `" + m.name + "` (looked for " +
                      looked + ")",
                  1);
        continue;
      }
      pending.push_back(std::move(next));
    }
  }
}

void prune_notes(Inputs& in) {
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
  if (!in.crate_mode) return;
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

int expand_inputs(Inputs& in, Layout layout) {
  std::string rustfmt = layout == Layout::Auto ? find_rustfmt() : "";
  bool printed = false;
  prune_notes(in);
  for (const auto& unit : in.files) {
    const ScannedFile& file = unit->scan;
    const std::string& name = unit->name;
    // Comment and tokens of each expansion, in source order.
    std::vector<std::pair<std::string, std::string>> chunks;
    for (const ScannedItem& item : file.items) {
      for (size_t k = 0; k < item.derives.size(); ++k) {
        DeriveResult r = run_item_derive(file, item, k);
        if (!r.ok) {
          add_error(in, name, r.pos, r.message, 2);
          continue;
        }
        const DeriveUse& d = item.derives[k];
        SourcePos line = token_position(file, item.ident);
        std::string comment = "// #[derive(";
        comment += derive_name(d.derive);
        comment += ")] ";
        comment += file.buf.text_of(item.keyword);
        comment += ' ';
        comment += item_path(file, item);
        comment += " at " + name + ":" + std::to_string(line.line);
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
  note_when_no_derives(in);
  return in.status;
}

}  // namespace cli
}  // namespace wl
