//! Builds the C++ core (every `src/**/*.cpp` but the unit tests) into a
//! static library in `OUT_DIR` and links it, with the C++ runtime, into the
//! proc-macro crate.
//!
//! Honours `CXX` (a compiler, possibly behind a wrapper: `ccache c++`),
//! `CXXFLAGS` (appended after our own flags) and `AR`. A proc macro's build
//! script is always handed `OPT_LEVEL=0`, so the optimisation level is chosen
//! here.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::sync::atomic::{AtomicBool, AtomicUsize, Ordering};
use std::sync::Arc;
use std::thread;

const LIB_NAME: &str = "wipelet_core";

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src_dir = manifest_dir.join("src");

    println!("cargo:rerun-if-changed=build.rs");
    let cxx = tool("CXX", "c++");
    let ar = tool("AR", "ar");
    let user_flags = words("CXXFLAGS");
    println!("cargo:rerun-if-env-changed=CXXSTDLIB");

    let mut sources = Vec::new();
    collect_core_files(&src_dir, &mut sources);
    sources.sort_by_key(|src| std::cmp::Reverse(compile_cost(src)));

    // `-O1`: every user pays this compile in each clean build, and it costs
    // about half of `-O2` for an expansion within a fifth as fast.
    let mut flags: Vec<String> = ["-std=c++17", "-O1", "-fPIC"]
        .iter()
        .map(|s| s.to_string())
        .collect();
    if env::var("PROFILE").map(|p| p == "release").unwrap_or(false) {
        flags.push("-DNDEBUG".to_string());
    }
    flags.push("-I".to_string());
    flags.push(src_dir.display().to_string());
    flags.extend(user_flags.iter().cloned());

    // One translation unit per job, each including a share of the sources:
    // every unit pays for the standard headers once, and the units still
    // compile in parallel. A source's cost is taken as its count of `;`
    // (statements and declarations; generated tables have few), and the
    // sources are dealt out costliest first to the cheapest unit so far.
    let obj_root = out_dir.join("core");
    fs::create_dir_all(&obj_root)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {}", obj_root.display(), e)));
    let units = job_count().min(sources.len()).max(1);
    let mut shares: Vec<(u64, String)> = vec![(0, String::new()); units];
    for src in &sources {
        let size = compile_cost(src);
        let lightest = (0..units).min_by_key(|&u| shares[u].0).unwrap_or(0);
        shares[lightest].0 += size;
        shares[lightest].1 += &format!("#include \"{}\"\n", src.display());
    }
    let jobs: Vec<(PathBuf, PathBuf)> = shares
        .iter()
        .enumerate()
        .map(|(u, (_, includes))| {
            let unit = obj_root.join(format!("core_{}.cpp", u));
            // Rewritten only when changed, so that a rebuild recompiles
            // nothing that did not change.
            if fs::read_to_string(&unit).ok().as_deref() != Some(includes.as_str()) {
                fs::write(&unit, includes)
                    .unwrap_or_else(|e| fail(&format!("cannot write {}: {}", unit.display(), e)));
            }
            (unit.clone(), unit.with_extension("o"))
        })
        .collect();

    compile_all(&cxx, &flags, &jobs, &out_dir, &manifest_dir);

    let lib = out_dir.join(format!("lib{}.a", LIB_NAME));
    let _ = fs::remove_file(&lib);
    let mut archive = command(&ar);
    archive.arg("crs").arg(&lib);
    archive.args(jobs.iter().map(|(_, obj)| obj));
    match archive.output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => {
            eprint!("{}", String::from_utf8_lossy(&out.stderr));
            fail(&format!(
                "archiving the C++ core with `{}` failed",
                ar.join(" ")
            ));
        }
        Err(e) => fail(&format!(
            "cannot run the archiver `{}`: {} (set AR to choose another)",
            ar.join(" "),
            e
        )),
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", LIB_NAME);
    if env::var("CARGO_CFG_TARGET_OS")
        .map(|os| os == "linux")
        .unwrap_or(false)
    {
        // A symbol missing from the core fails the link here, not later when
        // the compiler cannot load the macro.
        println!("cargo:rustc-link-arg=-Wl,-z,defs");
    }
    if let Some(runtime) = cxx_runtime(&cxx, &user_flags) {
        println!("cargo:rustc-link-lib={}", runtime);
    }
    // The compile-fail tests run their fixtures through the same compiler.
    if let Ok(rustc) = env::var("RUSTC") {
        println!("cargo:rustc-env=WIPELET_TEST_RUSTC={}", rustc);
    }
}

/// The words of an environment variable, split on whitespace.
fn words(var: &str) -> Vec<String> {
    println!("cargo:rerun-if-env-changed={}", var);
    env::var(var)
        .unwrap_or_default()
        .split_whitespace()
        .map(String::from)
        .collect()
}

/// A tool from an environment variable (possibly a wrapper and its tool),
/// or the fallback.
fn tool(var: &str, fallback: &str) -> Vec<String> {
    let found = words(var);
    if found.is_empty() {
        vec![fallback.to_string()]
    } else {
        found
    }
}

fn command(tool: &[String]) -> Command {
    let mut cmd = Command::new(&tool[0]);
    cmd.args(&tool[1..]);
    cmd
}

/// Every C++ source of the core below `dir` (unit tests excluded). Cargo
/// is asked to watch the whole folder, so that an added source or header
/// reruns the build as a changed one does.
fn collect_core_files(dir: &Path, sources: &mut Vec<PathBuf>) {
    println!("cargo:rerun-if-changed={}", dir.display());
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = fs::read_dir(&dir)
            .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", dir.display(), e)));
        for entry in entries {
            let path = entry
                .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", dir.display(), e)))
                .path();
            if path.is_dir() {
                pending.push(path);
                continue;
            }
            let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
            if name.ends_with("_test.cpp") {
                continue;
            }
            if name.ends_with(".cpp") {
                sources.push(path);
            }
        }
    }
}

