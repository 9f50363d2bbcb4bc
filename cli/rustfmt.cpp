#include "cli/rustfmt.h"

#include <stdio.h>

#include "cli/cli_io.h"

namespace wl {
namespace cli {

std::string find_rustfmt() { return find_program("rustfmt"); }

bool run_rustfmt(const std::string& rustfmt, const std::string& source,
                 std::string& out) {
  // The source goes in through a temporary file, so that the child's
  // output can be read to its end without the two pipes blocking each other.
  FILE* in = temporary_file();
  if (!in) return false;
  if (fwrite(source.data(), 1, source.size(), in) != source.size() ||
      fflush(in) != 0 || fseek(in, 0, SEEK_SET) != 0) {
    fclose(in);
    return false;
  }
  std::string error;
  out.clear();
  bool ok = run_capture({rustfmt, "--edition", "2021", "--emit", "stdout"}, in,
                        true, out, error);
  fclose(in);
  return ok && !out.empty();
}

void run_rustfmt_each(const std::string& rustfmt,
                      const std::vector<std::string>& sources,
                      std::vector<std::string>& outs, std::vector<bool>& ok) {
  outs.assign(sources.size(), std::string());
  ok.assign(sources.size(), false);
  // A child process costs more than formatting a file's expansions: the
  // sources go in as one, each after a marker comment, which rustfmt keeps
  // on a line of its own, and come out split at the markers.
  const std::string marker = "// wipelet-expand: source ";
  std::string all, out;
  for (size_t i = 0; i < sources.size(); ++i)
    all += marker + std::to_string(i) + "\n" + sources[i] + "\n";
  bool split = sources.size() > 1 && run_rustfmt(rustfmt, all, out);
  size_t at = split ? out.find(marker + "0\n") : std::string::npos;
  for (size_t i = 0; split && i < sources.size(); ++i) {
    std::string head = marker + std::to_string(i) + "\n";
    if (at == std::string::npos || out.compare(at, head.size(), head) != 0) {
      split = false;
      break;
    }
    size_t begin = at + head.size();
    at = i + 1 < sources.size()
             ? out.find("\n" + marker + std::to_string(i + 1) + "\n", begin)
             : out.size();
    if (at == std::string::npos) {
      split = false;
      break;
    }
    std::string text = out.substr(begin, at - begin);
    if (at < out.size()) ++at;  // onto the next marker
    while (!text.empty() && text.back() == '\n') text.pop_back();
    outs[i] = text + "\n";
    ok[i] = true;
  }
  if (split) return;
  for (size_t i = 0; i < sources.size(); ++i)
    ok[i] = run_rustfmt(rustfmt, sources[i], outs[i]);
}

}  // namespace cli
}  // namespace wl
