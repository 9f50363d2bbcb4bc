//! Builds the C++ core (`src/{base,model,attrs,expand,bridge}/*.cpp`, unit
//! tests excluded), the CLI (`cli/*.cpp`) and the JSON lines helper into a
//! static library in `OUT_DIR`, for the two programs of this package. The
//! sources are compiled in parallel, one compiler process each.
//!
//! As for other crates that build C++: `CXX`, `CXXFLAGS`, `AR` and
//! `CXXSTDLIB` are looked up as `V_<target>`, `V_<target_with_underscores>`,
//! `HOST_V` or `TARGET_V`, then `V`. The optimisation level follows cargo's
//! profile (`OPT_LEVEL`): a release build (`cargo install`) gets `-O2`.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::thread;

const LIB_NAME: &str = "wipelet_cli";
const CORE_DIRS: [&str; 5] = ["base", "model", "attrs", "expand", "bridge"];
// The CLI's programs that CMake builds alone.
const NOT_IN_LIB: [&str; 2] = ["rust_tokens.cpp", "main_wipelet_expand.cpp"];

fn main() {
    let cli = PathBuf::from(env::var("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let root = cli.parent().expect("cli/ has a parent").to_path_buf();
    let out = PathBuf::from(env::var("OUT_DIR").expect("OUT_DIR"));

    let mut sources = Vec::new();
    for dir in CORE_DIRS {
        cpp_files(&root.join("src").join(dir), &mut sources, |name| {
            !name.ends_with("_test.cpp")
        });
    }
    cpp_files(&cli, &mut sources, |name| !NOT_IN_LIB.contains(&name));
    sources.push(root.join("support").join("json_lines.cpp"));
    for dir in ["src", "cli", "support"] {
        watch_headers(&root.join(dir));
    }

    let cxx = tool("CXX", "c++");
    let ar = tool("AR", "ar");
    let user_flags = lookup("CXXFLAGS").unwrap_or_default();
    let opt = match env::var("OPT_LEVEL").as_deref() {
        Ok("0") => "-O0",
        Ok("1") => "-O1",
        Ok("s") | Ok("z") => "-Os",
        _ => "-O2",
    };
    let version = env::var("CARGO_PKG_VERSION").unwrap_or_default();
    let mut flags = vec![
        "-std=c++17".to_string(),
        opt.to_string(),
        format!("-I{}", root.join("src").display()),
        format!("-I{}", root.display()),
        format!("-DWIPELET_VERSION=\"{}\"", version),
    ];
    flags.extend(user_flags.split_whitespace().map(str::to_string));

    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|src| {
            let dir = src.parent().and_then(Path::file_name).unwrap_or_default();
            let stem = src.file_stem().unwrap_or_default();
            out.join(format!(
                "{}_{}.o",
                dir.to_string_lossy(),
                stem.to_string_lossy()
            ))
        })
        .collect();
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or(4usize)
        .max(1);
    let next = AtomicUsize::new(0);
    let failed = AtomicUsize::new(0);
    thread::scope(|scope| {
        for _ in 0..jobs.min(sources.len()) {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::SeqCst);
                if i >= sources.len() {
                    break;
                }
                if !compile(&cxx, &flags, &sources[i], &objects[i]) {
                    failed.fetch_add(1, Ordering::SeqCst);
                }
            });
        }
    });
    if failed.load(Ordering::SeqCst) > 0 {
        fail("the C++ compile failed (its messages are above)");
    }

    let lib = out.join(format!("lib{}.a", LIB_NAME));
    let _ = fs::remove_file(&lib);
    let mut archive = command(&ar);
    archive.arg("crs").arg(&lib).args(&objects);
    match archive.status() {
        Ok(s) if s.success() => {}
        Ok(_) => fail("the archiver failed"),
        Err(e) => fail(&format!(
            "cannot run the archiver `{}`: {}",
            ar.join(" "),
            e
        )),
    }
    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static={}", LIB_NAME);
    let runtime = lookup("CXXSTDLIB").unwrap_or_else(|| "stdc++".to_string());
    if !runtime.is_empty() {
        println!("cargo:rustc-link-lib={}", runtime);
    }
}

/// The `.cpp` files of `dir` that `keep` accepts, each watched.
fn cpp_files(dir: &Path, out: &mut Vec<PathBuf>, keep: impl Fn(&str) -> bool) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail(&format!("cannot read {}: {}", dir.display(), e)),
    };
    let mut found: Vec<PathBuf> = entries
        .filter_map(|e| e.ok().map(|e| e.path()))
        .filter(|p| {
            let name = p.file_name().and_then(|n| n.to_str()).unwrap_or("");
            name.ends_with(".cpp") && keep(name)
        })
        .collect();
    found.sort();
    for p in &found {
        println!("cargo:rerun-if-changed={}", p.display());
    }
    out.extend(found);
}

/// Every header under `dir` is watched, so that a changed one rebuilds.
fn watch_headers(dir: &Path) {
    let mut pending = vec![dir.to_path_buf()];
    while let Some(d) = pending.pop() {
        let entries = match fs::read_dir(&d) {
            Ok(entries) => entries,
            Err(_) => continue,
        };
        for e in entries.flatten() {
            let p = e.path();
            if p.is_dir() {
                pending.push(p);
            } else if p.extension().map_or(false, |x| x == "h") {
                println!("cargo:rerun-if-changed={}", p.display());
            }
        }
    }
}

fn compile(cxx: &[String], flags: &[String], src: &Path, obj: &Path) -> bool {
    let mut cmd = command(cxx);
    cmd.args(flags).arg("-c").arg("-o").arg(obj).arg(src);
    match cmd.status() {
        Ok(s) => s.success(),
        Err(e) => fail(&format!(
            "cannot run the C++ compiler `{}` (set CXX to choose another): {}",
            cxx.join(" "),
            e
        )),
    }
}

/// The first of `V_<target>`, `V_<target_with_underscores>`, `HOST_V` (or
/// `TARGET_V`) and `V` that is set.
fn lookup(name: &str) -> Option<String> {
    let target = env::var("TARGET").unwrap_or_default();
    let kind = if env::var("HOST").ok().as_deref() == Some(target.as_str()) {
        "HOST"
    } else {
        "TARGET"
    };
    let names = [
        format!("{}_{}", name, target),
        format!("{}_{}", name, target.replace('-', "_")),
        format!("{}_{}", kind, name),
        name.to_string(),
    ];
    for n in &names {
        println!("cargo:rerun-if-env-changed={}", n);
    }
    names.iter().find_map(|n| env::var(n).ok())
}

/// A tool and its leading words (a wrapper such as `ccache c++`), or the
/// default.
fn tool(var: &str, default: &str) -> Vec<String> {
    let words: Vec<String> = lookup(var)
        .unwrap_or_default()
        .split_whitespace()
        .map(str::to_string)
        .collect();
    if words.is_empty() {
        vec![default.to_string()]
    } else {
        words
    }
}

fn command(tool: &[String]) -> Command {
    let mut cmd = Command::new(&tool[0]);
    cmd.args(&tool[1..]);
    cmd
}

fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}