/// A rough measure of how long a source takes to compile.
fn compile_cost(src: &Path) -> u64 {
    fs::read(src)
        .map(|text| text.iter().filter(|&&b| b == b';').count() as u64)
        .unwrap_or(0)
}

/// How many compilers to run at once: cargo's jobs.
fn job_count() -> usize {
    env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1)
}

/// Compiles the translation units, one thread each.
fn compile_all(
    cxx: &[String],
    flags: &[String],
    jobs: &[(PathBuf, PathBuf)],
    out_dir: &Path,
    root: &Path,
) {
    let threads = jobs.len().max(1);

    let jobs = Arc::new(jobs.to_vec());
    let next = Arc::new(AtomicUsize::new(0));
    let stop = Arc::new(AtomicBool::new(false));
    let workers: Vec<_> = (0..threads)
        .map(|_| {
            let (jobs, next, stop) = (jobs.clone(), next.clone(), stop.clone());
            let (cxx, flags) = (cxx.to_vec(), flags.to_vec());
            thread::spawn(move || {
                let mut done = Vec::new();
                loop {
                    let i = next.fetch_add(1, Ordering::SeqCst);
                    if i >= jobs.len() || stop.load(Ordering::SeqCst) {
                        return done;
                    }
                    let (src, obj) = &jobs[i];
                    let mut compile = command(&cxx);
                    compile.args(&flags).arg("-c").arg(src).arg("-o").arg(obj);
                    let result = compile.output();
                    if result.is_err() {
                        stop.store(true, Ordering::SeqCst);
                    }
                    done.push((i, result));
                }
            })
        })
        .collect();
    let mut results = Vec::new();
    for worker in workers {
        results.extend(worker.join().expect("compile worker panicked"));
    }
    results.sort_by_key(|(i, _)| *i);
    let mut failed = Vec::new();
    for (i, result) in results {
        match result {
            Err(e) => fail(&format!(
                "no working C++17 compiler: tried `{}`: {} (set CXX to choose one)",
                cxx.join(" "),
                e
            )),
            Ok(out) if out.status.success() => {
                for line in String::from_utf8_lossy(&out.stderr).lines() {
                    println!("cargo:warning={}", line);
                }
            }
            Ok(out) => failed.push((i, out.stderr)),
        }
    }
    if failed.is_empty() {
        return;
    }
    // A compiler that fails everywhere is reported in one line, not with the
    // errors of every translation unit.
    if let Err(first_error) = compiles_cxx17(cxx, flags, out_dir) {
        fail(&format!(
            "no working C++17 compiler: tried `{}`, which cannot compile a minimal C++17 file{} (set CXX to choose one)",
            cxx.join(" "),
            first_error.map_or(String::new(), |e| format!(": {}", e))
        ));
    }
    let mut names = Vec::new();
    for (i, stderr) in failed {
        eprint!("{}", String::from_utf8_lossy(&stderr));
        names.push(
            jobs[i]
                .0
                .strip_prefix(root)
                .unwrap_or(&jobs[i].0)
                .display()
                .to_string(),
        );
    }
    fail(&format!(
        "compiling the C++ core failed in {}",
        names.join(", ")
    ));
}

/// Whether the compiler builds a minimal C++17 translation unit; asked only
/// after a failure, to tell an unusable compiler from a broken source. The
/// error is the compiler's first error line, if it printed one.
fn compiles_cxx17(cxx: &[String], flags: &[String], out_dir: &Path) -> Result<(), Option<String>> {
    let probe = out_dir.join("cxx17_probe.cpp");
    let source = "#include <string_view>\n\
                  #if __cplusplus < 201703L\n#error \"not C++17\"\n#endif\n\
                  inline constexpr std::string_view kProbe = \"ok\";\n\
                  int probe() { if constexpr (kProbe.size() == 2) return 0; else return 1; }\n";
    fs::write(&probe, source).map_err(|e| Some(e.to_string()))?;
    let out = command(cxx)
        .args(flags)
        .arg("-c")
        .arg(&probe)
        .arg("-o")
        .arg(out_dir.join("cxx17_probe.o"))
        .output()
        .map_err(|e| Some(e.to_string()))?;
    if out.status.success() {
        return Ok(());
    }
    let stderr =
        String::from_utf8_lossy(&out.stderr).replace(&format!("{}", out_dir.display()), "");
    Err(stderr
        .lines()
        .find(|line| line.contains("error"))
        .map(|line| line.trim_start_matches('/').trim().to_string()))
}

/// The C++ runtime to link: `CXXSTDLIB` when set (empty: none), libc++ where
/// it is the platform's or the flags ask for it, libstdc++ otherwise.
fn cxx_runtime(cxx: &[String], user_flags: &[String]) -> Option<String> {
    if let Ok(lib) = env::var("CXXSTDLIB") {
        return if lib.is_empty() { None } else { Some(lib) };
    }
    let target_os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let target_env = env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default();
    if target_env == "msvc" {
        return None;
    }
    let asks = |flag: &str| cxx.iter().chain(user_flags).any(|f| f == flag);
    if asks("-stdlib=libc++") {
        return Some("c++".to_string());
    }
    if asks("-stdlib=libstdc++") {
        return Some("stdc++".to_string());
    }
    match target_os.as_str() {
        "macos" | "ios" | "freebsd" | "openbsd" => Some("c++".to_string()),
        _ => Some("stdc++".to_string()),
    }
}

/// Stops the build with one line.
fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}
