// The configuration a build compiles under, as the reports state it: the
// target's cfgs from the compiler, the profile's, the `--cfg` options and
// each package's features.
#ifndef WIPELET_CLI_BUILD_CONFIG_H
#define WIPELET_CLI_BUILD_CONFIG_H

#include <string>
#include <utility>
#include <vector>

#include "cli/cfg_eval.h"
#include "cli/json_writer.h"

namespace wl {
namespace cli {

struct BuildConfig {
  std::string target;  // the triple asked for, or empty for the host
  std::string triple;  // the triple built for, once known
  bool release = false;
  std::vector<std::string> cfg;  // `--cfg` options as given
  // Enabled features, per package (cargo wipelet only).
  std::vector<std::pair<std::string, std::vector<std::string>>> features;
  // With `--build-scripts`: the cfgs each package's build script set.
  bool build_scripts = false;
  std::vector<std::pair<std::string, std::vector<std::string>>> script_cfg;
  CfgConfig base;  // target, profile and `--cfg` names
};

// Fills `config.base` and `config.triple` from `rustc --print cfg` (the
// compiler `RUSTC` names, else `rustc`), the profile and the `--cfg`
// options. False with `error` set when the compiler cannot tell, or a
// `--cfg` is malformed.
bool learn_target(BuildConfig& config, std::string& error);

// One `--cfg` option: `NAME` or `NAME="VALUE"`, added to `into`.
bool add_cfg_option(const std::string& spec, CfgConfig& into);

// `{"target": ..., "profile": ..., "cfg": [...], "features": {...}}`.
void config_json(JsonWriter& w, const BuildConfig& config);

// One line for the Markdown report.
std::string config_line(const BuildConfig& config);

}  // namespace cli
}  // namespace wl

#endif
