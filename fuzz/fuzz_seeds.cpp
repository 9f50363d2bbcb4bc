// Writes the seed inputs of the fuzz targets: the definitions of the golden
// files (the part before `---- expansion`) and of a corpus of JSON lines.
//
//   fuzz_seeds OUT_DIR GOLDEN_DIR [CORPUS.jsonl|- [EVERY]]
//
// OUT_DIR/expand/ gets each definition as text; OUT_DIR/abi/ gets it as
// input of the entry-point target, in its source form and, for the golden
// files, also as the buffer's raw records (see fuzz/fuzz_abi.cpp). With
// EVERY, only every EVERY-th corpus definition is taken.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/shim_input_test_util.h"
#include "support/json_lines.h"

namespace {

namespace fs = std::filesystem;

size_t written = 0;

void write_file(const fs::path& dir, const std::string& name,
                const std::string& bytes) {
  std::ofstream(dir / name, std::ios::binary) << bytes;
  ++written;
}

// The entry-point target's source form: derive bit, mode 0, no edits.
std::string abi_source(const std::string& src, size_t n) {
  std::string s;
  s += static_cast<char>(n % 2);
  s += '\0';
  return s + src;
}

// Its raw form: mode 1, text length, text, records.
bool abi_records(const std::string& src, size_t n, std::string& out) {
  wl::ShimInput in;
  if (!wl::shim_input_from_source(src, in) || in.text.size() > 0xFFFF)
    return false;
  out.clear();
  out += static_cast<char>(2 | n % 2);
  out += static_cast<char>(in.text.size() & 0xFF);
  out += static_cast<char>(in.text.size() >> 8);
  out += in.text;
  out.append(reinterpret_cast<const char*>(in.tokens.data()),
             in.tokens.size() * sizeof(wl_in_token));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    fprintf(stderr,
            "usage: fuzz_seeds OUT_DIR GOLDEN_DIR [CORPUS.jsonl|- [EVERY]]\n");
    return 2;
  }
  fs::path out = argv[1];
  fs::path expand_dir = out / "expand", abi_dir = out / "abi";
  fs::create_directories(expand_dir);
  fs::create_directories(abi_dir);

  size_t n = 0;
  std::vector<fs::path> golden;
  for (const auto& e : fs::recursive_directory_iterator(argv[2]))
    if (e.path().extension() == ".txt") golden.push_back(e.path());
  for (const fs::path& p : golden) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string src = ss.str();
    src = src.substr(0, src.find("---- expansion"));
    std::string name = "golden-" + std::to_string(n);
    write_file(expand_dir, name, src);
    write_file(abi_dir, name, abi_source(src, n));
    std::string records;
    if (abi_records(src, n, records))
      write_file(abi_dir, name + "-records", records);
    ++n;
  }

  if (argc >= 4) {
    size_t every = argc == 5 ? strtoul(argv[4], nullptr, 10) : 1;
    if (every == 0) every = 1;
    FILE* f = std::string(argv[3]) == "-" ? stdin : fopen(argv[3], "r");
    if (f == nullptr) {
      perror(argv[3]);
      return 1;
    }
    std::string line;
    char chunk[1 << 16];
    size_t k = 0;
    while (fgets(chunk, sizeof chunk, f)) {
      line += chunk;
      if (line.back() != '\n') continue;
      std::string id, src;
      if (k++ % every == 0 && wl::json::parse_line(line, id, src)) {
        std::string name = "corpus-" + std::to_string(k - 1);
        write_file(expand_dir, name, src);
        write_file(abi_dir, name, abi_source(src, k));
      }
      line.clear();
    }
    if (f != stdin) fclose(f);
  }
  printf("fuzz_seeds: %zu seed files in %s\n", written, argv[1]);
  return 0;
}
