// cargo wipelet expand|report: the whole-file forms over the crates of a
// workspace, their targets' root files found by `cargo metadata` and the
// module tree followed from them.
#include "cli/cargo_wipelet.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/expansion_form.h"
#include "cli/inputs.h"
#include "cli/json_value.h"
#include "cli/module_tree.h"
#include "cli/report.h"
#include "cli/version.h"

namespace wl {
namespace cli {

namespace {

// Goes to stderr alone after a usage error, and to stdout ahead of kHelp for `--help`.
const char kUsage[] =
    "usage: cargo wipelet expand [--plain] [OPTIONS]\n"
    "       cargo wipelet report [--json | --check BASELINE] [OPTIONS]\n";

const char kHelp[] =
    "\n"
    "Expands every Wipelet and WipeletOnDrop derive of a crate, or reports\n"
    "what each derived type wipes, without a compiler: the targets' root\n"
    "files come from `cargo metadata`, and the module tree is followed from\n"
    "them as the compiler reads them for one configuration (mod NAME;\n"
    "#[path], also under cfg_attr; include!; inline modules; items in\n"
    "function bodies, blocks and impl and trait items), cfg and cfg_attr\n"
    "evaluated, each target under its edition.\n"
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
    "                         tests, benches (default: library and binaries;\n"
    "                         build scripts never)\n"
    "  --plain                (expand) lay the expansion out without rustfmt\n"
    "  --json                 (report) the audit as JSON\n"
    "  --check BASELINE       (report) the changes from a JSON audit written\n"
    "                         before, one a line; fails when a type stops\n"
    "                         deriving, a field or variant becomes or is "
    "added\n"
    "                         skipped, a bound changes, an inferred one "
    "goes\n"
    "                         or `drop` is removed; a baseline of another\n"
    "                         workspace or configuration is an error\n"
    "  --annotate github|none (report --check) also each change as a GitHub\n"
    "                         workflow command, ::error or ::notice (github\n"
    "                         by default when GITHUB_ACTIONS=true)\n"
    "  -h, --help, -V, --version\n"
    "\n"
    "Configuration (what `#[cfg]` and `#[cfg_attr]` are evaluated under):\n"
    "  -F, --features LIST    features to enable, as cargo takes them\n"
    "                         (`a,b`, `pkg/feat`; repeatable)\n"
    "  --all-features         every feature of the chosen packages\n"
    "  --no-default-features  not the `default` feature\n"
    "  --target TRIPLE        the target's cfgs (`rustc --print cfg`);\n"
    "                         the host's by default\n"
    "  --release              without `debug_assertions`\n"
    "  --cfg SPEC             a cfg a build script or RUSTFLAGS sets:\n"
    "                         `NAME` or `NAME=\"VALUE\"` (repeatable)\n"
    "  --build-scripts        run `cargo check` first to learn the cfgs and\n"
    "                         OUT_DIR of the packages' build scripts; this\n"
    "                         builds and runs the crates' build scripts and\n"
    "                         proc macros: their code\n"
    "\n"
    "In CI:\n"
    "  cargo wipelet report --json > wipelet-audit.json    (once, committed)\n"
    "  cargo wipelet report --check wipelet-audit.json     (each change)\n"
    "\n"
    "Exit status: 0; 2 after an error in a file or a derive; 1 when a file\n"
    "cannot be read or is not text, a module file is missing, cargo metadata\n"
    "fails, a baseline does not compare, or for a usage or selection error;\n"
    "3 when --check finds a change that fails the check.\n";

// Returns the exit status for a usage error, so that callers can print and set their status in one
// step.
int usage(const char* message) {
  if (message) fprintf(stderr, "cargo-wipelet: %s\n", message);
  fputs(kUsage, stderr);
  return 1;
}

// What the command line asked for. `build` starts with only the target, the profile and the
// `--cfg` options; add_targets completes it with the RUSTFLAGS cfgs, the features and the build
// script cfgs.
struct Options {
  std::string command;
  std::string manifest;
  std::vector<std::string> packages;
  bool workspace = false, lib = false, all_targets = false;
  std::vector<std::string> bins;
  bool plain = false, json = false;
  std::string check;
  std::string annotate;
  std::vector<std::string> features;
  bool all_features = false, no_default_features = false;
  bool build_scripts = false;
  BuildConfig build;
};

// The manifest cargo would use from the working directory: the nearest
// Cargo.toml at or above it.
std::string nearest_manifest() {
  std::string dir = current_dir();
  while (!dir.empty()) {
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + "Cargo.toml";
    // Resolved, because add_targets compares the result with the resolved `manifest_path` of each
    // member.
    if (is_file(candidate)) return real_path(candidate);
    // Up to `/`, or on Windows to the drive (`C:`, tried as `C:/`).
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos || dir == "/") break;
    // Cuts one component a round: `/a/b` becomes `/a`, then `/`, which is tried too before the
    // test above ends the loop.
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
  // Empty when no directory up to the root has a manifest.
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
  // The library goes without its name, since a package has at most one.
  if (is_library(target)) return "lib";
  const json::Value& kinds = target["kind"];
  std::string kind = kinds.items.empty() ? "target" : kinds.items[0].str;
  return kind + " " + target["name"].str;
}

// False means stop and exit with `status`: 0 after help or version, 1 after a usage error. On
// true, `status` is left as it was.
bool parse_options(int argc, char** argv, Options& o, int& status) {
  int i = 1;
  if (i < argc && strcmp(argv[i], "wipelet") == 0) ++i;  // as cargo runs it
  const char* missing = nullptr;  // a valued option without its value
  // Matches `NAME=VALUE` in one argument or `NAME VALUE` in two, moving `i` past the second. When
  // the value is absent it returns false like a mismatch, but leaves the option's name in
  // `missing` for a later branch to report.
  auto value = [&](const char* a, const char* name, std::string& out) {
    size_t n = strlen(name);
    if (strncmp(a, name, n) == 0 && a[n] == '=') {
      out = a + n + 1;
      return true;
    }
    if (strcmp(a, name) == 0) {
      if (i + 1 >= argc) {
        missing = name;
        return false;
      }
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
      // The joined form, `-pNAME`. It has to follow the test for `-p` on its own, which would
      // otherwise not get to take the next argument.
      o.packages.push_back(a + 2);
    } else if (value(a, "--bin", v)) {
      o.bins.push_back(v);
    } else if (value(a, "--check", o.check)) {
    } else if (value(a, "--annotate", o.annotate)) {
    } else if (value(a, "--features", v) || value(a, "-F", v)) {
      o.features.push_back(v);
    } else if (value(a, "--target", o.build.target)) {
    } else if (value(a, "--cfg", v)) {
      o.build.cfg.push_back(v);
    } else if (strcmp(a, "--all-features") == 0) {
      o.all_features = true;
    } else if (strcmp(a, "--no-default-features") == 0) {
      o.no_default_features = true;
    } else if (strcmp(a, "--release") == 0) {
      o.build.release = true;
    } else if (strcmp(a, "--build-scripts") == 0) {
      o.build_scripts = true;
    } else if (missing) {
      // An option that ended the line without its value matched no branch above, so it arrives
      // here. Options that take a value must therefore be tested before this branch, or they would
      // be reported as unexpected arguments.
      std::string m = std::string("`") + missing + "` needs a value";
      status = usage(m.c_str());
      return false;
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
      // The command may stand before or after the options, but only once: a second `expand` or
      // `report` falls through to the error.
      o.command = a;
    } else {
      std::string m = std::string("unexpected argument `") + a + "`";
      status = usage(m.c_str());
      return false;
    }
  }
  // Combinations are judged after the whole line is read, so the order of the options does not
  // matter. The first rule broken is the one reported.
  const char* wrong = nullptr;
  if (o.command.empty())
    wrong = "a command is needed: expand or report";
  else if (o.command == "expand" && (o.json || !o.check.empty()))
    wrong = "--json and --check go with report";
  else if (o.command == "report" && o.plain)
    wrong = "--plain goes with expand";
  else if (o.json && !o.check.empty())
    wrong = "--json and --check do not go together";
  else if (!o.annotate.empty() && o.check.empty())
    wrong = "--annotate goes with --check";
  else if (Annotate a;
           !o.annotate.empty() && !parse_annotate(o.annotate.c_str(), a))
    wrong = "--annotate takes github or none";
  if (wrong) {
    status = usage(wrong);
    return false;
  }
  return true;
}

// Features as cargo enables them for the chosen packages: the `default`
// feature unless `--no-default-features`, those asked for (`a`, `pkg/a`),
// or all of them; each feature's own list followed (`dep:x`, `x/f`,
// `x?/f`), and the features the packages ask of the workspace's other
// members through their dependencies. Unified per package.
class FeatureResolver {
 public:
  // Keeps pointers into the parsed metadata, which must outlive the resolver. Packages are looked
  // up by name from here on.
  explicit FeatureResolver(const std::vector<const json::Value*>& members) {
    for (const json::Value* p : members) members_[(*p)["name"].str] = p;
  }

