//! Which files are the C++ core: the folders `src/layers.txt` names, less
//! the unit tests and their helpers, which it names by the ends of their
//! names. Both build scripts read it, as CMake and the layers check do.

use std::fs;
use std::path::{Path, PathBuf};

use crate::tools::{cargo, cut, fail_at, next_word, shown_path};

/// The core's sources and headers under `src_dir`, each watched by cargo,
/// with the description itself: a change to the Rust shim, a unit test or
/// test data compiles no C++. (A watched folder would be scanned whole.) A
/// source is added along with a change to a header, which reruns the
/// script.
pub fn core_sources(src_dir: &Path) -> Vec<PathBuf> {
    let layout_path = src_dir.join("layers.txt");
    cargo("rerun-if-changed", &shown_path(&layout_path));
    let text = match fs::read_to_string(&layout_path) {
        Ok(text) => text,
        Err(e) => fail_at("cannot read", &layout_path, &e),
    };
    let mut folders = Vec::new();
    let mut test_ends = Vec::new();
    let mut rest = Some(text.as_str());
    while let Some(lines) = rest {
        let (line, next) = cut(lines, b'\n');
        rest = next;
        let (kind, mut words) = match next_word(line) {
            Some(first) => first,
            None => continue,
        };
        if kind == "layer" {
            let (name, mut phases) = match next_word(words) {
                Some(name) => name,
                None => continue,
            };
            let layer = src_dir.join(name);
            let mut phased = false;
            while let Some((phase, more)) = next_word(phases) {
                folders.push(layer.join(phase));
                phased = true;
                phases = more;
            }
            if !phased {
                folders.push(layer);
            }
        } else if kind == "tests" {
            while let Some((end, more)) = next_word(words) {
                test_ends.push(end);
                words = more;
            }
        }
    }
    let mut sources = Vec::new();
    for folder in &folders {
        let entries = match fs::read_dir(folder) {
            Ok(entries) => entries,
            Err(e) => fail_at("cannot read", folder, &e),
        };
        for entry in entries {
            let path = match entry {
                Ok(entry) => entry.path(),
                Err(_) => continue,
            };
            let name = match path.file_name() {
                Some(name) => name.to_str().unwrap_or(""),
                None => "",
            };
            let mut test = false;
            for end in &test_ends {
                test |= name.ends_with(end);
            }
            if test {
                continue;
            }
            let source = name.ends_with(".cpp");
            if source || name.ends_with(".h") {
                cargo("rerun-if-changed", &shown_path(&path));
            }
            if source {
                sources.push(path);
            }
        }
    }
    sources
}
