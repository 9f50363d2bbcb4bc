//! Builds the C++ core (every `src/**/*.cpp` but the unit tests) into a
//! static library in `OUT_DIR` and links it, with the C++ runtime, into the
//! proc-macro crate.
//!
//! Every clean build of every crate that derives pays for this script: its
//! own compile, then the C++ compile. So it is plain code (no threads, no
//! generic helpers) that starts the compilers as child processes and waits.
//! Each instantiation of library code costs that compile too, so messages
//! are joined by `cat` (`concat` and each `format!` bring their own code),
//! and `match` and plain loops stand in for closures and iterator
//! adapters. Measured (instructions of rustc 1.95 and its linker, dev
//! profile): 780M before these choices, 657M after, of which a script that
//! only runs one command would take 265M; `cat` alone saved 47M.
//!
//! The compiler, its flags and the archiver are looked up as for other crates
//! that build C or C++: for variable `V` and the target being built (for a
//! proc macro, the host), `V_<target>`, `V_<target_with_underscores>`,
//! `HOST_V` (`TARGET_V` when cross-compiling), then `V`; for `V` in `CXX`,
//! `CXXFLAGS`, `AR` and `CXXSTDLIB`. A proc macro's build script is always
//! handed `OPT_LEVEL=0`, so the optimisation level is chosen here.

use std::env;
use std::fs::{self, File};
use std::io;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};

const LIB_NAME: &str = "wipelet_core";

// The optimisation level, for every source: `-Og` (`/O1` for MSVC). Every
// clean build of a crate that derives waits for this compile, while the
// expansion it speeds up is a small part of what the compiler spends on a
// derive. Measured with g++ 12 in instructions (callgrind), which the load
// of a shared machine does not move: the compile of the whole core as one
// unit, and the core over 3,000 real-world definitions (the CLI's batch
// form, lexing included), against `-O1`:
//
//   level   compile   core's work
//   -O0     4.1 G     3.4x
//   -Og     5.6 G     1.37x
//   -O1     11.0 G    1.00
//   -O2     17.2 G    0.91x
//
// Inside the compiler the core takes about 70k of the 400k instructions a
// derive costs at `-Og` (rustc's derive expansion on 300 generated types),
// so `-O1` would save about 5% of the expansion for twice the compile, and
// `-O0` would add a quarter to it for a quarter less compile. (clang takes
// `-Og` as `-O1`.) Sources that only bound strings and patterns reach, such
// as the lexer, would compile about 0.3 of their instructions faster at
// `-O0`; a unit of their own at another level would unbalance the `-j2`
// split by more than that.
const OPT_LEVEL: &str = "-Og";
const MSVC_OPT_LEVEL: &str = "/O1";

