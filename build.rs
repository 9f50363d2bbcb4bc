//! Builds the C++ core (every `src/**/*.cpp` but the unit tests) into a
//! static library in `OUT_DIR` and links it, with the C++ runtime, into the
//! proc-macro crate.
//!
//! Every clean build of every crate that derives pays for this script: its
//! own compile, then the C++ compile. So it is plain code (no threads, no
//! generic helpers) that starts the compilers as child processes and waits.
//!
//! The compiler, its flags and the archiver are looked up as for other crates
//! that build C or C++: for variable `V` and the target being built (for a
//! proc macro, the host), `V_<target>`, `V_<target_with_underscores>`,
//! `HOST_V` (`TARGET_V` when cross-compiling), then `V`; for `V` in `CXX`,
//! `CXXFLAGS`, `AR` and `CXXSTDLIB`. A proc macro's build script is always
//! handed `OPT_LEVEL=0`, so the optimisation level is chosen here.

use std::env;
use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};

const LIB_NAME: &str = "wipelet_core";

// The optimisation level, for every source: `-Og` (`/O1` for MSVC). Every
// clean build of a crate that derives waits for this compile, while the
// expansion it speeds up is a small part of what the compiler spends on a
// derive. Measured with g++ 12 on the core (processor time for the whole
// core in one unit) and over the corpus of real-world definitions (both
// derives on each, the core alone):
//
//   level   compile   expansion
//   -O0     1.12 s    5x as long
//   -Og     1.39 s    1.19x as long, 4.1 us a derive
//   -O1     1.76 s    1.00, 3.4 us a derive
//   -O2     ~3 s      0.92x
//
// The compiler's expansion pass spends 100 to 140 us on each derive, so the
// 0.7 us that `-Og` adds are about 1% there, for a fifth less compile.
// (clang takes `-Og` as `-O1`.) Sources that only bound strings and patterns
// reach, such as the lexer, would compile 0.03 s faster at `-O0` than at
// `-Og`: less than a unit of their own costs in headers.
const OPT_LEVEL: &str = "-Og";
const MSVC_OPT_LEVEL: &str = "/O1";

// Compile cost of a source, estimated from its count of `(` (calls,
// declarations, conditions), fitted to g++ 12 at `-Og` on the core's
// sources, each compiled alone and counted in instructions: about 1.2
// million a `(`, and a source costs 61 more. A unit costs 152 of its own
// (the compiler's start, the few standard headers the core includes). The
// estimate is within 0.11 billion instructions (about 0.05 s) of every
// source; the `-j2` units come out within a percent of each other.
const SOURCE_COST: u64 = 61;
const UNIT_COST: u64 = 152;

/// The platform's conventions: `cl` and `lib` for MSVC targets, otherwise
/// a driver like `c++` and `ar`.
struct Toolchain {
    msvc: bool,
    cxx: Vec<String>,
    cxx_var: String,
    ar: Vec<String>,
    ar_var: String,
    flags: Vec<String>,
}

