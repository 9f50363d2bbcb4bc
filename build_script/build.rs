//! Builds the C++ core (the folders `src/layers.txt` names, not the unit
//! tests) into a static library in `OUT_DIR` and links it, with the C++
//! runtime, into the proc-macro crate.
//!
//! Every clean build of every crate that derives pays for this script: its
//! own compile, then the C++ compile. So it is plain code (no threads, no
//! generic helpers) that starts the compilers as child processes and polls
//! them. Each instantiation of library code costs that compile too, so
//! messages are joined by `cat` (`concat` and each `format!` bring their
//! own code), and `match` and plain loops stand in for closures, iterator
//! adapters and sorting (see "The build script's own compile" in
//! PERFORMANCE.md).
//!
//! The rooms, one a job: `toolchain` (tools and flags), `layout` (which
//! files are the core), `plan` (the translation units), `compile` and
//! `jobserver` (the compilers), `archive` (the library and the runtime's
//! link), `tools` (cargo's variables and instructions, failures). The
//! CLI's build script uses the same rooms but `plan`.
//!
//! The script's own log (its standard output, kept by cargo in the build
//! folder's `output` file) names the units, their sources and estimated
//! costs, and the jobserver used.

use std::env;
use std::path::PathBuf;

mod archive;
mod compile;
mod jobserver;
mod layout;
mod plan;
mod toolchain;
mod tools;

const LIB_NAME: &str = "wipelet_core";

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src_dir = manifest_dir.join("src");
    tools::cargo("rerun-if-changed", "build_script");

    let tc = toolchain::Toolchain::from_env(&[&src_dir], &[]);
    let sources = layout::core_sources(&src_dir);
    let jobs = compile::jobs();
    let units = plan::plan(sources, jobs, &src_dir);
    let unit_dir = out_dir.join("core");
    let unit_paths = plan::write_units(&units, &unit_dir);
    let mut objects = Vec::new();
    for path in &unit_paths {
        objects.push(path.with_extension(if tc.msvc { "obj" } else { "o" }));
    }
    compile::compile(&tc, &unit_paths, &objects, jobs);
    archive::archive(&tc, LIB_NAME, &objects, &out_dir);
    if tools::var("CARGO_CFG_TARGET_OS") == "linux" {
        // A symbol missing from the core fails the link here, not later when
        // the compiler cannot load the macro.
        tools::cargo("rustc-link-arg", "-Wl,-z,defs");
    }
    archive::link_runtime(&tc);
}
