//! Builds the C++ core (the folders `src/layers.txt` names, unit tests
//! excluded), the CLI (`cli/*.cpp` but the programs CMake builds alone) and
//! the JSON lines helper into a static library in `OUT_DIR`, for the two
//! programs of this package, with the derive's build rooms
//! (`build_script/`): the same tool and flag lookups, `OPT_LEVEL`, MSVC
//! conventions and jobserver, one compiler a source.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

#[path = "../build_script/archive.rs"]
mod archive;
#[path = "../build_script/compile.rs"]
mod compile;
#[path = "../build_script/jobserver.rs"]
mod jobserver;
#[path = "../build_script/layout.rs"]
mod layout;
#[path = "../build_script/toolchain.rs"]
mod toolchain;
#[path = "../build_script/tools.rs"]
mod tools;

use tools::{cargo, cat, fail_at, shown_path};

const LIB_NAME: &str = "wipelet_cli";
// The CLI's programs that CMake builds alone.
const NOT_IN_LIB: [&str; 2] = ["rust_tokens.cpp", "main_wipelet_expand.cpp"];

fn main() {
    let cli = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let root = cli.parent().expect("cli/ has a parent").to_path_buf();
    let out = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    cargo("rerun-if-changed", "build.rs");
    cargo("rerun-if-changed", &shown_path(&root.join("build_script")));

    let src = root.join("src");
    let version = cat(&["WIPELET_VERSION=\"", &tools::var("CARGO_PKG_VERSION"), "\""]);
    let tc = toolchain::Toolchain::from_env(&[&src, &root], &[&version]);
    let mut sources = layout::core_sources(&src);
    own_files(&cli, &mut sources);
    own_files(&root.join("support"), &mut sources);

    let mut objects = Vec::new();
    for source in &sources {
        let folder = match source.parent().and_then(Path::file_name) {
            Some(name) => name.to_str().unwrap_or(""),
            None => "",
        };
        let stem = match source.file_stem() {
            Some(stem) => stem.to_str().unwrap_or(""),
            None => "",
        };
        let ext = if tc.msvc { ".obj" } else { ".o" };
        objects.push(out.join(cat(&[folder, "_", stem, ext])));
    }
    compile::compile(&tc, &sources, &objects, compile::jobs());
    archive::archive(&tc, LIB_NAME, &objects, &out);
    archive::link_runtime(&tc);
}

/// The sources (into `sources`) and headers of a folder of the CLI's own,
/// each watched: its `.cpp` files but the programs built alone and the
/// unit tests (`support/json_test.cpp`), and its `.h` files.
fn own_files(dir: &Path, sources: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail_at("cannot read", dir, &e),
    };
    for entry in entries.flatten() {
        let path = entry.path();
        let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
        let source =
            name.ends_with(".cpp") && !name.ends_with("_test.cpp") && !NOT_IN_LIB.contains(&name);
        if source || name.ends_with(".h") {
            cargo("rerun-if-changed", &shown_path(&path));
        }
        if source {
            sources.push(path);
        }
    }
}
