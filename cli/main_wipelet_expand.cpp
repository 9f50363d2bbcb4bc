// The wipelet-expand program as CMake builds it; cargo builds the same
// entry point from cli/bin/wipelet_expand.rs.
#include <string>
#include <vector>

#include "cli/cargo_wipelet.h"
#include "cli/cli_io.h"

int main(int argc, char** argv) {
  // UTF-8 arguments, as the Rust main hands them over.
  std::vector<std::string> args = wl::cli::program_arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(&a[0]);
  pointers.push_back(nullptr);
  return wipelet_expand_main(static_cast<int>(args.size()), pointers.data());
}
