// The core's test program: GoogleTest's flags, and `--bless`, which makes
// the golden tests rewrite their files instead of comparing.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include "base/golden_test_util.h"

namespace {

bool bless = false;

}  // namespace

bool wl::bless_golden_files() { return bless; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--bless") == 0) {
      bless = true;
    } else {
      fprintf(stderr, "%s: unknown argument %s (GoogleTest's, or --bless)\n",
              argv[0], argv[i]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