fn main() {
    let manifest_dir =
        PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src_dir = manifest_dir.join("src");
    println!("cargo:rerun-if-changed=build.rs");

    let msvc = env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default() == "msvc";
    let (cxx, cxx_var) = tool("CXX", if msvc { "cl" } else { "c++" });
    let (ar, ar_var) = tool("AR", if msvc { "lib" } else { "ar" });
    let user_flags = split(&lookup("CXXFLAGS").unwrap_or_default().1);
    let release = env::var("PROFILE").unwrap_or_default() == "release";
    let mut flags = Vec::new();
    if msvc {
        let crt_static = env::var("CARGO_CFG_TARGET_FEATURE")
            .unwrap_or_default()
            .split(',')
            .any(|f| f == "crt-static");
        flags.push("/nologo".to_string());
        flags.push("/std:c++17".to_string());
        flags.push("/EHsc".to_string());
        flags.push(if crt_static { "/MT" } else { "/MD" }.to_string());
        flags.push(MSVC_OPT_LEVEL.to_string());
        flags.push(format!("/I{}", src_dir.display()));
    } else {
        flags.push("-std=c++17".to_string());
        if env::var("CARGO_CFG_TARGET_OS").unwrap_or_default() != "windows" {
            flags.push("-fPIC".to_string());
        }
        flags.push(OPT_LEVEL.to_string());
        flags.push(format!("-I{}", src_dir.display()));
    }
    if release {
        flags.push(if msvc { "/DNDEBUG" } else { "-DNDEBUG" }.to_string());
    }
    let tc = Toolchain {
        msvc,
        cxx,
        cxx_var,
        ar,
        ar_var,
        flags,
    };

    let mut sources = Vec::new();
    collect_core_files(&src_dir, &mut sources);
    let jobs = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .unwrap_or(1)
        .max(1);
    let units = plan(sources, jobs);

    let obj_root = out_dir.join("core");
    fs::create_dir_all(&obj_root)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {}", obj_root.display(), e)));
    let objects = compile(&tc, &user_flags, &units, &obj_root, &out_dir);

    let lib = out_dir.join(if msvc {
        format!("{}.lib", LIB_NAME)
    } else {
        format!("lib{}.a", LIB_NAME)
    });
    let _ = fs::remove_file(&lib);
    let mut archive = command(&tc.ar);
    if msvc {
        archive
            .arg("/NOLOGO")
            .arg(format!("/OUT:{}", lib.display()));
    } else {
        archive.arg("crs").arg(&lib);
    }
    archive.args(&objects);
    match archive.output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => {
            eprint!("{}", String::from_utf8_lossy(&out.stderr));
            fail(&format!(
                "archiving the C++ core with `{}` (from {}) failed",
                shown(&tc.ar),
                tc.ar_var
            ));
        }
        Err(e) => fail(&format!(
            "cannot run the archiver `{}` (from {}): {}",
            shown(&tc.ar),
            tc.ar_var,
            e
        )),
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={}", LIB_NAME);
    let target_os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    if target_os == "linux" {
        // A symbol missing from the core fails the link here, not later when
        // the compiler cannot load the macro.
        println!("cargo:rustc-link-arg=-Wl,-z,defs");
    }
    // The C++ runtime: `CXXSTDLIB` when set (empty: none); none for MSVC,
    // whose objects name theirs; libc++ where it is the platform's or the
    // flags ask for it; libstdc++ otherwise.
    let asks = |flag: &str| tc.cxx.iter().chain(&user_flags).any(|f| f == flag);
    let runtime = match lookup("CXXSTDLIB") {
        Some((_, lib)) => lib,
        None if msvc => String::new(),
        None if asks("-stdlib=libc++") => "c++".to_string(),
        None if asks("-stdlib=libstdc++") => "stdc++".to_string(),
        None if matches!(target_os.as_str(), "macos" | "ios" | "freebsd" | "openbsd") => {
            "c++".to_string()
        }
        None => "stdc++".to_string(),
    };
    if !runtime.is_empty() {
        println!("cargo:rustc-link-lib={}", runtime);
    }
    // The compile-fail tests run their fixtures through the same compiler.
    if let Ok(rustc) = env::var("RUSTC") {
        println!("cargo:rustc-env=WIPELET_TEST_RUSTC={}", rustc);
    }
}

/// The first of `V_<target>`, `V_<target_with_underscores>`, `HOST_V` (or
/// `TARGET_V`) and `V` that is set: its name and value. Cargo reruns the
/// script when any variable looked at changes.
fn lookup(var: &str) -> Option<(String, String)> {
    let target = env::var("TARGET").unwrap_or_default();
    let kind = if env::var("HOST").unwrap_or_default() == target {
        "HOST"
    } else {
        "TARGET"
    };
    let mut underscored = String::new();
    for c in target.chars() {
        underscored.push(if c == '-' { '_' } else { c });
    }
    let names = [
        format!("{}_{}", var, target),
        format!("{}_{}", var, underscored),
        format!("{}_{}", kind, var),
        var.to_string(),
    ];
    for name in names {
        println!("cargo:rerun-if-env-changed={}", name);
        if let Ok(value) = env::var(&name) {
            return Some((name, value));
        }
    }
    None
}

fn split(words: &str) -> Vec<String> {
    words.split_whitespace().map(String::from).collect()
}

/// A tool (possibly a wrapper and its tool: `ccache c++`) and the variable
/// it came from, or the default.
fn tool(var: &str, default: &str) -> (Vec<String>, String) {
    if let Some((name, value)) = lookup(var) {
        let words = split(&value);
        if !words.is_empty() {
            return (words, name);
        }
    }
    (
        vec![default.to_string()],
        format!("the default; set {} to choose another", var),
    )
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
        for entry in entries.flatten() {
            let path = entry.path();
            let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
            if path.is_dir() {
                pending.push(path);
            } else if name.ends_with(".cpp") && !name.ends_with("_test.cpp") {
                sources.push(path);
            }
        }
    }
}

/// Cuts the sources into at most `jobs` translation units, which compile
/// side by side. A unit includes several sources, so it pays for the
/// standard headers once.
///
/// Costliest source first, a source joins the least loaded unit that it fits
/// into well short of the longest, else whichever ends sooner: the least
/// loaded unit, or a new one while there are fewer than `jobs`. With two
/// jobs this makes two units of about half the work each; with many jobs the
/// longest unit is the costliest source alone, and the other sources share
/// units shorter than it rather than each paying for the headers.
fn plan(sources: Vec<PathBuf>, jobs: usize) -> Vec<Vec<PathBuf>> {
    let mut todo = Vec::new();
    for src in sources {
        todo.push((cost_of(&src), src));
    }
    let mut units: Vec<Vec<PathBuf>> = Vec::new();
    let mut load: Vec<u64> = Vec::new();
    while !todo.is_empty() {
        let mut next = 0;
        for k in 1..todo.len() {
            let (a, b) = (&todo[k], &todo[next]);
            if a.0 > b.0 || (a.0 == b.0 && a.1 < b.1) {
                next = k;
            }
        }
        let (cost, src) = todo.swap_remove(next);
        // Joining is allowed up to four fifths of the longest unit, for the
        // estimate's error.
        let room = *load.iter().max().unwrap_or(&0) * 4 / 5;
        let mut fits = None;
        let mut least = None;
        for u in 0..units.len() {
            if least.map_or(true, |l| load[u] < load[l]) {
                least = Some(u);
            }
            if load[u] + cost <= room && fits.map_or(true, |f| load[u] < load[f]) {
                fits = Some(u);
            }
        }
        let u = match (fits, least) {
            (Some(u), _) => u,
            (None, Some(l)) if units.len() == jobs || load[l] <= UNIT_COST => l,
            _ => {
                units.push(Vec::new());
                load.push(UNIT_COST);
                units.len() - 1
            }
        };
        load[u] += cost;
        units[u].push(src);
    }
    units
}

