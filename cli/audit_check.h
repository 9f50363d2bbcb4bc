// The audit as a check: a JSON report written before (the baseline) against
// the one of now, each change on one line.
#ifndef WIPELET_CLI_AUDIT_CHECK_H
#define WIPELET_CLI_AUDIT_CHECK_H

#include <string>

#include "cli/inputs.h"

namespace wl {
namespace cli {

// The version of the JSON report's layout, which `--check` requires of a
// baseline.
constexpr int kReportFormat = 2;

// Workflow commands beside the lines: none, GitHub Actions' (`::error`,
// `::notice`), or GitHub's when `GITHUB_ACTIONS` is `true`.
enum class Annotate { Auto, None, Github };

// `--annotate VALUE`: `github` or `none`; false for anything else.
bool parse_annotate(const char* value, Annotate& out);

// Prints the changes from the baseline at `baseline_path` to `current` (a
// JSON report). Returns 3 when one of them weakens what is wiped (a type
// stops deriving, a field or variant is newly skipped, a `bound` changes,
// an inferred bound is gone), 1 when the baseline cannot be read, else 0.
// Only the baseline's types within what `in` read are compared; a baseline
// of another form, format, workspace or configuration is an error. With
// GitHub annotations, each failing change is also printed as an
// `::error file=...,line=...::` command and each one for information as
// `::notice`, so that a pull request shows it on its line.
int check_against(const std::string& baseline_path, const std::string& current,
                  const Inputs& in, Annotate annotate = Annotate::Auto);

}  // namespace cli
}  // namespace wl

#endif
