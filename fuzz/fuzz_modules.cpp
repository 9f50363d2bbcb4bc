// Fuzz target: a crate's module tree through the CLI's walk from its root
// file, as `cargo wipelet` reads a target. The input is a bundle of files:
// the text before the first marker line is `src/lib.rs`, and each line
//
//   //# RELATIVE/PATH.rs
//
// starts the file at that path under `src/`. The walk must load each file at
// most once, end on cycles of `#[path]`, and report every module file it
// cannot find; nothing may crash, hang or leak.
//
//   fuzz/fuzz.sh modules SECONDS     (builds into build-fuzz/ and runs)
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/expand_file.h"

namespace {

using namespace wl::cli;

// The crate lies this many folders below the scratch folder, and an input
// may spell `..` fewer times, so no `#[path]` reaches a file outside it.
constexpr int kDepth = 8;
constexpr size_t kMaxFiles = 16;
std::string scratch, src_dir;

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "fuzz_modules: %s\n", what);
  abort();
}

void remove_tree(const std::string& dir) {
  DIR* h = opendir(dir.c_str());
  if (!h) return;
  while (dirent* e = readdir(h)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = dir + "/" + name;
    struct stat st;
    if (lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      remove_tree(full);
      rmdir(full.c_str());
    } else {
      unlink(full.c_str());
    }
  }
  closedir(h);
}

// A bundle's path: plain components of a few characters, no `.` or `..`.
bool plain_path(std::string_view p) {
  if (p.empty() || p.size() > 64 || p.front() == '/' || p.back() == '/')
    return false;
  size_t start = 0;
  for (size_t i = 0; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '/') {
      char c = p[i];
      bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                c == '.' || c == '-';
      if (!ok) return false;
      continue;
    }
    std::string_view part = p.substr(start, i - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = i + 1;
  }
  return true;
}

bool write_file(const std::string& rel, std::string_view text) {
  std::string path = src_dir;
  size_t i = 0;
  for (size_t slash; (slash = rel.find('/', i)) != std::string::npos;
       i = slash + 1) {
    path += "/" + rel.substr(i, slash - i);
    mkdir(path.c_str(), 0700);
  }
  path += "/" + rel.substr(i);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return true;
}

size_t count(std::string_view s, std::string_view what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string_view::npos;
       at = s.find(what, at + 1))
    ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = getenv("TMPDIR");
  std::string base =
      std::string(tmp && *tmp ? tmp : ".") + "/fuzz-modules-XXXXXX";
  if (!mkdtemp(&base[0])) fail("cannot make a scratch folder");
  scratch = base;
  std::string dir = scratch;
  for (int k = 0; k < kDepth; ++k) {
    dir += "/d";
    mkdir(dir.c_str(), 0700);
  }
  src_dir = dir + "/src";
  atexit([] {
    remove_tree(scratch);
    rmdir(scratch.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // Escapes, absolute paths and climbs past the scratch folder stay out.
  if (in.find('\\') != std::string_view::npos ||
      in.find("\"/") != std::string_view::npos || count(in, "..") >= kDepth)
    return 0;
  remove_tree(src_dir);
  mkdir(src_dir.c_str(), 0700);

  std::string rel = "lib.rs";
  size_t files = 0, start = 0, pos = 0;
  auto flush = [&](size_t end) {
    return write_file(rel, in.substr(start, end - start));
  };
  while (pos <= in.size()) {
    size_t eol = in.find('\n', pos);
    if (eol == std::string_view::npos) eol = in.size();
    std::string_view line = in.substr(pos, eol - pos);
    if (line.substr(0, 4) == "//# ") {
      std::string_view next = line.substr(4);
      if (!plain_path(next) || ++files >= kMaxFiles || !flush(pos)) return 0;
      rel = std::string(next);
      start = eol + 1 < in.size() ? eol + 1 : in.size();
    }
    pos = eol + 1;
  }
  if (!flush(in.size())) return 0;

  Inputs inputs;
  inputs.crate_mode = true;
  inputs.root = scratch;
  ReadSettings settings;
  settings.package = "fuzz";
  settings.target = "lib";
  settings.config.set("unix");
  settings.config.set("feature", "std");
  add_crate_target(inputs, src_dir + "/lib.rs", settings);
  prune_notes(inputs);
  note_when_no_derives(inputs);
  if (inputs.files.size() + inputs.errors.size() < inputs.loaded.size())
    fail("a file taken without its scan or an error");
  if (inputs.files.size() > files + 1)
    fail("more files scanned than the crate holds");
  if (inputs.status != 0 && inputs.errors.empty())
    fail("a failing status without an error");
  for (const InputError& e : inputs.errors)
    if (e.file.empty() || e.message.empty()) fail("an error without a place");
  return 0;
}
