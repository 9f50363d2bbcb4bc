// Stand-ins for the programs a Windows host would run, for the Windows
// check under wine, where none of them is installed. One program, which
// acts by the name it is started as:
//   cargo.exe    answers `cargo metadata ...` with the file that
//                WIPELET_METADATA names (metadata recorded with Windows
//                paths), anything else with exit status 1;
//   rustc.exe    answers `--print cfg [--target TRIPLE]` and `-vV` with
//                what the native compiler printed, recorded in the folder
//                that WIPELET_RUSTC_ANSWERS names (`cfg` for the host,
//                `cfg-TRIPLE`, `version`), anything else with exit status 1;
//   rustfmt.exe  prints `args: ARGS`, then its standard input;
//   ar.exe       writes the archive it is told to;
//   c++.exe      opens every `#include "..."` of the source it is given, as
//                the compiler would (beside the source, then in each `-I`
//                folder, by the name in the file's bytes: the ANSI code
//                page's), failing as it would when one cannot be opened,
//                and writes the object named by `-o`.
// `ar` and `c++` append their command lines to the file that
// WIPELET_STANDIN_LOG names.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// The name the program was started as: `argv[0]` without its folder and
// `.exe` (a parent may give a bare name, as cargo-wipelet does).
std::string tool_name(const char* argv0) {
  std::string name = argv0;
  name = name.substr(name.find_last_of("/\\") + 1);
  if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
    name.resize(name.size() - 4);
  return name;
}

bool copy(FILE* from, FILE* to) {
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, from)) > 0) fwrite(chunk, 1, n, to);
  return ferror(from) == 0;
}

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

int cargo(int argc, char** argv) {
  const char* recorded = getenv("WIPELET_METADATA");
  if (argc < 2 || strcmp(argv[1], "metadata") != 0 || recorded == nullptr) {
    fputs("cargo stand-in: only `cargo metadata` is answered\n", stderr);
    return 1;
  }
  FILE* f = fopen(recorded, "rb");
  if (!f) return 1;
  bool ok = copy(f, stdout);
  fclose(f);
  return ok ? 0 : 1;
}

// Copies the recorded answer `name` to standard output.
int answer(const char* name) {
  const char* dir = getenv("WIPELET_RUSTC_ANSWERS");
  FILE* f =
      dir ? fopen((std::string(dir) + "\\" + name).c_str(), "rb") : nullptr;
  if (!f) {
    fprintf(stderr, "rustc stand-in: no answer recorded as %s\n", name);
    return 1;
  }
  bool ok = copy(f, stdout);
  fclose(f);
  return ok ? 0 : 1;
}

int rustc(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "-vV") == 0) return answer("version");
  if (argc >= 3 && strcmp(argv[1], "--print") == 0 &&
      strcmp(argv[2], "cfg") == 0) {
    if (argc == 3) return answer("cfg");
    if (argc == 5 && strcmp(argv[3], "--target") == 0)
      return answer(("cfg-" + std::string(argv[4])).c_str());
  }
  fputs("rustc stand-in: only `--print cfg` and `-vV` are answered\n", stderr);
  return 1;
}

int rustfmt(int argc, char** argv) {
  fputs("args:", stdout);
  for (int i = 1; i < argc; ++i) printf(" %s", argv[i]);
  fputc('\n', stdout);
  return copy(stdin, stdout) ? 0 : 1;
}

void log_command(const char* tool, int argc, char** argv) {
  const char* log = getenv("WIPELET_STANDIN_LOG");
  FILE* f = log ? fopen(log, "ab") : nullptr;
  if (!f) return;
  fputs(tool, f);
  for (int i = 1; i < argc; ++i) fprintf(f, " %s", argv[i]);
  fputc('\n', f);
  fclose(f);
}

int compiler(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    puts("c++ (stand-in) 12");
    return 0;
  }
  log_command("c++", argc, argv);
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

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::string self = tool_name(argv[0]);
  if (self == "cargo") return cargo(argc, argv);
  if (self == "rustc") return rustc(argc, argv);
  if (self == "rustfmt") return rustfmt(argc, argv);
  if (self == "ar") {
    log_command("ar", argc, argv);
    return argc > 2 && write_empty(argv[2]) ? 0 : 1;
  }
  return compiler(argc, argv);
}