/// A source's estimated compile cost.
fn cost_of(src: &Path) -> u64 {
    let parens = fs::read(src).map_or(0, |t| t.iter().filter(|&&b| b == b'(').count());
    SOURCE_COST + parens as u64
}

/// Writes and compiles every unit at once; returns the objects. Each
/// compiler's messages go to a file, so that no pipe fills while another
/// compiler is waited for.
fn compile(
    tc: &Toolchain,
    user_flags: &[String],
    units: &[Vec<PathBuf>],
    obj_root: &Path,
    out_dir: &Path,
) -> Vec<PathBuf> {
    let mut running = Vec::new();
    for (u, sources) in units.iter().enumerate() {
        let mut text = String::new();
        for src in sources {
            text += &format!("#include \"{}\"\n", src.display());
        }
        let path = obj_root.join(format!("core_{}.cpp", u));
        // Rewritten only when changed, so that a rebuild recompiles
        // nothing that did not change.
        if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
            fs::write(&path, text)
                .unwrap_or_else(|e| fail(&format!("cannot write {}: {}", path.display(), e)));
        }
        let obj = path.with_extension(if tc.msvc { "obj" } else { "o" });
        let child = spawn(tc, user_flags, &path, &obj);
        running.push((path, obj, child));
    }
    let mut objects = Vec::new();
    let mut failed = String::new();
    for (path, obj, mut child) in running {
        let ok = child.wait().map(|s| s.success()).unwrap_or(false);
        let log = fs::read_to_string(path.with_extension("log")).unwrap_or_default();
        if ok {
            for line in log.lines() {
                println!("cargo:warning={}", line);
            }
        } else {
            eprint!("{}", log);
            failed += &format!(" {}", path.display());
        }
        objects.push(obj);
    }
    if !failed.is_empty() {
        diagnose(tc, user_flags, out_dir);
        fail(&format!("compiling the C++ core failed in{}", failed));
    }
    objects
}

/// Starts the compiler on a unit, with the user's flags last.
fn spawn(tc: &Toolchain, user_flags: &[String], src: &Path, obj: &Path) -> Child {
    let log = File::create(src.with_extension("log"))
        .unwrap_or_else(|e| fail(&format!("cannot write in {}: {}", src.display(), e)));
    let mut cmd = command(&tc.cxx);
    cmd.args(&tc.flags).args(user_flags);
    if tc.msvc {
        cmd.arg("/c").arg(format!("/Fo{}", obj.display()));
    } else {
        cmd.arg("-c").arg("-o").arg(obj);
    }
    cmd.arg(src).stdout(Stdio::null()).stderr(log);
    cmd.spawn().unwrap_or_else(|e| {
        fail(&format!(
            "cannot run the C++ compiler `{}` (from {}): {}",
            shown(&tc.cxx),
            tc.cxx_var,
            e
        ))
    })
}

/// After a failed compile, tells a compiler that cannot build a minimal
/// C++17 file (its messages shown) from a broken source.
fn diagnose(tc: &Toolchain, user_flags: &[String], out_dir: &Path) {
    let probe = out_dir.join("cxx17_probe.cpp");
    let source = "#include <string_view>\n#if __cplusplus < 201703L && _MSVC_LANG < 201703L\n\
                  #error \"not C++17\"\n#endif\n\
                  inline constexpr std::string_view kProbe = \"ok\";\n";
    if fs::write(&probe, source).is_err() {
        return;
    }
    let obj = probe.with_extension(if tc.msvc { "obj" } else { "o" });
    if spawn(tc, user_flags, &probe, &obj)
        .wait()
        .map(|s| s.success())
        .unwrap_or(true)
    {
        return;
    }
    eprint!(
        "{}",
        fs::read_to_string(probe.with_extension("log")).unwrap_or_default()
    );
    fail(&format!(
        "no working C++17 compiler: `{}` (from {}) cannot compile a minimal C++17 file",
        shown(&tc.cxx),
        tc.cxx_var
    ));
}

/// A command's words as one line.
fn shown(words: &[String]) -> String {
    let mut line = String::new();
    for word in words {
        if !line.is_empty() {
            line.push(' ');
        }
        line.push_str(word);
    }
    line
}

/// Stops the build with one line.
fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}