  // Only queues the feature; nothing is followed until run().
  void enable(const std::string& package, const std::string& feature) {
    work_.emplace_back(package, feature);
  }
  // Turns on the package's non-optional dependencies, and through them those of other members,
  // queueing the features they ask for.
  void use_package(const std::string& package) { activate_deps(package); }
  // Whether the manifest declares the feature, not whether it is enabled.
  bool has(const std::string& package, const std::string& feature) const {
    auto m = members_.find(package);
    return m != members_.end() && !(*m->second)["features"][feature].is_null();
  }

  // Works to a fixed point. The queue is emptied first, then the weak requests are tried against
  // the dependencies active by now; any that newly applies refills the queue for another round. So
  // `x?/f` gives the same result whether `x` was turned on before or after it was seen. It ends
  // because a feature already on is not followed again.
  void run() {
    bool changed = true;
    while (changed) {
      while (!work_.empty()) {
        auto w = work_.back();
        work_.pop_back();
        feature(w.first, w.second);
      }
      changed = false;
      for (const auto& weak : weak_) {  // `x?/f`: only if x is in the build
        if (active_.count({weak.package, weak.dep}) &&
            !on_[weak.target].count(weak.feature)) {
          // Adds to `work_` only, so the loop over `weak_` can go on while features are queued.
          enable(weak.target, weak.feature);
          changed = true;
        }
      }
    }
  }

