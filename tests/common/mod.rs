//! What the tests that run rustc themselves share.

// Each test that includes this module uses only some of it.
#![allow(dead_code)]

pub mod fragment_table;

use std::env;
use std::env::consts::{DLL_PREFIX, DLL_SUFFIX};
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

/// Says that part of a test did not run, and why: in the file that
/// `WIPELET_SKIPPED` names, where `./run-tests` reads it for its summary,
/// and on standard error, which the test runner shows for a passing test
/// only with `-- --nocapture`.
pub fn note_skipped(what: &str) {
    let line = format!("SKIPPED: {}", what);
    eprintln!("{}", line);
    if let Some(path) = env::var_os("WIPELET_SKIPPED") {
        use std::io::Write;
        let written = fs::OpenOptions::new()
            .append(true)
            .create(true)
            .open(&path)
            .and_then(|mut f| writeln!(f, "{}", line));
        if let Err(e) = written {
            panic!("cannot record the skip in {:?}: {}", path, e);
        }
    }
}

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

/// What a test compiles against: the compiler (`WIPELET_TEST_RUSTC` when
/// the build named one, else `rustc`), and the derive and the runtime that
/// this test run built, in `deps`.
pub struct Built {
    pub rustc: String,
    pub deps: PathBuf,
    pub derive: PathBuf,
    pub runtime: PathBuf,
}

impl Built {
    pub fn find() -> Built {
        let exe = env::current_exe().expect("test executable");
        let deps = exe.parent().expect("deps directory").to_path_buf();
        Built {
            rustc: option_env!("WIPELET_TEST_RUSTC")
                .map(String::from)
                .unwrap_or_else(|| "rustc".to_string()),
            derive: newest(&deps, &format!("{}wipelet_derive-", DLL_PREFIX), DLL_SUFFIX),
            runtime: newest(&deps, "libwipelet-", ".rlib"),
            deps,
        }
    }

    /// The compiler, with the derive and the runtime as extern crates.
    pub fn rustc_with_crates(&self) -> Command {
        let mut rustc = Command::new(&self.rustc);
        rustc
            .arg(format!("-Ldependency={}", self.deps.display()))
            .arg("--extern")
            .arg(format!("wipelet_derive={}", self.derive.display()))
            .arg("--extern")
            .arg(format!("wipelet={}", self.runtime.display()));
        rustc
    }

    /// Compiles `source` as a program named `name` (edition 2021) in a
    /// scratch folder, panicking with the compiler's messages and the
    /// program when it does not compile, and runs it: its output.
    pub fn compile_and_run(&self, name: &str, source: &str) -> std::process::Output {
        let dir = env::temp_dir().join(format!("wipelet-{}-{}", name, std::process::id()));
        fs::create_dir_all(&dir).expect("temporary directory");
        let path = dir.join(format!("{}.rs", name));
        fs::write(&path, source).expect("write the program");
        let out = self
            .rustc_with_crates()
            .args(["--edition=2021", "--crate-type=bin", "--crate-name", name])
            .arg("-o")
            .arg(dir.join(name))
            .arg(&path)
            .output()
            .unwrap_or_else(|e| panic!("cannot run `{}`: {}", self.rustc, e));
        assert!(
            out.status.success(),
            "the program does not compile:\n{}\n--- program:\n{}",
            String::from_utf8_lossy(&out.stderr),
            source
        );
        let run = Command::new(dir.join(name))
            .output()
            .expect("run the program");
        let _ = fs::remove_dir_all(&dir);
        run
    }

    /// The minor version of the compiler: 63 for `rustc 1.63.0`.
    pub fn rustc_minor(&self) -> u32 {
        let out = Command::new(&self.rustc)
            .arg("--version")
            .output()
            .unwrap_or_else(|e| panic!("cannot run `{}`: {}", self.rustc, e));
        let version = String::from_utf8_lossy(&out.stdout).into_owned();
        version
            .split_whitespace()
            .nth(1)
            .and_then(|v| v.split('.').nth(1))
            .and_then(|minor| minor.parse().ok())
            .unwrap_or_else(|| panic!("unexpected `{} --version`: {}", self.rustc, version))
    }
}

/// `cargo +nightly` in `dir`, with none of the outer cargo's settings (a
/// toolchain's rustc, a target directory) leaking into the nightly build.
pub fn nightly_cargo(dir: &Path) -> Command {
    let mut cargo = Command::new("cargo");
    cargo.arg("+nightly").current_dir(dir);
    for var in [
        "RUSTC",
        "RUSTDOC",
        "RUSTC_WRAPPER",
        "RUSTFLAGS",
        "CARGO_TARGET_DIR",
        "CARGO_BUILD_TARGET_DIR",
        "RUSTUP_TOOLCHAIN",
        "CARGO",
    ] {
        cargo.env_remove(var);
    }
    cargo
}
