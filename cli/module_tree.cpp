#include "cli/module_tree.h"

#include <functional>
#include <map>

#include "cli/cli_io.h"
#include "cli/paths.h"

namespace wl {
namespace cli {
namespace {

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
    dir = join_path(dir, e.second.empty() ? e.first : e.second);
    module += (module.empty() ? "" : "::") + e.first;
  }
  if (m.in_block) module = m.block_path;
  module += (module.empty() ? "" : "::") + m.name;
  ModuleFile next;
  if (!m.path_attr.empty()) {
    std::string p =
        join_path(m.enclosing.empty() ? mf.file_dir : dir, m.path_attr);
    tried.push_back(p);
    if (is_file(p)) next = module_file_at(p, true);
  } else {
    std::string flat = join_path(dir, m.name + ".rs");
    std::string nested = join_path(dir, m.name + "/mod.rs");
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
    mf.base = join_path(mf.file_dir, file.substr(0, file.size() - 3));
  }
  return mf;
}

}  // namespace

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
        std::string name = shown_path(next.path, in.root);
        SourceUnit* unit = read_source_file(
            in, next.path.c_str(), name, next.module, next.cfg, settings,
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
    std::string name = shown_path(mf.path, in.root);
    if (!unit) {
      reading = &mf;
      unit = read_source_file(
          in, mf.path.c_str(), name, mf.module, mf.cfg, settings,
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
      next.path = d.out_dir ? settings.out_dir + d.file
                            : join_path(mf.file_dir, d.file);
      next.module = d.module;
      next.cfg = d.cfg;
      next.chain = chain;
      if (!is_file(next.path)) {
        add_error(in, name, token_position(unit->scan, d.at),
                  "couldn't read `" + shown_path(next.path, in.root) +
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
          looked += (looked.empty() ? "" : " or ") + shown_path(t, in.root);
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
        if (circular) cycle += shown_path(c, in.root) + " -> ";
      }
      if (circular) {
        add_error(in, name, at,
                  "circular modules: " + cycle + shown_path(next_real, in.root),
                  1);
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

}  // namespace cli
}  // namespace wl
