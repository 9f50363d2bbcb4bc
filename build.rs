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
//! handed `OPT_LEVEL=0`, so the optimisation levels are chosen here.

use std::env;
use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};

const LIB_NAME: &str = "wipelet_core";

// Sources that the derives reach only for bound strings (`bound = "..."`,
// which are lexed and parsed) or for patterns inside expressions, which type
// definitions rarely hold: compiled at `-O0` when there are jobs to spare
// (see `plan`). Over the corpus of real-world definitions, the expansion
// takes the same time with these at `-O0` (within the noise, 2%), while the
// whole core at `-O0` expands about 5x slower than at `-O1`. The other
// levels measured: `-Og` for the rest compiles it 25% faster and expands
// 1.27x slower; `-O2` takes 1.7x as long to compile for an expansion 8%
// faster.
const COLD: &[&str] = &[
    "model/lexer.cpp",
    "model/xid_tables.cpp",
    "model/parse_pat.cpp",
    "attrs/bounds.cpp",
];

// Compile cost of a source, estimated from its count of `;` (statements and
// declarations). Fitted to g++ 12 at `-O1` (about 0.4 ms per `;`): a source
// costs 125 more, and the standard headers that every unit includes cost 325
// per unit (0.13 s); at `-O0` a source costs about half. The estimate is off
// by a third either way for some sources.
const SOURCE_COST: u64 = 125;
const UNIT_COST: u64 = 325;

