// Stand-ins for a Windows GNU host's `c++` and `ar`, for running the
// build script itself under wine, where no Windows compiler is installed.
// Each appends its command line to the file WIPELET_STANDIN_LOG names.
// As `c++`: opens every `#include "..."` of the source it is given, as the
// compiler would (beside the source, then in each `-I` folder, by the name
// in the file's bytes: the ANSI code page's), failing as it would when one
// cannot be opened, and writes the object named by `-o`. As `ar`: writes the
// archive it is told.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

bool write_empty(const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "stand-in: cannot write %s\n", path);
    return false;
  }
  fclose(f);
  return true;
}

bool can_open(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f) fclose(f);
  return f != nullptr;
}

// Opens each `#include "NAME"` of `source`; false after a message when
// one cannot be opened.
bool open_includes(const std::string& source,
                   const std::vector<std::string>& include_dirs) {
  FILE* f = fopen(source.c_str(), "rb");
  if (!f) {
    fprintf(stderr, "stand-in: cannot open %s\n", source.c_str());
    return false;
  }
  std::vector<std::string> dirs{
      source.substr(0, source.find_last_of("/\\") + 1)};
  for (const std::string& d : include_dirs) dirs.push_back(d + "/");
  char line[4096];
  bool ok = true;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "#include \"", 10) != 0) continue;
    std::string name(line + 10);
    name = name.substr(0, name.find('"'));
    bool found = false;
    for (const std::string& d : dirs) found = found || can_open(d + name);
    if (!found) {
      fprintf(stderr, "stand-in: %s: cannot open included %s\n", source.c_str(),
              name.c_str());
      ok = false;
    }
  }
  fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = argv[0];
  bool archiver =
      self.size() >= 6 && self.compare(self.size() - 6, 6, "ar.exe") == 0;
  if (!archiver && argc == 2 && strcmp(argv[1], "--version") == 0) {
    puts("c++ (stand-in) 12");
    return 0;
  }
  if (const char* log = getenv("WIPELET_STANDIN_LOG")) {
    if (FILE* f = fopen(log, "ab")) {
      fputs(archiver ? "ar" : "c++", f);
      for (int i = 1; i < argc; ++i) fprintf(f, " %s", argv[i]);
      fputc('\n', f);
      fclose(f);
    }
  }
  if (archiver) return argc > 2 && write_empty(argv[2]) ? 0 : 1;
  const char* object = nullptr;
  const char* source = nullptr;
  std::vector<std::string> include_dirs;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      object = argv[++i];
    } else if (strncmp(argv[i], "-I", 2) == 0) {
      include_dirs.push_back(argv[i] + 2);
    } else if (argv[i][0] != '-') {
      source = argv[i];
    }
  }
  if (!object || !source) return 1;
  return open_includes(source, include_dirs) && write_empty(object) ? 0 : 1;
}
