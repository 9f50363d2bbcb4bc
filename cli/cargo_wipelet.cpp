// cargo wipelet expand|report: the whole-file forms over the crates of a
// workspace, their targets' root files found by `cargo metadata` and the
// module tree followed from them.
#include "cli/cargo_wipelet.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/expand_file.h"
#include "cli/json_value.h"
#include "cli/report.h"

#ifndef WIPELET_VERSION
#define WIPELET_VERSION "unknown"
#endif

namespace wl {
namespace cli {

const char kVersion[] = WIPELET_VERSION;

namespace {

const char kUsage[] =
    "usage: cargo wipelet expand [--plain] [OPTIONS]\n"
    "       cargo wipelet report [--json | --check BASELINE] [OPTIONS]\n";

const char kHelp[] =
    "\n"
    "Expands every Wipelet and WipeletOnDrop derive of a crate, or reports\n"
    "what each derived type wipes, without a compiler: the targets' root\n"
    "files come from `cargo metadata`, and the module tree is followed from\n"
    "them (mod NAME; #[path]; inline modules; items in function bodies,\n"
    "blocks and impl and trait items).\n"
    "\n"
    "Commands:\n"
    "  expand                 the expansion of each derive, as Rust\n"
    "  report                 the audit: types, fields, derives not expanded\n"
    "\n"
    "Options:\n"
    "  --manifest-path PATH   the Cargo.toml of the crate or workspace\n"
    "  -p, --package NAME     a package of the workspace (repeatable)\n"
    "  --workspace            every package of the workspace\n"
    "  --lib                  the library target\n"
    "  --bin NAME             a binary target (repeatable)\n"
    "  --all-targets          every target: library, binaries, examples,\n"
    "                         tests, benches (default: library and binaries)\n"
    "  --plain                (expand) lay the expansion out without rustfmt\n"
    "  --json                 (report) the audit as JSON\n"
    "  --check BASELINE       (report) the changes from a JSON audit written\n"
    "                         before, one a line; fails when a type stops\n"
    "                         deriving, a field or variant becomes or is "
    "added\n"
    "                         skipped, a bound changes or an inferred one "
    "goes\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "In CI:\n"
    "  cargo wipelet report --json > wipelet-audit.json    (once, committed)\n"
    "  cargo wipelet report --check wipelet-audit.json     (each change)\n"
    "\n"
    "Exit status: 0; 2 after an error in a file or a derive; 1 when a file\n"
    "cannot be read or is not text, cargo metadata fails, or for a usage\n"
    "error; 3 when --check finds a change that fails the check.\n";

int usage(const char* message) {
  if (message) fprintf(stderr, "cargo-wipelet: %s\n", message);
  fputs(kUsage, stderr);
  return 1;
}

struct Options {
  std::string command;
  std::string manifest;
  std::vector<std::string> packages;
  bool workspace = false, lib = false, all_targets = false;
  std::vector<std::string> bins;
  bool plain = false, json = false;
  std::string check;
};

// The manifest cargo would use from the working directory: the nearest
// Cargo.toml at or above it.
std::string nearest_manifest() {
  std::string dir = current_dir();
  while (!dir.empty()) {
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + "Cargo.toml";
    if (is_file(candidate)) return real_path(candidate);
    // Up to `/`, or on Windows to the drive (`C:`, tried as `C:/`).
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos || dir == "/") break;
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
  return std::string();
}

bool has_kind(const json::Value& target, const char* kind) {
  for (const json::Value& k : target["kind"].items)
    if (k.str == kind) return true;
  return false;
}

bool is_library(const json::Value& target) {
  static const char* const kLibKinds[] = {"lib",    "rlib",      "dylib",
                                          "cdylib", "staticlib", "proc-macro"};
  for (const char* k : kLibKinds)
    if (has_kind(target, k)) return true;
  return false;
}

// `lib`, `bin NAME`, `example NAME`, ...: how the reports name a target.
std::string target_label(const json::Value& target) {
  if (is_library(target)) return "lib";
  const json::Value& kinds = target["kind"];
  std::string kind = kinds.items.empty() ? "target" : kinds.items[0].str;
  return kind + " " + target["name"].str;
}

bool parse_options(int argc, char** argv, Options& o, int& status) {
  int i = 1;
  if (i < argc && strcmp(argv[i], "wipelet") == 0) ++i;  // as cargo runs it
  auto value = [&](const char* a, const char* name, std::string& out) {
    size_t n = strlen(name);
    if (strncmp(a, name, n) == 0 && a[n] == '=') {
      out = a + n + 1;
      return true;
    }
    if (strcmp(a, name) == 0 && i + 1 < argc) {
      out = argv[++i];
      return true;
    }
    return false;
  };
  for (; i < argc; ++i) {
    const char* a = argv[i];
    std::string v;
    if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0 ||
        strcmp(a, "help") == 0) {
      printf("%s%s", kUsage, kHelp);
      status = 0;
      return false;
    } else if (strcmp(a, "--version") == 0 || strcmp(a, "-V") == 0) {
      printf("cargo-wipelet %s\n", kVersion);
      status = 0;
      return false;
    } else if (value(a, "--manifest-path", o.manifest)) {
    } else if (value(a, "--package", v) || value(a, "-p", v)) {
      o.packages.push_back(v);
    } else if (strncmp(a, "-p", 2) == 0 && a[2] != '\0') {
      o.packages.push_back(a + 2);
    } else if (value(a, "--bin", v)) {
      o.bins.push_back(v);
    } else if (value(a, "--check", o.check)) {
    } else if (strcmp(a, "--workspace") == 0) {
      o.workspace = true;
    } else if (strcmp(a, "--lib") == 0) {
      o.lib = true;
    } else if (strcmp(a, "--all-targets") == 0) {
      o.all_targets = true;
    } else if (strcmp(a, "--plain") == 0) {
      o.plain = true;
    } else if (strcmp(a, "--json") == 0) {
      o.json = true;
    } else if (a[0] != '-' && o.command.empty() &&
               (strcmp(a, "expand") == 0 || strcmp(a, "report") == 0)) {
      o.command = a;
    } else {
      std::string m = std::string("unexpected argument `") + a + "`";
      status = usage(m.c_str());
      return false;
    }
  }
  const char* wrong = nullptr;
  if (o.command.empty())
    wrong = "a command is needed: expand or report";
  else if (o.command == "expand" && (o.json || !o.check.empty()))
    wrong = "--json and --check go with report";
  else if (o.command == "report" && o.plain)
    wrong = "--plain goes with expand";
  else if (o.json && !o.check.empty())
    wrong = "--json and --check do not go together";
  if (wrong) {
    status = usage(wrong);
    return false;
  }
  return true;
}

// The packages and targets chosen, added to `in`; false after a message.
bool add_targets(const Options& o, Inputs& in) {
  const char* cargo = getenv("CARGO");
  std::vector<std::string> args{cargo && *cargo ? cargo : "cargo", "metadata",
                                "--format-version", "1", "--no-deps"};
  if (!o.manifest.empty()) {
    args.push_back("--manifest-path");
    args.push_back(o.manifest);
  }
  std::string out, error;
  if (!run_capture(args, nullptr, false, out, error)) {
    if (!error.empty())
      fprintf(stderr, "cargo-wipelet: cannot run %s: %s\n", args[0].c_str(),
              error.c_str());
    fputs("cargo-wipelet: `cargo metadata` failed\n", stderr);
    return false;
  }
  json::Value meta;
  if (!json::parse(out, meta, error)) {
    fprintf(stderr, "cargo-wipelet: cannot read cargo metadata: %s\n",
            error.c_str());
    return false;
  }
  in.root = real_path(meta["workspace_root"].str);
  std::vector<const json::Value*> members;
  for (const json::Value& p : meta["packages"].items)
    for (const json::Value& id : meta["workspace_members"].items)
      if (id.str == p["id"].str) members.push_back(&p);
  std::vector<const json::Value*> chosen;
  if (!o.packages.empty()) {
    for (const std::string& name : o.packages) {
      const json::Value* found = nullptr;
      for (const json::Value* p : members)
        if ((*p)["name"].str == name) found = p;
      if (!found) {
        fprintf(stderr,
                "cargo-wipelet: package `%s` is not a member of the "
                "workspace\n",
                name.c_str());
        return false;
      }
      chosen.push_back(found);
    }
  } else if (!o.workspace) {
    std::string manifest =
        o.manifest.empty() ? nearest_manifest() : real_path(o.manifest);
    for (const json::Value* p : members)
      if (real_path((*p)["manifest_path"].str) == manifest) chosen.push_back(p);
  }
  if (chosen.empty()) chosen = members;  // a virtual manifest: all of them
  bool default_targets = !o.lib && o.bins.empty() && !o.all_targets;
  std::vector<bool> bin_found(o.bins.size(), false);
  for (const json::Value* p : chosen) {
    for (const json::Value& t : (*p)["targets"].items) {
      if (has_kind(t, "custom-build")) continue;
      bool take = o.all_targets || (o.lib && is_library(t)) ||
                  (default_targets && (is_library(t) || has_kind(t, "bin")));
      for (size_t b = 0; b < o.bins.size(); ++b)
        if (has_kind(t, "bin") && t["name"].str == o.bins[b])
          take = bin_found[b] = true;
      if (take)
        add_crate_target(in, t["src_path"].str, (*p)["name"].str,
                         target_label(t));
    }
  }
  for (size_t b = 0; b < o.bins.size(); ++b) {
    if (!bin_found[b]) {
      fprintf(stderr, "cargo-wipelet: no binary target named `%s`\n",
              o.bins[b].c_str());
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace cli
}  // namespace wl

extern "C" int wipelet_cargo_main(int argc, char** argv) {
  using namespace wl::cli;
  use_binary_streams();
  try {
    program_name = "cargo-wipelet";
    Options o;
    int status = 1;
    if (!parse_options(argc, argv, o, status)) return status;
    Inputs in;
    in.crate_mode = true;
    if (!add_targets(o, in)) return 1;
    if (o.command == "report") return report_inputs(in, o.json, o.check);
    return expand_inputs(in, o.plain ? Layout::Plain : Layout::Auto);
  } catch (const std::bad_alloc&) {
    fputs("cargo-wipelet: out of memory\n", stderr);
  } catch (...) {  // nothing may unwind into the Rust caller
    fputs("cargo-wipelet: internal error\n", stderr);
  }
  return 1;
}