// Compile cost of a source, estimated from its count of `(` (calls,
// declarations, conditions), fitted to g++ 12 at `-Og` on the core's
// sources, each compiled alone and counted in instructions: about 1.2
// million a `(`, and a source costs 61 more. A unit costs 152 of its own
// (the compiler's start, the few standard headers the core includes). The
// estimate is within 0.11 billion instructions (about 0.05 s) of every
// source (`;` was off by up to 0.23); the `-j2` units come out within a
// few percent of each other.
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
    cargo("rerun-if-changed", "build.rs");

    let msvc = var("CARGO_CFG_TARGET_ENV") == "msvc";
    let (cxx, cxx_var) = tool("CXX", if msvc { "cl" } else { "c++" });
    let (ar, ar_var) = tool("AR", if msvc { "lib" } else { "ar" });
    let user_flags = match lookup("CXXFLAGS") {
        Some((_, value)) => split(&value),
        None => Vec::new(),
    };
    let release = var("PROFILE") == "release";
    let mut flags = Vec::new();
    if msvc {
        let mut crt_static = false;
        for feature in var("CARGO_CFG_TARGET_FEATURE").split(',') {
            crt_static |= feature == "crt-static";
        }
        flags.push("/nologo".to_string());
        flags.push("/std:c++17".to_string());
        flags.push("/EHsc".to_string());
        flags.push(if crt_static { "/MT" } else { "/MD" }.to_string());
        flags.push(MSVC_OPT_LEVEL.to_string());
        flags.push(cat(&["/I", &shown_path(&src_dir)]));
    } else {
        flags.push("-std=c++17".to_string());
        if var("CARGO_CFG_TARGET_OS") != "windows" {
            flags.push("-fPIC".to_string());
        }
        flags.push(OPT_LEVEL.to_string());
        flags.push(cat(&["-I", &shown_path(&src_dir)]));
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
    let jobs = match var("NUM_JOBS").parse::<usize>() {
        Ok(n) if n > 0 => n,
        _ => 1,
    };
    let units = plan(sources, jobs);

    let obj_root = out_dir.join("core");
    if let Err(e) = fs::create_dir_all(&obj_root) {
        fail_at("cannot create", &obj_root, &e);
    }
    let objects = compile(&tc, &user_flags, &units, &obj_root, &out_dir);

    let lib = out_dir.join(if msvc {
        cat(&[LIB_NAME, ".lib"])
    } else {
        cat(&["lib", LIB_NAME, ".a"])
    });
    let _ = fs::remove_file(&lib);
    let mut archive = command(&tc.ar);
    if msvc {
        archive.arg("/NOLOGO");
        archive.arg(cat(&["/OUT:", &shown_path(&lib)]));
    } else {
        archive.arg("crs");
        archive.arg(&lib);
    }
    archive.args(&objects);
    match archive.output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => {
            eprint!("{}", String::from_utf8_lossy(&out.stderr));
            fail_tool("archiving the C++ core with", &tc.ar, &tc.ar_var, " failed");
        }
        Err(e) => fail_tool(
            "cannot run the archiver",
            &tc.ar,
            &tc.ar_var,
            &cat(&[": ", &e.to_string()]),
        ),
    }

    cargo(
        "rustc-link-search",
        &cat(&["native=", &shown_path(&out_dir)]),
    );
    cargo("rustc-link-lib", &cat(&["static=", LIB_NAME]));
    let target_os = var("CARGO_CFG_TARGET_OS");
    if target_os == "linux" {
        // A symbol missing from the core fails the link here, not later when
        // the compiler cannot load the macro.
        cargo("rustc-link-arg", "-Wl,-z,defs");
    }
    // The C++ runtime: `CXXSTDLIB` when set (empty: none); none for MSVC,
    // whose objects name theirs; libc++ where it is the platform's or the
    // flags ask for it; libstdc++ otherwise.
    let runtime = match lookup("CXXSTDLIB") {
        Some((_, lib)) => lib,
        None if msvc => String::new(),
        None if asks(&tc.cxx, &user_flags, "-stdlib=libc++") => "c++".to_string(),
        None if asks(&tc.cxx, &user_flags, "-stdlib=libstdc++") => "stdc++".to_string(),
        None if matches!(target_os.as_str(), "macos" | "ios" | "freebsd" | "openbsd") => {
            "c++".to_string()
        }
        None => "stdc++".to_string(),
    };
    if !runtime.is_empty() {
        cargo("rustc-link-lib", &runtime);
    }
    // The compile-fail tests run their fixtures through the same compiler.
    if let Ok(rustc) = env::var("RUSTC") {
        cargo("rustc-env", &cat(&["WIPELET_TEST_RUSTC=", &rustc]));
    }
}

/// One instruction to cargo: `cargo:KEY=VALUE`.
fn cargo(key: &str, value: &str) {
    println!("cargo:{}={}", key, value);
}

/// An environment variable, or "" when it is not set (or not Unicode).
fn var(name: &str) -> String {
    env::var(name).unwrap_or_default()
}

/// The first of `V_<target>`, `V_<target_with_underscores>`, `HOST_V` (or
/// `TARGET_V`) and `V` that is set: its name and value. Cargo reruns the
/// script when any variable looked at changes.
fn lookup(name: &str) -> Option<(String, String)> {
    let target = var("TARGET");
    let kind = if var("HOST") == target {
        "HOST"
    } else {
        "TARGET"
    };
    let mut underscored = String::new();
    for c in target.chars() {
        underscored.push(if c == '-' { '_' } else { c });
    }
    let names = [
        cat(&[name, "_", &target]),
        cat(&[name, "_", &underscored]),
        cat(&[kind, "_", name]),
        name.to_string(),
    ];
    for name in &names {
        cargo("rerun-if-env-changed", name);
        if let Ok(value) = env::var(name.as_str()) {
            return Some((name.to_string(), value));
        }
    }
    None
}

