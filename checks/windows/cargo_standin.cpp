// A stand-in for cargo on Windows, where no cargo runs under wine: answers
// `cargo metadata ...` with the file that WIPELET_METADATA names (metadata
// recorded with Windows paths), anything else with exit status 1.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* recorded = getenv("WIPELET_METADATA");
  if (argc < 2 || strcmp(argv[1], "metadata") != 0 || recorded == nullptr) {
    fputs("cargo stand-in: only `cargo metadata` is answered\n", stderr);
    return 1;
  }
  FILE* f = fopen(recorded, "rb");
  if (!f) return 1;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
    fwrite(chunk, 1, n, stdout);
  fclose(f);
  return 0;
}
