// Conditional compilation as the compiler applies it before a derive runs:
// `cfg` predicates evaluated under one configuration, and `cfg_attr`
// attributes expanded, over token ranges of a lexed file.
#ifndef WIPELET_CLI_CFG_EVAL_H
#define WIPELET_CLI_CFG_EVAL_H

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/lex/token.h"

namespace wl {
namespace cli {

// The names and `name = "value"` pairs a build sets, and the names whose
// settings it knows in full. A name it does not know is unset, as for the
// compiler without that `--cfg`, and each use of one is reported.
struct CfgConfig {
  std::set<std::string> names;
  std::set<std::pair<std::string, std::string>> values;
  std::set<std::string> decided;  // names known to be set or unset as given
  bool target_known = false;      // every well-known name is decided
  bool all_decided = false;       // every name: the build's cfgs are known

  void set(const std::string& name) {
    names.insert(name);
    decided.insert(name);
  }
  void set(const std::string& name, const std::string& value) {
    values.insert({name, value});
    decided.insert(name);
  }
  bool knows(const std::string& name) const;
};

// A name a predicate used that the configuration does not decide: `name`,
// or `name="value"` as `--cfg` takes it.
struct CfgUnknown {
  TokenIndex at;
  std::string name;
};

// A malformed predicate or `cfg_attr`: the message and the token at fault.
// The compiler reports an unknown operator (`invalid predicate`) there, and
// any other fault (`malformed`) as one of the whole attribute.
struct CfgError {
  TokenIndex at = kNone;
  std::string message;
  bool malformed = true;
};

// Evaluates the predicate in [begin, end) (the contents of `cfg(...)`).
// False with `error` set when it is malformed; `value` is its truth;
// `unknown`, when given, gets the undecided names it reads where setting
// them could change `value`; `open`, when given, whether one could.
bool eval_cfg(const TokenBuffer& b, TokenIndex begin, TokenIndex end,
              const CfgConfig& config, bool& value, CfgError& error,
              std::vector<CfgUnknown>* unknown, bool* open = nullptr);

// One attribute as the configuration leaves it, from the contents of its
// brackets: the attributes it becomes once `cfg_attr` is expanded (itself
// when it is no `cfg_attr`), and whether a false `cfg` among them removes
// what they stand on.
struct ConfiguredAttr {
  std::vector<TokenRange> attrs;  // the contents of each, in source order
  // `attrs` without the `cfg`s, which the compiler drops once read.
  std::vector<TokenRange> remaining;
  // By attribute: the predicate of the `cfg_attr`s it came through
  // (`all(a, b)` when nested), empty for one written as it is.
  std::vector<std::string> conditions;
  std::vector<std::string> cfg;  // the `cfg` predicates that hold
  bool removes = false;
  bool expanded = false;  // `attrs` is not the attribute as written
  // A malformed `cfg_attr` (which then expands to nothing), or a malformed
  // `cfg` (which keeps what it stands on, its predicate listed in `cfg`).
  std::vector<CfgError> errors;
};

// Expands and evaluates the attribute whose contents are `written`.
// `unknown`, when given, gets the undecided names it reads, those under a
// `cfg_attr` that is false on an undecided name included: what they guard
// depends on them once that name is set.
void configure_attr(const TokenBuffer& b, TokenRange written,
                    const CfgConfig& config, ConfiguredAttr& out,
                    std::vector<CfgUnknown>* unknown);

// The value of a string literal, `"..."` with its escapes or a raw
// `r#"..."#`; false for any other literal.
bool string_literal_value(std::string_view lit, std::string& out);

// The cfg names the compiler knows whatever the build, which a
// configuration from `rustc --print cfg` decides: a target's names are
// set or unset there.
bool is_well_known_cfg(const std::string& name);

}  // namespace cli
}  // namespace wl

#endif
