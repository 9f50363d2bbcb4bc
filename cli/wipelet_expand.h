// The entry point of `wipelet-expand`, which cli/bin/wipelet_expand.rs and
// CMake's main (main_wipelet_expand.cpp) call.
#ifndef WIPELET_CLI_WIPELET_EXPAND_H
#define WIPELET_CLI_WIPELET_EXPAND_H

extern "C" int wipelet_expand_main(int argc, char** argv);

#endif