/// A translation unit: the sources it includes and their optimisation level.
struct Unit {
    sources: Vec<PathBuf>,
    cold: bool,
}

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
        flags.push(format!("/I{}", src_dir.display()));
    } else {
        flags.push("-std=c++17".to_string());
        if env::var("CARGO_CFG_TARGET_OS").unwrap_or_default() != "windows" {
            flags.push("-fPIC".to_string());
        }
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
    let slots = plan(&src_dir, sources, jobs);

    let obj_root = out_dir.join("core");
    fs::create_dir_all(&obj_root)
        .unwrap_or_else(|e| fail(&format!("cannot create {}: {}", obj_root.display(), e)));
    let objects = compile(&tc, &user_flags, &slots, &obj_root, &out_dir);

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

/// Cuts the sources into translation units and deals the units out to
/// `jobs` slots, whose units compile one after another while the slots run
/// side by side. A unit includes several sources of one optimisation level,
/// so it pays for the standard headers once.
///
/// Costliest source first, a source joins the least loaded unit of its level
/// that it fits into well short of the longest slot, else whichever ends
/// sooner: the least loaded unit of its level, or a new unit in the least
/// loaded slot without one of that level. With two jobs this balances two slots of about half the work
/// each; with many jobs the longest slot is the costliest source alone, and
/// the other sources share units shorter than it rather than each paying for
/// the headers.
fn plan(src_dir: &Path, sources: Vec<PathBuf>, jobs: usize) -> Vec<Vec<Unit>> {
    // At `-O0` the cold sources compile 0.19 s faster than at `-O1` (g++
    // 12), but a unit of their own pays 0.13 s for the headers again. With
    // one or two jobs every unit is on the longest path, so they stay in the
    // `-O1` units; with more jobs their unit runs beside the others.
    let split_cold = jobs > 2;
    let mut todo = Vec::new();
    for src in sources {
        let cold = split_cold
            && COLD.iter().any(|name| {
                src.strip_prefix(src_dir)
                    .map_or(false, |r| r == Path::new(name))
            });
        let cost = if cold {
            cost_of(&src) / 2
        } else {
            cost_of(&src)
        };
        todo.push((cost, cold, src));
    }
    let mut slots: Vec<Vec<Unit>> = Vec::new();
    for _ in 0..jobs {
        slots.push(Vec::new());
    }
    let mut load = vec![0u64; jobs];
    while !todo.is_empty() {
        let mut next = 0;
        for k in 1..todo.len() {
            let (a, b) = (&todo[k], &todo[next]);
            if a.0 > b.0 || (a.0 == b.0 && a.2 < b.2) {
                next = k;
            }
        }
        let (cost, cold, src) = todo.swap_remove(next);
        // Joining is allowed up to four fifths of the longest slot, for the
        // estimate's error.
        let room = *load.iter().max().unwrap_or(&0) * 4 / 5;
        let mut fits = None;
        let mut join = None;
        let mut open = None;
        for s in 0..jobs {
            let least = |best: Option<usize>| best.map_or(true, |b| load[s] < load[b]);
            if !slots[s].iter().any(|u| u.cold == cold) {
                if least(open) {
                    open = Some(s);
                }
                continue;
            }
            if least(join) {
                join = Some(s);
            }
            if load[s] + cost <= room && least(fits) {
                fits = Some(s);
            }
        }
        // Else whichever of a new unit and the least loaded one ends sooner.
        let s = match (fits, join, open) {
            (Some(s), _, _) => s,
            (None, Some(j), Some(o)) if load[j] <= load[o] + UNIT_COST => j,
            (None, Some(j), None) => j,
            (None, _, o) => {
                let s = o.unwrap_or(0);
                slots[s].push(Unit {
                    sources: Vec::new(),
                    cold,
                });
                load[s] += UNIT_COST;
                s
            }
        };
        load[s] += cost;
        for unit in slots[s].iter_mut() {
            if unit.cold == cold {
                unit.sources.push(src.clone());
            }
        }
    }
    slots
}

/// A source's estimated compile cost at `-O1`.
fn cost_of(src: &Path) -> u64 {
    let semicolons = fs::read(src).map_or(0, |t| t.iter().filter(|&&b| b == b';').count());
    SOURCE_COST + semicolons as u64
}

/// Writes and compiles every unit, each slot's units in turn and the slots
/// at once; returns the objects. Each compiler's messages go to a file, so
/// that no pipe fills while another compiler is waited for.
fn compile(
    tc: &Toolchain,
    user_flags: &[String],
    slots: &[Vec<Unit>],
    obj_root: &Path,
    out_dir: &Path,
) -> Vec<PathBuf> {
    let mut units: Vec<(PathBuf, PathBuf, bool)> = Vec::new();
    for slot in slots {
        for unit in slot {
            let mut text = String::new();
            for src in &unit.sources {
                text += &format!("#include \"{}\"\n", src.display());
            }
            let path = obj_root.join(format!("core_{}.cpp", units.len()));
            // Rewritten only when changed, so that a rebuild recompiles
            // nothing that did not change.
            if fs::read_to_string(&path).ok().as_deref() != Some(text.as_str()) {
                fs::write(&path, text)
                    .unwrap_or_else(|e| fail(&format!("cannot write {}: {}", path.display(), e)));
            }
            let obj = path.with_extension(if tc.msvc { "obj" } else { "o" });
            units.push((path, obj, unit.cold));
        }
    }

    let mut first = 0;
    let mut running: Vec<(usize, usize, Child)> = Vec::new();
    for slot in slots {
        if !slot.is_empty() {
            running.push((
                first,
                first + slot.len(),
                spawn(tc, user_flags, &units[first]),
            ));
        }
        first += slot.len();
    }
    let mut failed = Vec::new();
    for (mut at, end, mut child) in running {
        loop {
            let ok = child.wait().map(|s| s.success()).unwrap_or(false);
            let log = fs::read_to_string(units[at].0.with_extension("log")).unwrap_or_default();
            if ok {
                for line in log.lines() {
                    println!("cargo:warning={}", line);
                }
            } else {
                eprint!("{}", log);
                failed.push(at);
            }
            at += 1;
            if at == end {
                break;
            }
            child = spawn(tc, user_flags, &units[at]);
        }
    }
    if !failed.is_empty() {
        diagnose(tc, user_flags, out_dir);
        let mut names = String::new();
        for at in failed {
            names += &format!(" {}", units[at].0.display());
        }
        fail(&format!("compiling the C++ core failed in{}", names));
    }
    units.into_iter().map(|(_, obj, _)| obj).collect()
}

/// Starts the compiler on a unit, at the unit's optimisation level and with
/// the user's flags last.
fn spawn(tc: &Toolchain, user_flags: &[String], unit: &(PathBuf, PathBuf, bool)) -> Child {
    let (src, obj, cold) = unit;
    let log = File::create(src.with_extension("log"))
        .unwrap_or_else(|e| fail(&format!("cannot write in {}: {}", src.display(), e)));
    let mut cmd = command(&tc.cxx);
    cmd.args(&tc.flags);
    if tc.msvc {
        cmd.arg(if *cold { "/Od" } else { "/O1" });
        cmd.args(user_flags)
            .arg("/c")
            .arg(format!("/Fo{}", obj.display()));
    } else {
        cmd.arg(if *cold { "-O0" } else { "-O1" });
        cmd.args(user_flags).arg("-c").arg("-o").arg(obj);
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
    let unit = (
        probe.clone(),
        probe.with_extension(if tc.msvc { "obj" } else { "o" }),
        true,
    );
    if spawn(tc, user_flags, &unit)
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
