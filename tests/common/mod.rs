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

/// Set (to anything), a missing nightly Rust fails the nightly tests
/// instead of skipping them.
pub const REQUIRE_NIGHTLY: &str = "WIPELET_REQUIRE_NIGHTLY";

/// A scratch crate for `cargo +nightly`, `target/NAME` of the repository
/// (one place for every toolchain's run, so that nightly builds the derive
/// once): its manifest written, package `NAME` on the derive and the
/// runtime, and its `src/` made. Without nightly Rust, `None` once `what`
/// is noted as skipped, or a failure when `WIPELET_REQUIRE_NIGHTLY` is set.
pub fn nightly_crate(name: &str, what: &str) -> Option<PathBuf> {
    // The tests are targets of the runtime stand-in's package, `wipelet/`.
    let root = Path::new(env!("CARGO_MANIFEST_DIR"))
        .parent()
        .expect("the repository");
    let nightly = nightly_cargo(root)
        .arg("--version")
        .output()
        .map_or(false, |out| out.status.success());
    if !nightly {
        let why = format!("{}: nightly Rust (cargo +nightly) is not installed", what);
        assert!(
            env::var_os(REQUIRE_NIGHTLY).is_none(),
            "{}, and {} is set",
            why,
            REQUIRE_NIGHTLY
        );
        note_skipped(&why);
        return None;
    }
    let dir = root.join("target").join(name);
    fs::create_dir_all(dir.join("src")).expect("scratch crate");
    let manifest = format!(
        "[package]\nname = {:?}\nversion = \"0.0.0\"\nedition = \"2021\"\n\
         publish = false\n\n[dependencies]\nwipelet-derive = {{ path = {:?} }}\n\
         wipelet = {{ path = {:?} }}\n\n[workspace]\n",
        name,
        root.display().to_string(),
        root.join("wipelet").display().to_string()
    );
    fs::write(dir.join("Cargo.toml"), manifest).expect("scratch manifest");
    Some(dir)
}

/// `cargo +nightly run --quiet ARGS...` in a scratch crate of
/// `nightly_crate`: the program must succeed and print only `printed`.
pub fn nightly_run(crate_dir: &Path, args: &[&str], printed: &str) {
    let out = nightly_cargo(crate_dir)
        .args(["run", "--quiet"])
        .args(args)
        .output()
        .expect("run cargo +nightly");
    assert!(
        out.status.success(),
        "the scratch crate failed on nightly:\n{}\n{}",
        String::from_utf8_lossy(&out.stdout),
        String::from_utf8_lossy(&out.stderr)
    );
    assert_eq!(String::from_utf8_lossy(&out.stdout), printed);
}

/// Runs the test `name` of this test program alone, as on a machine
/// without nightly Rust (first on its PATH, a `cargo` that knows no
/// `+nightly`): it must pass and note its skip, and fail instead with
/// `WIPELET_REQUIRE_NIGHTLY` set.
#[cfg(unix)]
pub fn assert_skipped_without_nightly(name: &str) {
    use std::os::unix::fs::PermissionsExt;

    let dir = env::temp_dir().join(format!(
        "wipelet-no-nightly-{}-{}",
        name,
        std::process::id()
    ));
    let _ = fs::remove_dir_all(&dir);
    fs::create_dir_all(&dir).expect("temporary directory");
    let cargo = dir.join("cargo");
    fs::write(
        &cargo,
        "#!/bin/sh\necho \"error: toolchain 'nightly' is not installed\" >&2\nexit 1\n",
    )
    .expect("the cargo stand-in");
    fs::set_permissions(&cargo, fs::Permissions::from_mode(0o755)).expect("chmod");
    let mut path = vec![dir.clone()];
    path.extend(env::split_paths(&env::var_os("PATH").unwrap_or_default()));
    let path = env::join_paths(path).expect("PATH");
    let skipped = dir.join("skipped");
    let run = |require: bool| {
        let _ = fs::remove_file(&skipped);
        let mut test = Command::new(env::current_exe().expect("test executable"));
        test.args([name, "--exact", "--test-threads=1"])
            .env("PATH", &path)
            .env("WIPELET_SKIPPED", &skipped)
            .env_remove(REQUIRE_NIGHTLY);
        if require {
            test.env(REQUIRE_NIGHTLY, "1");
        }
        let out = test.output().expect("run the test program");
        let noted = fs::read_to_string(&skipped).unwrap_or_default();
        (out, noted)
    };

    let (out, noted) = run(false);
    assert!(
        out.status.success() && noted.starts_with("SKIPPED: ") && noted.contains("nightly"),
        "{} without nightly: not a skip noted in WIPELET_SKIPPED ({:?}):\n{}\n{}",
        name,
        noted,
        String::from_utf8_lossy(&out.stdout),
        String::from_utf8_lossy(&out.stderr)
    );
    let (out, noted) = run(true);
    assert!(
        !out.status.success() && noted.is_empty(),
        "{} without nightly and {} set: not a failure (noted {:?}):\n{}",
        name,
        REQUIRE_NIGHTLY,
        noted,
        String::from_utf8_lossy(&out.stdout)
    );
    let _ = fs::remove_dir_all(&dir);
}