  // Complete only after run(). A package with nothing enabled gets an empty set, and the reference
  // stays valid as other packages are added to the map.
  const std::set<std::string>& features_of(const std::string& package) {
    return on_[package];
  }

 private:
  // A `x?/f` request put off until it is known whether the dependency is in the build. `dep` is
  // the name the asking package uses for it, `target` the dependency's own package name; the two
  // differ under a rename.
  struct Weak {
    std::string package, dep, target, feature;
  };
  std::map<std::string, const json::Value*> members_;
  // The result: enabled features by package. It can also hold packages outside the workspace,
  // whose features are recorded but not followed.
  std::map<std::string, std::set<std::string>> on_;
  // Dependencies turned on, by the name the package uses for them, which may be a rename.
  std::set<std::pair<std::string, std::string>> active_;  // package, dep
  // Packages whose non-optional dependencies have been gone through.
  std::set<std::string> used_;
  std::vector<std::pair<std::string, std::string>> work_;
  std::vector<Weak> weak_;

  // Finds a dependency by the name the manifest's feature lists use, so a rename hides the
  // package's own name. Only normal dependencies count: cargo metadata gives those a null `kind`,
  // and development and build ones a string.
  const json::Value* dependency(const std::string& package,
                                const std::string& key) const {
    auto m = members_.find(package);
    if (m == members_.end()) return nullptr;
    for (const json::Value& d : (*m->second)["dependencies"].items) {
      const std::string& k =
          d["rename"].is_null() ? d["name"].str : d["rename"].str;
      if (k == key && d["kind"].is_null()) return &d;
    }
    return nullptr;
  }

