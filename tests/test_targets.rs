//! Cargo finds tests only in a package's own folder, so each file of
//! `tests/` runs only as a `[[test]]` of the stand-in runtime's package
//! (`wipelet/Cargo.toml`): a file left out of that list would never run.

use std::fs;
use std::path::Path;

#[test]
fn every_test_file_is_a_target() {
    let runtime = Path::new(env!("CARGO_MANIFEST_DIR"));
    let manifest = fs::read_to_string(runtime.join("Cargo.toml")).expect("wipelet/Cargo.toml");
    let mut listed = Vec::new();
    for line in manifest.lines() {
        if let Some(rest) = line.trim().strip_prefix("path = \"../tests/") {
            listed.push(rest.trim_end_matches('"').to_string());
        }
    }
    let mut unlisted = Vec::new();
    let mut files = Vec::new();
    for entry in fs::read_dir(runtime.join("../tests")).expect("tests/") {
        let name = entry
            .expect("tests/")
            .file_name()
            .to_string_lossy()
            .into_owned();
        if name.ends_with(".rs") {
            if !listed.contains(&name) {
                unlisted.push(name.clone());
            }
            files.push(name);
        }
    }
    unlisted.sort();
    assert!(
        unlisted.is_empty(),
        "tests/ files that are no [[test]] of wipelet/Cargo.toml, so never run: {:?}",
        unlisted
    );
    for name in &listed {
        assert!(
            files.contains(name),
            "wipelet/Cargo.toml lists tests/{}, which is absent",
            name
        );
    }
}
