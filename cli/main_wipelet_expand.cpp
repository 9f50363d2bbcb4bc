// The wipelet-expand program as CMake builds it; cargo builds the same
// entry point from cli/bin/wipelet_expand.rs.
#include "cli/wipelet_expand.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <string.h>

#include <string>
#include <vector>

// The arguments as UTF-8, as the Rust main hands them over: `argv` holds
// them in the ANSI code page, the wide command line as they were given.
int main(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr || n != argc) return wipelet_expand_main(argc, argv);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) {
    int len = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr,
                                  nullptr);
    std::string a(len > 0 ? static_cast<size_t>(len) : 1, '\0');
    if (len > 0)
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &a[0], len, nullptr,
                          nullptr);
    a.resize(strlen(a.c_str()));
    args.push_back(a);
  }
  LocalFree(wide);
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(&a[0]);
  pointers.push_back(nullptr);
  return wipelet_expand_main(n, pointers.data());
}
#else
int main(int argc, char** argv) { return wipelet_expand_main(argc, argv); }
#endif
