//! What the tests that run rustc themselves share.

use std::fs;
use std::path::{Path, PathBuf};

/// The most recently built file in `dir` named `PREFIX...SUFFIX`: the
/// derive or the runtime that this test run built.
pub fn newest(dir: &Path, prefix: &str, suffix: &str) -> PathBuf {
    fs::read_dir(dir)
        .expect("deps directory")
        .filter_map(|entry| entry.ok())
        .filter(|entry| {
            let name = entry.file_name().to_string_lossy().into_owned();
            name.starts_with(prefix) && name.ends_with(suffix)
        })
        .filter_map(|entry| Some((entry.metadata().ok()?.modified().ok()?, entry.path())))
        .max()
        .map(|(_, path)| path)
        .unwrap_or_else(|| panic!("no {}*{} in {}", prefix, suffix, dir.display()))
}
