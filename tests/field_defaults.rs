//! Field default values (`a: u8 = 5`) through the compiler. Every compiler
//! parses them and hands them to the derive, but only nightly with the
//! `default_field_values` feature compiles them, so this test builds and
//! runs a scratch crate with `cargo +nightly`, and says it is skipped when
//! nightly Rust is not installed.

use std::env;
use std::fs;
use std::path::Path;
use std::process::Command;

const MAIN: &str = concat!(
    r#"#![feature(default_field_values)]
#![allow(dead_code)]

use wipelet::Wipelet;
"#,
    include_str!("common/probe.rs"),
    r#"

// The defaults stay with the definition: the generated code names fields
// only, and `T: Wipelet` is inferred from `a` as without them.
#[derive(wipelet_derive::Wipelet)]
struct Settings<T> {
    a: T,
    rounds: u32 = 10,
    #[wipelet(skip)]
    label: &'static str = "kept",
    key: [u8; 2] = [const { 1 + 1 }; 2],
}

#[derive(wipelet_derive::WipeletOnDrop)]
enum Secret {
    Pair { a: Probe, b: u16 = 7, #[wipelet(skip)] c: Probe },
}

fn main() {
    let mut s = Settings { a: 5u8, .. };
    assert_eq!((s.a, s.rounds, s.label, s.key), (5, 10, "kept", [2, 2]));
    s.wipelet();
    assert_eq!((s.a, s.rounds, s.label, s.key), (0, 0, "kept", [0, 0]));

    let (log, probe) = probes();
    drop(Secret::Pair { a: probe("a"), c: probe("c"), .. });
    assert_eq!(*log.borrow(), ["a"]);
    println!("field defaults: ok");
}
"#
);

#[test]
fn field_defaults_compile_and_wipe_on_nightly() {
    let nightly = Command::new("cargo")
        .args(["+nightly", "--version"])
        .output()
        .map_or(false, |out| out.status.success());
    if !nightly {
        println!("SKIPPED: nightly Rust (cargo +nightly) is not installed");
        return;
    }
    // The tests are targets of the runtime stand-in's package, `wipelet/`.
    let root = Path::new(env!("CARGO_MANIFEST_DIR"))
        .parent()
        .expect("the repository");
    // One place for every toolchain's run, so that nightly builds the derive
    // once.
    let crate_dir = root.join("target").join("nightly-field-defaults");
    fs::create_dir_all(crate_dir.join("src")).expect("scratch crate");
    let manifest = format!(
        "[package]\nname = \"field-defaults\"\nversion = \"0.0.0\"\nedition = \"2021\"\n\
         publish = false\n\n[dependencies]\nwipelet-derive = {{ path = {:?} }}\n\
         wipelet = {{ path = {:?} }}\n\n[workspace]\n",
        root.display().to_string(),
        root.join("wipelet").display().to_string()
    );
    fs::write(crate_dir.join("Cargo.toml"), manifest).expect("scratch manifest");
    fs::write(crate_dir.join("src").join("main.rs"), MAIN).expect("scratch main");
    // The outer cargo's settings (a toolchain's rustc, a target directory)
    // must not leak into the nightly build.
    let out = Command::new("cargo")
        .args(["+nightly", "run", "--quiet"])
        .current_dir(&crate_dir)
        .env_remove("RUSTC")
        .env_remove("RUSTDOC")
        .env_remove("RUSTC_WRAPPER")
        .env_remove("RUSTFLAGS")
        .env_remove("CARGO_TARGET_DIR")
        .env_remove("CARGO_BUILD_TARGET_DIR")
        .env_remove("RUSTUP_TOOLCHAIN")
        .env_remove("CARGO")
        .output()
        .expect("run cargo +nightly");
    assert!(
        out.status.success(),
        "the scratch crate failed on nightly:\n{}\n{}",
        String::from_utf8_lossy(&out.stdout),
        String::from_utf8_lossy(&out.stderr)
    );
    assert_eq!(String::from_utf8_lossy(&out.stdout), "field defaults: ok\n");
}