  void activate(const std::string& package, const json::Value& dep) {
    std::string key =
        dep["rename"].is_null() ? dep["name"].str : dep["rename"].str;
    // Recorded before anything is followed, which ends repeats and cycles. It also comes before
    // the membership test below, since weak requests ask about dependencies outside the workspace
    // too.
    if (!active_.insert({package, key}).second) return;
    const std::string& target = dep["name"].str;
    if (!members_.count(target)) return;  // not read: no features matter
    // What the dependent's manifest asks of this member: its `default` feature unless turned off
    // there, then the features listed. Other dependents add to the same set, as cargo unifies
    // them.
    if (dep["uses_default_features"].boolean && has(target, "default"))
      enable(target, "default");
    for (const json::Value& f : dep["features"].items) enable(target, f.str);
    activate_deps(target);
  }

  void activate_deps(const std::string& package) {
    // Each package is gone through once, so members that reach each other by several paths do not
    // recurse without end.
    if (!used_.insert(package).second) return;
    auto m = members_.find(package);
    if (m == members_.end()) return;
    // Optional dependencies wait for a feature that names them.
    for (const json::Value& d : (*m->second)["dependencies"].items)
      if (d["kind"].is_null() && !d["optional"].boolean) activate(package, d);
  }

  void feature(const std::string& package, const std::string& name) {
    // Marked as on before its list is read, so features that name each other in a circle stop
    // here.
    if (!on_[package].insert(name).second) return;
    auto m = members_.find(package);
    if (m == members_.end()) return;
    // An entry has one of four forms: `dep:x`, `x/f`, `x?/f`, or the plain name of another feature
    // of this package.
    for (const json::Value& v : (*m->second)["features"][name].items) {
      const std::string& s = v.str;
      size_t slash = s.find('/');
      // Turns the dependency on without enabling a feature called `x`. The prefix is 4 characters,
      // hence the substr.
      if (s.compare(0, 4, "dep:") == 0) {
        if (const json::Value* d = dependency(package, s.substr(4)))
          activate(package, *d);
      } else if (slash != std::string::npos) {
        // For `x?/f` the slash is at 2 and the `?` at 1, so the key is the first character, `x`;
        // for `x/f` the slash is at 1 and the key is again `x`.
        bool weak = slash > 0 && s[slash - 1] == '?';
        std::string key = s.substr(0, weak ? slash - 1 : slash);
        std::string f = s.substr(slash + 1);
        const json::Value* d = dependency(package, key);
        if (!d) {
          enable(package, key);  // `feature/...` of the package itself
          continue;
        }
        if (weak) {
          // Does not turn the dependency on; run() decides once the queue is empty.
          weak_.push_back(Weak{package, key, (*d)["name"].str, f});
          continue;
        }
        activate(package, *d);
        // `x/f` on an optional dependency also enables the feature named `x`, if there is one. A
        // manifest that refers to it only as `dep:x` has no such feature, so it is tested first.
        if ((*d)["optional"].boolean && has(package, key)) enable(package, key);
        // Queued under the package's own name, not the rename, since the sets are kept by that
        // name.
        enable((*d)["name"].str, f);
      } else {
        enable(package, s);
      }
    }
  }
};

// Splits `a,b c` into its features.
std::vector<std::string> feature_list(const std::vector<std::string>& given) {
  std::vector<std::string> out;
  for (const std::string& g : given) {
    std::string cur;
    // The comma added at the end flushes the last word. Empty pieces are dropped, so `a,,b ` gives
    // `a` and `b`.
    for (char c : g + ",") {
      if (c == ',' || c == ' ') {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
  }
  return out;
}

// `a`, `b` (for messages).
std::string names_of(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "`" : ", `") + n + "`";
  return s.empty() ? "none" : s;
}

// `cargo check --message-format=json` with the selection's features and
// target: each package's build-script cfgs and OUT_DIR, by package id.
// This runs the crates' build scripts. False after a message.
bool run_build_scripts(const Options& o,
                       const std::vector<const json::Value*>& chosen,
                       std::map<std::string, std::vector<std::string>>& cfgs,
                       std::map<std::string, std::string>& out_dirs) {
  // Cargo sets CARGO for the subcommands it runs, so the same cargo is called back; run directly,
  // the tool falls back on the one found by name.
  const char* cargo = getenv("CARGO");
  std::vector<std::string> args{cargo && *cargo ? cargo : "cargo", "check",
                                "--quiet", "--message-format=json"};
  if (!o.manifest.empty()) {
    args.push_back("--manifest-path");
    args.push_back(o.manifest);
  }
  for (const json::Value* p : chosen) {
    args.push_back("-p");
    args.push_back((*p)["name"].str);
  }
  // The selection is handed on as the user gave it, so that cargo builds with the features, target
  // and profile this tool evaluates.
  for (const std::string& f : o.features) args.push_back("--features=" + f);
  if (o.all_features) args.push_back("--all-features");
  if (o.no_default_features) args.push_back("--no-default-features");
  if (!o.build.target.empty()) args.push_back("--target=" + o.build.target);
  if (o.build.release) args.push_back("--release");
  std::string out, error;
  if (!run_capture(args, nullptr, false, out, error)) {
    // With an error text cargo could not be run; without one it ran and failed.
    if (!error.empty())
      fprintf(stderr, "cargo-wipelet: cannot run %s: %s\n", args[0].c_str(),
              error.c_str());
    fputs(
        "cargo-wipelet: `cargo check` failed: the build scripts' cfgs and "
        "OUT_DIR are not known\n",
        stderr);
    return false;
  }
  size_t i = 0;
  while (i < out.size()) {
    size_t nl = out.find('\n', i);
    if (nl == std::string::npos) nl = out.size();
    json::Value m;
    std::string line = out.substr(i, nl - i), problem;
    i = nl + 1;
    // The output holds one JSON message a line. Those about anything but a finished build script
    // are skipped, as is a line that does not parse.
    if (!json::parse(line, m, problem) ||
        m["reason"].str != "build-script-executed")
      continue;
    const std::string& id = m["package_id"].str;
    // Kept as cargo reports them, `NAME` or `NAME="VALUE"`, the form add_cfg_option takes.
    // Dependencies' scripts are stored too; add_targets looks up only the workspace's members.
    for (const json::Value& c : m["cfgs"].items) cfgs[id].push_back(c.str);
    out_dirs[id] = m["out_dir"].str;
  }
  return true;
}

// The packages and targets chosen, added to `in`; false after a message.
bool add_targets(Options& o, Inputs& in) {
  const char* cargo = getenv("CARGO");
  // With `--no-deps` the metadata lists the workspace's own packages and does not resolve the
  // dependency graph, which is why FeatureResolver works the features out here.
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
  // These pointers, and those in `chosen` and `picks`, point into `meta`, which must stay
  // unchanged until the function returns. Packages are compared by pointer further down.
  std::vector<const json::Value*> members;
  for (const json::Value& p : meta["packages"].items)
    for (const json::Value& id : meta["workspace_members"].items)
      if (id.str == p["id"].str) members.push_back(&p);
  std::vector<std::string> member_names;
  for (const json::Value* p : members) member_names.push_back((*p)["name"].str);
  std::vector<const json::Value*> chosen;
  if (!o.packages.empty()) {
    for (const std::string& name : o.packages) {
      const json::Value* found = nullptr;
      for (const json::Value* p : members)
        if ((*p)["name"].str == name) found = p;
      if (!found) {
        fprintf(stderr,
                "cargo-wipelet: package `%s` is not a member of the "
                "workspace (members: %s)\n",
                name.c_str(), names_of(member_names).c_str());
        return false;
      }
      chosen.push_back(found);
    }
  } else if (!o.workspace) {
    // With neither `-p` nor `--workspace`, the choice is the package whose manifest was named or
    // is nearest, as in cargo. Both sides are resolved, so a relative path still matches.
    std::string manifest =
        o.manifest.empty() ? nearest_manifest() : real_path(o.manifest);
    for (const json::Value* p : members)
      if (real_path((*p)["manifest_path"].str) == manifest) chosen.push_back(p);
  }
  // `--workspace` ends up here as well, as nothing has been chosen for it above.
  if (chosen.empty()) chosen = members;  // a virtual manifest: all of them

  // What RUSTFLAGS sets, cargo passes to every compilation.
  if (const char* flags = getenv("RUSTFLAGS")) {
    // Splits at spaces and tabs without regard to quotes; the closing NUL flushes the last word
    // before the loop ends.
    std::vector<std::string> words;
    std::string w;
    for (const char* c = flags;; ++c) {
      if (*c == ' ' || *c == '\t' || *c == '\0') {
        if (!w.empty()) words.push_back(w);
        w.clear();
        if (*c == '\0') break;
      } else {
        w += *c;
      }
    }
    // Takes both spellings: `-C opt-level=3 --cfg foo --cfg=bar` adds `foo` and `bar`. The other
    // flags are passed over.
    for (size_t k = 0; k < words.size(); ++k) {
      if (words[k] == "--cfg" && k + 1 < words.size())
        o.build.cfg.push_back(words[++k]);
      else if (words[k].compare(0, 6, "--cfg=") == 0)
        o.build.cfg.push_back(words[k].substr(6));
    }
  }
  std::string problem;
  // Has to follow the RUSTFLAGS step, because it reads `build.cfg`, and come before the package
  // configurations, which are copied from the base it fills.
  if (!learn_target(o.build, problem)) {
    fprintf(stderr, "cargo-wipelet: cannot learn the target's cfgs: %s\n",
            problem.c_str());
    return false;
  }
  // The calls from here to run() only seed the resolver: the dependencies of the chosen packages,
  // their defaults, then the features asked for.
  FeatureResolver features(members);
  std::vector<std::string> asked = feature_list(o.features);
  for (const json::Value* p : chosen) {
    const std::string& name = (*p)["name"].str;
    features.use_package(name);
    if (!o.no_default_features && features.has(name, "default"))
      features.enable(name, "default");
    // Takes the names in the package's feature table. Members that are not chosen get only what
    // dependencies ask of them.
    if (o.all_features)
      for (const auto& f : (*p)["features"].members)
        features.enable(name, f.first);
  }
  // A feature is an error only when nothing matches it; with several packages selected, one that
  // has it is enough.
  for (const std::string& f : asked) {
    size_t slash = f.find('/');
    bool found = false;
    if (slash != std::string::npos) {
      std::string pkg = f.substr(0, slash), feat = f.substr(slash + 1);
      // `pkg/feat` may name any member of the workspace, chosen or not.
      found = features.has(pkg, feat);
      if (found) features.enable(pkg, feat);
      // `dep/feat` of a dependency outside the workspace: its code is not
      // read, but an optional one is turned on, and its implicit feature.
      for (const json::Value* p : chosen)
        for (const json::Value& d : (*p)["dependencies"].items) {
          // Compared by the name the manifest uses, so a renamed dependency answers to its new
          // name only.
          if ((d["rename"].is_null() ? d["name"].str : d["rename"].str) != pkg)
            continue;
          found = true;
          if (d["optional"].boolean && features.has((*p)["name"].str, pkg))
            features.enable((*p)["name"].str, pkg);
        }
    } else {
      // A plain name is enabled in each chosen package that declares it.
      for (const json::Value* p : chosen)
        if (features.has((*p)["name"].str, f)) {
          features.enable((*p)["name"].str, f);
          found = true;
        }
    }
    if (!found) {
      fprintf(stderr,
              "cargo-wipelet: none of the selected packages has the feature "
              "`%s`\n",
              f.c_str());
      return false;
    }
  }
  // Must come after the last feature is queued and before features_of is read below.
  features.run();
  for (const json::Value* p : members) {
    const std::string& name = (*p)["name"].str;
    bool selected = false;
    for (const json::Value* c : chosen) selected |= c == p;
    const std::set<std::string>& on = features.features_of(name);
    // A chosen package is listed even without features, and the Markdown line then says `none` for
    // it. Another member appears only when some feature of it was turned on.
    if (selected || !on.empty())
      o.build.features.emplace_back(
          name, std::vector<std::string>(on.begin(), on.end()));
  }
  std::map<std::string, std::vector<std::string>> script_cfgs;
  std::map<std::string, std::string> out_dirs;
  // Comes after the selection's packages and features are checked, so a mistyped one is reported
  // before any build script runs.
  if (o.build_scripts) {
    if (!run_build_scripts(o, chosen, script_cfgs, out_dirs)) return false;
    o.build.build_scripts = true;
    for (const json::Value* p : members) {
      // Looked up by package id, as cargo's messages give it, but reported by name.
      auto c = script_cfgs.find((*p)["id"].str);
      if (c != script_cfgs.end())
        o.build.script_cfg.emplace_back((*p)["name"].str, c->second);
    }
  }
  // A copy, so it has to be taken once the features and build script cfgs are filled in; later
  // changes to `o.build` would not reach the reports.
  in.build = o.build;
  in.form = "cargo wipelet";
  in.members = member_names;
  // Sorted, so that the list does not depend on the order of the metadata.
  std::sort(in.members.begin(), in.members.end());

  // Naming any target turns the default off: `--bin tool` alone leaves the library out, while
  // `--lib --bin tool` takes both.
  bool default_targets = !o.lib && o.bins.empty() && !o.all_targets;
  // Runs parallel to `o.bins`, to tell afterwards which names matched no target.
  std::vector<bool> bin_found(o.bins.size(), false);
  bool lib_found = false;
  std::vector<std::string> bins_there;
  // A target chosen but not yet read. Reading waits until the `--lib` and `--bin` checks below
  // have passed, so a selection error is reported before any source file is added.
  struct Pick {
    const json::Value* target;
    ReadSettings settings;
  };
  std::vector<Pick> picks;
  for (const json::Value* p : chosen) {
    // A fresh copy for each package, so that one package's features and build script cfgs do not
    // leak into the next.
    CfgConfig package_cfg = o.build.base;
    // Set apart from the loop below, which does nothing for a package with no features on;
    // `feature` must count as decided there too.
    package_cfg.decided.insert("feature");
    for (const std::string& f : features.features_of((*p)["name"].str))
      package_cfg.set("feature", f);
    for (const std::string& c : script_cfgs[(*p)["id"].str])
      add_cfg_option(c, package_cfg);
    // The build script ran: a name it did not set is unset in this build.
    package_cfg.all_decided = o.build_scripts;
    for (const json::Value& t : (*p)["targets"].items) {
      if (has_kind(t, "custom-build")) continue;  // not the crate's code
      // Gathered whether or not the target is taken, as the messages below list what there is to
      // choose from.
      if (has_kind(t, "bin")) bins_there.push_back(t["name"].str);
      lib_found |= is_library(t);
      bool take = o.all_targets || (o.lib && is_library(t)) ||
                  (default_targets && (is_library(t) || has_kind(t, "bin")));
      // Does not stop at the first match: two chosen packages may each have a binary of that name,
      // and both are taken.
      for (size_t b = 0; b < o.bins.size(); ++b)
        if (has_kind(t, "bin") && t["name"].str == o.bins[b])
          take = bin_found[b] = true;
      if (!take) continue;
      // Copied again for each target, so that `test` or `proc_macro` set for one does not reach
      // its siblings.
      CfgConfig cfg = package_cfg;
      if (has_kind(t, "test") || has_kind(t, "bench")) cfg.set("test");
      if (has_kind(t, "proc-macro")) cfg.set("proc_macro");
      Pick pick{&t, ReadSettings()};
      pick.settings.package = (*p)["name"].str;
      pick.settings.target = target_label(t);
      pick.settings.config = cfg;
      // Empty when build scripts were not run or the package has none.
      pick.settings.out_dir = out_dirs[(*p)["id"].str];
      const std::string& edition = t["edition"].str;
      // A manifest without an edition means 2015 to cargo.
      pick.settings.edition = edition.empty() ? 2015 : atoi(edition.c_str());
      // A dependency on our crates under another name reaches them by it.
      for (const json::Value& d : (*p)["dependencies"].items) {
        const std::string& n = d["name"].str;
        if ((n == "wipelet-derive" || n == "wipelet") &&
            !d["rename"].is_null()) {
          // Code names a crate with `_` where the manifest has `-`: a dependency renamed `my-wipe`
          // is written `my_wipe::` in paths.
          std::string r = d["rename"].str;
          for (char& c : r)
            if (c == '-') c = '_';
          pick.settings.our_crates.push_back(r);
        }
      }
      picks.push_back(std::move(pick));
    }
  }
  std::vector<std::string> chosen_names;
  for (const json::Value* p : chosen) chosen_names.push_back((*p)["name"].str);
  // Asked of all the chosen packages together: one library among them is enough.
  if (o.lib && !lib_found) {
    fprintf(stderr, "cargo-wipelet: no library target in %s (binaries: %s)\n",
            names_of(chosen_names).c_str(), names_of(bins_there).c_str());
    return false;
  }
  for (size_t b = 0; b < o.bins.size(); ++b) {
    if (!bin_found[b]) {
      fprintf(stderr,
              "cargo-wipelet: no binary target named `%s` (binaries: %s)\n",
              o.bins[b].c_str(), names_of(bins_there).c_str());
      return false;
    }
  }
  for (const Pick& k : picks) {
    // Package and target label joined by a newline, such as `core` and `lib`. Inserted ahead of
    // the reading, so the target counts as in scope whatever its root file turns out to hold.
    in.scope.insert(k.settings.package + "\n" + k.settings.target);
    add_crate_target(in, (*k.target)["src_path"].str, k.settings);
  }
  return true;
}

}  // namespace
}  // namespace cli
}  // namespace wl

// The entry point, with C linkage so that Rust can call it; the return value is the process's exit
// status. Parses the options, gathers the sources of the chosen targets, then hands them to the
// report or the expansion.
extern "C" int wipelet_cargo_main(int argc, char** argv) {
  using namespace wl::cli;
  // Comes before option parsing, which may already print the help or the version.
  use_binary_streams();
  try {
    program_name = "cargo-wipelet";
    Options o;
    int status = 1;
    if (!parse_options(argc, argv, o, status)) return status;
    Inputs in;
    in.crate_mode = true;
    if (!add_targets(o, in)) return 1;
    Annotate annotate = Annotate::Auto;
    // The result can be ignored, as parse_options has refused any value this would not take.
    if (!o.annotate.empty()) parse_annotate(o.annotate.c_str(), annotate);
    if (o.command == "report")
      return report_inputs(in, o.json, o.check, annotate);
    return expand_inputs(in, o.plain ? Layout::Plain : Layout::Auto);
  } catch (const std::bad_alloc&) {
    // A fixed string, since building a message could need the memory that has just run out.
    fputs("cargo-wipelet: out of memory\n", stderr);
  } catch (...) {  // nothing may unwind into the Rust caller
    fputs("cargo-wipelet: internal error\n", stderr);
  }
  // Reached only after one of the handlers above; the normal paths return from inside the try
  // block.
  return 1;
}
