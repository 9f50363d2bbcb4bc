/*
 * Asks rustc which cfgs a build is compiled under and writes the resulting configuration out as
 * JSON or as one Markdown line. learn_target puts the user's `--cfg` options into the base set
 * first, then passes the lines rustc prints through the same parser, and settles the triple last.
 * The two writers only read the recorded fields, so the triple, the features and the build script
 * cfgs must be filled in before either is called.
 */
#include "cli/build_config.h"

#include <stdlib.h>

#include "cli/cli_io.h"
#include "cli/json_writer.h"

namespace wl {
namespace cli {
namespace {

std::string compiler() {
  const char* rustc = getenv("RUSTC");
  return rustc && *rustc ? rustc : "rustc";
}

// ASCII letters, digits and `_` only, with no digit in first place; an empty string is refused.
bool is_name(const std::string& s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

}  // namespace

bool add_cfg_option(const std::string& spec, CfgConfig& into) {
  size_t eq = spec.find('=');
  if (eq == std::string::npos) {
    if (!is_name(spec)) return false;
    into.set(spec);
    return true;
  }
  // Splits at the first `=`, so a value may itself hold one. The size test stops a lone `"` from
  // passing as both quotes: `a="b"` has the value `"b"` of size 3 and stores `b`, while `a="` is
  // refused.
  std::string name = spec.substr(0, eq), value = spec.substr(eq + 1);
  if (!is_name(name) || value.size() < 2 || value.front() != '"' ||
      value.back() != '"')
    return false;
  into.set(name, value.substr(1, value.size() - 2));
  return true;
}

bool learn_target(BuildConfig& config, std::string& error) {
  for (const std::string& s : config.cfg) {
    if (!add_cfg_option(s, config.base)) {
      error = "`--cfg " + s + "`: expected NAME or NAME=\"VALUE\"";
      return false;
    }
  }
  std::vector<std::string> args{compiler(), "--print", "cfg"};
  if (!config.target.empty()) {
    args.push_back("--target");
    args.push_back(config.target);
  }
  std::string out;
  if (!run_capture(args, nullptr, true, out, error)) {
    // Named, as the bare reason (`not found on PATH`) does not say what.
    error = error.empty() ? "`" + args[0] + " --print cfg` failed"
                          : "cannot run " + args[0] + ": " + error;
    return false;
  }
  CfgConfig& c = config.base;
  c.target_known = true;
  size_t i = 0;
  while (i < out.size()) {
    size_t nl = out.find('\n', i);
    if (nl == std::string::npos) nl = out.size();
    std::string line = out.substr(i, nl - i);
    i = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // Drops only the line rustc prints; a `debug_assertions` given by `--cfg` is already in the
    // base and stays.
    if (config.release && line == "debug_assertions") continue;
    add_cfg_option(line, c);
  }
  if (config.target.empty()) {
    std::string version;
    // Failure here is not fatal: the triple stays empty and the error text is cleared below.
    if (run_capture({compiler(), "-vV"}, nullptr, true, version, error)) {
      size_t h = version.find("\nhost: ");
      if (h != std::string::npos) {
        // The marker is 7 characters long with its newline. Without a closing newline the length
        // becomes huge and substr stops at the end of the text.
        size_t e = version.find('\n', h + 7);
        config.triple = version.substr(h + 7, e - h - 7);
      }
    }
  } else {
    config.triple = config.target;
  }
  error.clear();
  return true;
}

namespace {

// `{"package": [...], ...}`.
void json_per_package(
    JsonWriter& w,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& m) {
  w.begin_object();
  for (const auto& p : m) w.key(p.first).strings(p.second);
  w.end_object();
}

}  // namespace

void config_json(JsonWriter& w, const BuildConfig& config) {
  w.begin_object();
  w.key("target").string(config.triple);
  w.key("profile").string(config.release ? "release" : "dev");
  w.key("cfg").strings(config.cfg);
  w.key("features");
  json_per_package(w, config.features);
  // The key appears only when build scripts were asked for, so an empty object differs from not
  // having run them.
  if (config.build_scripts) {
    w.key("build_script_cfg");
    json_per_package(w, config.script_cfg);
  }
  w.end_object();
}

std::string config_line(const BuildConfig& config) {
  std::string s = "Configuration: target `" + config.triple + "`, " +
                  (config.release ? "release" : "dev") + " profile";
  for (const auto& p : config.features) {
    s += "; `" + p.first + "` features: ";
    if (p.second.empty()) s += "none";
    for (size_t k = 0; k < p.second.size(); ++k)
      s += (k ? ", `" : "`") + p.second[k] + "`";
  }
  if (!config.cfg.empty()) {
    s += "; --cfg";
    for (const std::string& c : config.cfg) s += " `" + c + "`";
  }
  for (const auto& p : config.script_cfg) {
    s += "; `" + p.first + "` build script cfgs:";
    for (const std::string& c : p.second) s += " `" + c + "`";
  }
  return s + ".";
}

}  // namespace cli
}  // namespace wl
