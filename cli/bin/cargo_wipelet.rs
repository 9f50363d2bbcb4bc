//! `cargo wipelet`: the cargo subcommand over a crate's module tree. The
//! work is done by the C++ CLI compiled by the build script.

use std::os::raw::{c_char, c_int};

// `unsafe extern`, which the 2024 edition asks for, needs Rust 1.82.
#[allow(unknown_lints, missing_unsafe_on_extern)]
extern "C" {
    fn wipelet_cargo_main(argc: c_int, argv: *const *const c_char) -> c_int;
}

include!("entry.rs");

fn main() {
    run(wipelet_cargo_main);
}
