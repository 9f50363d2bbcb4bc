/*
 * Path handling done on the text alone, with `/` as the separator. shown_path builds on
 * normal_path, cleaning both the path and the root so that they compare as prefixes.
 */
#include "cli/paths.h"

#include <vector>

#include "cli/cli_io.h"

namespace wl {
namespace cli {

std::string dir_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join_path(const std::string& dir, const std::string& given) {
  std::string rel = portable_path(given);
  if (is_absolute(rel)) return rel;
  return dir == "." ? rel : dir + "/" + rel;
}

std::string normal_path(const std::string& path) {
  std::vector<std::string> parts;
  bool absolute = !path.empty() && path[0] == '/';
  size_t i = 0;
  // `<=` gives a path without a final slash the same ending as one with it.
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(i, slash - i);
    if (part == "..") {
      // `a/../../b` becomes `../b`: the second `..` has nothing to remove and is kept, while in an
      // absolute path it is dropped.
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

std::string shown_path(const std::string& path, const std::string& root) {
  std::string p = normal_path(path);
  std::string cwd = root.empty() ? current_dir() : normal_path(root);
  if (cwd.empty()) return p;
  // The slash test keeps `/a/bc` from counting as under `/a/b`.
  if (p.size() > cwd.size() && p.compare(0, cwd.size(), cwd) == 0 &&
      p[cwd.size()] == '/')
    return p.substr(cwd.size() + 1);
  return p;
}

}  // namespace cli
}  // namespace wl
