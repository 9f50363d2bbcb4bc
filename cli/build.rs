//! Builds the C++ core (`src/{base,model/*,attrs,expand,bridge}/*.cpp`, unit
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
use std::sync::atomic::{AtomicUsize, Ordering};
use std::thread;

// The derive's tool lookup and failure messages.
#[path = "../build_tools.rs"]
mod build_tools;
use build_tools::{cargo, cat, command, fail, fail_tool, lookup, shown_path, split, tool, var};

const LIB_NAME: &str = "wipelet_cli";
const CORE_DIRS: [&str; 7] = [
    "base",
    "model/lex",
    "model/parse",
    "model/emit",
    "attrs",
    "expand",
    "bridge",
];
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

    let (cxx, cxx_var) = tool("CXX", "c++");
    let (ar, ar_var) = tool("AR", "ar");
    let user_flags = lookup("CXXFLAGS")
        .map(|(_, value)| value)
        .unwrap_or_default();
    let opt = match var("OPT_LEVEL").as_str() {
        "0" => "-O0",
        "1" => "-O1",
        "s" | "z" => "-Os",
        _ => "-O2",
    };
    let version = var("CARGO_PKG_VERSION");
    let mut flags = vec![
        "-std=c++17".to_string(),
        opt.to_string(),
        format!("-I{}", root.join("src").display()),
        format!("-I{}", root.display()),
        format!("-DWIPELET_VERSION=\"{}\"", version),
    ];
    flags.extend(split(&user_flags));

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
                if !compile(&cxx, &cxx_var, &flags, &sources[i], &objects[i]) {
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
        Ok(_) => fail_tool("archiving with", &ar, &ar_var, " failed"),
        Err(e) => fail_tool("cannot run the archiver", &ar, &ar_var, &format!(": {}", e)),
    }
    cargo("rustc-link-search", &cat(&["native=", &shown_path(&out)]));
    cargo("rustc-link-lib", &cat(&["static=", LIB_NAME]));
    let runtime = lookup("CXXSTDLIB").map_or_else(|| "stdc++".to_string(), |(_, lib)| lib);
    if !runtime.is_empty() {
        cargo("rustc-link-lib", &runtime);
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
        cargo("rerun-if-changed", &shown_path(p));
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
                cargo("rerun-if-changed", &shown_path(&p));
            }
        }
    }
}

fn compile(cxx: &[String], cxx_var: &str, flags: &[String], src: &Path, obj: &Path) -> bool {
    let mut cmd = command(cxx);
    cmd.args(flags).arg("-c").arg("-o").arg(obj).arg(src);
    match cmd.status() {
        Ok(s) => s.success(),
        Err(e) => fail_tool(
            "cannot run the C++ compiler",
            cxx,
            cxx_var,
            &format!(": {}", e),
        ),
    }
}
