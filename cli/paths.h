// Paths as the whole-file forms join and show them, as text: the file
// system's side is cli_io's.
#ifndef WIPELET_CLI_PATHS_H
#define WIPELET_CLI_PATHS_H

#include <string>

namespace wl {
namespace cli {

// The folder of `path`: `.` for a bare name, `/` at the root.
std::string dir_of(const std::string& path);

// `given` (a `#[path]`, which on Windows may use `\`) under `dir`; `given`
// itself when it is absolute.
std::string join_path(const std::string& dir, const std::string& given);

// `a/b/../c` as `a/c`, `./x` as `x`: the path as a reader wants it.
std::string normal_path(const std::string& path);

// A path as shown: relative to `root` (or the working directory) when
// under it.
std::string shown_path(const std::string& path, const std::string& root);

}  // namespace cli
}  // namespace wl

#endif
