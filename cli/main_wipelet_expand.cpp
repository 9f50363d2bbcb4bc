// The wipelet-expand program as CMake builds it; cargo builds the same
// entry point from cli/bin/wipelet_expand.rs.
#include "cli/cargo_wipelet.h"

int main(int argc, char** argv) { return wipelet_expand_main(argc, argv); }
