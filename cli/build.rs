//! Builds the C++ core (the folders `src/layers.txt` names, unit tests
//! excluded), the CLI (`cli/*.cpp` but the programs' own mains, as
//! `cli/sources.txt` says, and the folders it names beside `cli/`) into a
//! static library in `OUT_DIR`, for the two programs of this package, with
//! the derive's build rooms (`build_script/`): the same tool and flag
//! lookups, `OPT_LEVEL`, MSVC conventions and jobserver, one compiler a
//! source.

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

use tools::{cargo, cat, cut, fail_at, next_word, shown_path};

const LIB_NAME: &str = "wipelet_cli";

/// What `cli/sources.txt` says: the programs' own sources, which the
/// library leaves out, and the folders beside `cli/` it takes in.
struct CliSources {
    own_mains: Vec<String>,
    folders: Vec<String>,
}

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
    let described = cli_sources(&cli);
    own_files(&cli, &described.own_mains, &mut sources);
    for folder in &described.folders {
        own_files(&root.join(folder), &described.own_mains, &mut sources);
    }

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

/// Reads `cli/sources.txt` (watched).
fn cli_sources(cli: &Path) -> CliSources {
    let path = cli.join("sources.txt");
    cargo("rerun-if-changed", &shown_path(&path));
    let text = match fs::read_to_string(&path) {
        Ok(text) => text,
        Err(e) => fail_at("cannot read", &path, &e),
    };
    let mut described = CliSources {
        own_mains: Vec::new(),
        folders: Vec::new(),
    };
    let mut rest = Some(text.as_str());
    while let Some(lines) = rest {
        let (line, next) = cut(lines, b'\n');
        rest = next;
        let (kind, words) = match next_word(line) {
            Some(first) => first,
            None => continue,
        };
        match kind {
            "main" | "helper" => {
                // The program's name, then its files.
                let mut files = next_word(words).map_or("", |(_, files)| files);
                while let Some((file, more)) = next_word(files) {
                    described.own_mains.push(file.to_string());
                    files = more;
                }
            }
            "folder" => {
                if let Some((folder, _)) = next_word(words) {
                    described.folders.push(folder.to_string());
                }
            }
            _ => {}
        }
    }
    described
}

/// The sources (into `sources`) and headers of a folder of the CLI's own,
/// each watched: its `.cpp` files but the programs' own (`own_mains`) and
/// the unit tests (`support/json_test.cpp`), and its `.h` files.
fn own_files(dir: &Path, own_mains: &[String], sources: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail_at("cannot read", dir, &e),
    };
    for entry in entries.flatten() {
        let path = entry.path();
        let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
        let source = name.ends_with(".cpp")
            && !name.ends_with("_test.cpp")
            && !own_mains.iter().any(|own| own == name);
        if source || name.ends_with(".h") {
            cargo("rerun-if-changed", &shown_path(&path));
        }
        if source {
            sources.push(path);
        }
    }
}