fn split(words: &str) -> Vec<String> {
    let mut list = Vec::new();
    for word in words.split_whitespace() {
        list.push(word.to_string());
    }
    list
}

/// Whether the compiler's words or the user's flags hold `flag`.
fn asks(cxx: &[String], user_flags: &[String], flag: &str) -> bool {
    for word in cxx {
        if word == flag {
            return true;
        }
    }
    for word in user_flags {
        if word == flag {
            return true;
        }
    }
    false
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
    // A default is one word.
    (
        split(default),
        cat(&["the default; set ", var, " to choose another"]),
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
    cargo("rerun-if-changed", &shown_path(dir));
    let mut pending = Vec::new();
    pending.push(dir.to_path_buf());
    while let Some(dir) = pending.pop() {
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(e) => fail_at("cannot read", &dir, &e),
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
            if path.is_dir() {
                pending.push(path);
            } else if name.ends_with(".cpp") && !name.ends_with("_test.cpp") {
                sources.push(path);
            }
        }
    }
}

/// Cuts the sources into at most `jobs` translation units, which compile
/// side by side, and returns the text of each: an `#include` of each of its
/// sources. A unit includes several sources, so it pays once for the
/// compiler's start, the headers and the inline code they share.
///
/// Costliest source first, a source joins the least loaded unit that it fits
/// into well short of the longest, else whichever ends sooner: the least
/// loaded unit, or a new one while there are fewer than `jobs`. With two
/// jobs this makes two units of about half the work each; with many jobs the
/// longest unit is the costliest source alone, and the other sources share
/// units shorter than it rather than each paying for the headers. For the
/// core as it is (g++ 12): at `-j2` two units of 3.08 and 2.97 billion
/// instructions; at 15 jobs ten units, the longest `parse_expr.cpp` alone
/// (0.99 billion), which is why the expression grammar is two sources.
fn plan(mut todo: Vec<PathBuf>, jobs: usize) -> Vec<String> {
    let mut costs = Vec::new();
    for src in &todo {
        costs.push(cost_of(src));
    }
    let mut units: Vec<String> = Vec::new();
    let mut load: Vec<u64> = Vec::new();
    while !todo.is_empty() {
        let mut next = 0;
        for k in 1..todo.len() {
            if costs[k] > costs[next] || (costs[k] == costs[next] && todo[k] < todo[next]) {
                next = k;
            }
        }
        let cost = costs.swap_remove(next);
        let src = todo.swap_remove(next);
        // Joining is allowed up to four fifths of the longest unit, for the
        // estimate's error.
        let mut longest = 0;
        for &l in &load {
            longest = longest.max(l);
        }
        let room = longest * 4 / 5;
        let mut fits = None;
        let mut least = None;
        for u in 0..units.len() {
            if match least {
                Some(l) => load[u] < load[l],
                None => true,
            } {
                least = Some(u);
            }
            if load[u] + cost <= room
                && match fits {
                    Some(f) => load[u] < load[f],
                    None => true,
                }
            {
                fits = Some(u);
            }
        }
        let u = match (fits, least) {
            (Some(u), _) => u,
            (None, Some(l)) if units.len() == jobs || load[l] <= UNIT_COST => l,
            _ => {
                units.push(String::new());
                load.push(UNIT_COST);
                units.len() - 1
            }
        };
        load[u] += cost;
        units[u] += "#include \"";
        units[u] += &shown_path(&src);
        units[u] += "\"\n";
    }
    units
}

/// A source's estimated compile cost.
fn cost_of(src: &Path) -> u64 {
    let mut cost = SOURCE_COST;
    if let Ok(text) = fs::read(src) {
        for &b in &text {
            if b == b'(' {
                cost += 1;
            }
        }
    }
    cost
}

