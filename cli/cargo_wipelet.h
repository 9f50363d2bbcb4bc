// The entry point of `cargo wipelet`, which cli/bin/cargo_wipelet.rs calls.
#ifndef WIPELET_CLI_CARGO_WIPELET_H
#define WIPELET_CLI_CARGO_WIPELET_H

extern "C" int wipelet_cargo_main(int argc, char** argv);

#endif