/// Writes and compiles every unit at once; returns the objects. Each
/// compiler's messages go to a file, so that no pipe fills while another
/// compiler is waited for.
fn compile(
    tc: &Toolchain,
    user_flags: &[String],
    units: &[String],
    obj_root: &Path,
    out_dir: &Path,
) -> Vec<PathBuf> {
    let mut paths = Vec::new();
    let mut objects = Vec::new();
    let mut running = Vec::new();
    for (u, text) in units.iter().enumerate() {
        let path = obj_root.join(cat(&["core_", &u.to_string(), ".cpp"]));
        // Rewritten only when changed, so that a rebuild recompiles
        // nothing that did not change.
        let same = match fs::read_to_string(&path) {
            Ok(old) => old == *text,
            Err(_) => false,
        };
        if !same {
            if let Err(e) = fs::write(&path, text) {
                fail_at("cannot write", &path, &e);
            }
        }
        let obj = path.with_extension(if tc.msvc { "obj" } else { "o" });
        running.push(spawn(tc, user_flags, &path, &obj));
        paths.push(path);
        objects.push(obj);
    }
    let mut failed = String::new();
    for u in 0..running.len() {
        let ok = match running[u].wait() {
            Ok(status) => status.success(),
            Err(_) => false,
        };
        let log = read_or_empty(&paths[u].with_extension("log"));
        if ok {
            for line in log.lines() {
                cargo("warning", line);
            }
        } else {
            eprint!("{}", log);
            failed += " ";
            failed += &shown_path(&paths[u]);
        }
    }
    if !failed.is_empty() {
        diagnose(tc, user_flags, out_dir);
        fail(&cat(&["compiling the C++ core failed in", &failed]));
    }
    objects
}

/// Starts the compiler on a unit, with the user's flags last.
fn spawn(tc: &Toolchain, user_flags: &[String], src: &Path, obj: &Path) -> Child {
    let log = match File::create(src.with_extension("log")) {
        Ok(log) => log,
        Err(e) => fail_at("cannot write in", src, &e),
    };
    let mut cmd = command(&tc.cxx);
    cmd.args(&tc.flags);
    cmd.args(user_flags);
    if tc.msvc {
        cmd.arg("/c");
        cmd.arg(cat(&["/Fo", &shown_path(obj)]));
    } else {
        cmd.arg("-c");
        cmd.arg("-o");
        cmd.arg(obj);
    }
    cmd.arg(src);
    cmd.stdout(Stdio::null());
    cmd.stderr(log);
    let spawned = cmd.spawn();
    match spawned {
        Ok(child) => child,
        Err(e) => fail_tool(
            "cannot run the C++ compiler",
            &tc.cxx,
            &tc.cxx_var,
            &cat(&[": ", &e.to_string()]),
        ),
    }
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
    let works = match spawn(tc, user_flags, &probe, &obj).wait() {
        Ok(status) => status.success(),
        Err(_) => true,
    };
    if works {
        return;
    }
    eprint!("{}", read_or_empty(&probe.with_extension("log")));
    fail_tool(
        "no working C++17 compiler:",
        &tc.cxx,
        &tc.cxx_var,
        " cannot compile a minimal C++17 file",
    );
}

/// A file's text, or "" when it cannot be read.
fn read_or_empty(path: &Path) -> String {
    fs::read_to_string(path).unwrap_or_default()
}

/// The parts, one after the other.
fn cat(parts: &[&str]) -> String {
    let mut text = String::new();
    for part in parts {
        text.push_str(part);
    }
    text
}

/// A path as messages and `#include` lines show it.
fn shown_path(path: &Path) -> String {
    path.display().to_string()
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

/// Stops the build for a file that could not be used: "WHAT PATH: ERROR".
fn fail_at(what: &str, path: &Path, e: &io::Error) -> ! {
    fail(&cat(&[what, " ", &shown_path(path), ": ", &e.to_string()]))
}

/// Stops the build for a tool: "BEFORE `TOOL` (from VAR)AFTER".
fn fail_tool(before: &str, tool: &[String], var: &str, after: &str) -> ! {
    fail(&cat(&[
        before,
        " `",
        &shown(tool),
        "` (from ",
        var,
        ")",
        after,
    ]))
}
