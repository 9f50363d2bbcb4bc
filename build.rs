//! Builds the C++ core (the sources of each layer folder under `src/`, not
//! the unit tests) into a static library in `OUT_DIR` and links it, with
//! the C++ runtime, into the proc-macro crate.
//!
//! Every clean build of every crate that derives pays for this script: its
//! own compile, then the C++ compile. So it is plain code (no threads, no
//! generic helpers) that starts the compilers as child processes and polls
//! them. Each instantiation of library code costs that compile too, so
//! messages are joined by `cat` (`concat` and each `format!` bring their
//! own code), and `match` and plain loops stand in for closures, iterator
//! adapters and sorting (see "The build script's own compile" in
//! PERFORMANCE.md).
//!
//! The compiler, its flags and the archiver are looked up as for other crates
//! that build C or C++: for variable `V` and the target being built (for a
//! proc macro, the host), `V_<target>`, `V_<target_with_underscores>`,
//! `HOST_V` (`TARGET_V` when cross-compiling), then `V`; for `V` in `CXX`,
//! `CXXFLAGS`, `AR` and `CXXSTDLIB`. The optimisation level follows cargo's
//! `OPT_LEVEL` (a `build-override` in the user's profile), as for other
//! crates that build C or C++.
//!
//! The script's own log (its standard output, kept by cargo in the build
//! folder's `output` file) names the units, their sources and estimated
//! costs, and the jobserver used.

use std::env;
use std::fs::{self, File};
use std::io;
use std::path::{Path, PathBuf};
use std::process::{Child, Stdio};
use std::thread;
use std::time::Duration;

mod build_tools;
use build_tools::{cargo, cat, command, fail, fail_tool, lookup, shown_path, split, tool, var};

const LIB_NAME: &str = "wipelet_core";

// At cargo's default `OPT_LEVEL` of 0, no optimisation: every user's clean
// build waits for this compile, and `-Og` repays its longer compile only
// after thousands of derive runs (see "The optimisation level" in
// PERFORMANCE.md).
// A user who expands often sets a `build-override` opt-level.
const DEFAULT_OPT: &str = "-O0";
const MSVC_DEFAULT_OPT: &str = "/Od";

// Compile cost of a source, estimated from its count of `(` (calls,
// declarations, conditions), fitted to g++ 12 at `-Og` on the core's
// sources each compiled alone: `SOURCE_COST` plus one a `(`; a unit costs
// `UNIT_COST` of its own (the compiler's start, the few standard headers
// the core includes). The plan it gives still balances at `-O0`; see
// "Translation units" in PERFORMANCE.md.
const SOURCE_COST: u64 = 61;
const UNIT_COST: u64 = 152;

// How often the compilers are looked at while some run: a unit compiles
// for a large fraction of a second.
const POLL_MS: u64 = 5;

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
    let mut user_flags = match lookup("CXXFLAGS") {
        Some((_, value)) => split(&value),
        None => Vec::new(),
    };
    // Objects for link-time optimisation hold the compiler's own code, which
    // the linker that rustc runs cannot read: the core is compiled without.
    if !msvc && (starts(&cxx, "-flto") || starts(&user_flags, "-flto")) {
        user_flags.push("-fno-lto".to_string());
    }
    let release = var("PROFILE") == "release";
    let opt_level = var("OPT_LEVEL");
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
        // `/O1` optimises for size, `/O2` for speed; there is no `/O3`.
        let opt = match opt_level.as_str() {
            "2" | "3" => "/O2",
            "1" | "s" | "z" => "/O1",
            _ => MSVC_DEFAULT_OPT,
        };
        flags.push(opt.to_string());
        flags.push(cat(&["/I", &shown_path(&src_dir)]));
    } else {
        flags.push("-std=c++17".to_string());
        if var("CARGO_CFG_TARGET_OS") != "windows" {
            flags.push("-fPIC".to_string());
        }
        let opt = match opt_level.as_str() {
            "1" => "-O1",
            "2" => "-O2",
            "3" => "-O3",
            "s" => "-Os",
            // g++ before 12 knows no `-Oz`.
            "z" if is_clang(&cxx) => "-Oz",
            "z" => "-Os",
            _ => DEFAULT_OPT,
        };
        flags.push(opt.to_string());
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
            // `lib` writes its messages to standard output.
            eprint!("{}", String::from_utf8_lossy(&out.stdout));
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

/// Whether any of the words starts with `prefix`.
fn starts(words: &[String], prefix: &str) -> bool {
    for word in words {
        if word.starts_with(prefix) {
            return true;
        }
    }
    false
}

/// Whether the compiler says it is clang.
fn is_clang(cxx: &[String]) -> bool {
    let mut cmd = command(cxx);
    cmd.arg("--version");
    cmd.stdin(Stdio::null());
    let out = match cmd.output() {
        Ok(out) => out.stdout,
        Err(_) => return false,
    };
    for i in 0..out.len() {
        if out[i..].starts_with(b"clang") {
            return true;
        }
    }
    false
}

/// The core's sources (into `sources`) and headers: the files of
/// each folder under `src/` (its layers and their phase folders), less the
/// unit tests and their helpers. Cargo watches each of them and nothing
/// else, so that a change to the Rust shim, a unit test or test data
/// compiles no C++. (A watched folder would be scanned whole.) A source is
/// added along with a change to a header, which reruns the script.
fn collect_core_files(src_dir: &Path, sources: &mut Vec<PathBuf>) {
    let mut folders = Vec::new();
    list_dir(src_dir, &mut folders);
    while let Some(folder) = folders.pop() {
        if !folder.is_dir() {
            continue;
        }
        let mut files = Vec::new();
        list_dir(&folder, &mut files);
        for path in files {
            if path.is_dir() {
                folders.push(path);
                continue;
            }
            let name = match path.file_name() {
                Some(name) => name.to_str().unwrap_or(""),
                None => "",
            };
            let source = name.ends_with(".cpp") && !name.ends_with("_test.cpp");
            let header = name.ends_with(".h") && !name.ends_with("_test_util.h");
            if source || header {
                cargo("rerun-if-changed", &shown_path(&path));
            }
            if source {
                sources.push(path);
            }
        }
    }
}

/// The entries of a folder, appended to `paths`.
fn list_dir(dir: &Path, paths: &mut Vec<PathBuf>) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(e) => fail_at("cannot read", dir, &e),
    };
    for entry in entries {
        match entry {
            Ok(entry) => paths.push(entry.path()),
            Err(_) => continue,
        }
    }
}

/// Cuts the sources into at most `jobs` translation units, which compile
/// side by side, and returns the text of each: an `#include` of each of its
/// sources. A unit includes several sources, so it pays once for the
/// compiler's start, the headers and the inline code they share. Each unit,
/// its estimated cost and its sources go to the script's log.
///
/// Costliest source first, a source joins the least loaded unit that it fits
/// into well short of the longest, else whichever ends sooner: the least
/// loaded unit, or a new one while there are fewer than `jobs`. With two
/// jobs this makes two units of about half the work each; with many jobs the
/// longest unit is the costliest source alone, and the other sources share
/// units shorter than it rather than each paying for the headers (see
/// "Translation units" in PERFORMANCE.md).
fn plan(mut todo: Vec<PathBuf>, jobs: usize) -> Vec<String> {
    let mut costs = Vec::new();
    for src in &todo {
        costs.push(cost_of(src));
    }
    let mut units: Vec<String> = Vec::new();
    let mut load: Vec<u64> = Vec::new();
    let mut names: Vec<String> = Vec::new();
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
                names.push(String::new());
                units.len() - 1
            }
        };
        load[u] += cost;
        units[u] += "#include \"";
        units[u] += &shown_path(&src);
        units[u] += "\"\n";
        names[u] += " ";
        names[u] += &file_name(&src);
    }
    for u in 0..units.len() {
        log(&cat(&[
            "unit core_",
            &u.to_string(),
            ".cpp: estimated cost ",
            &(load[u] as usize).to_string(),
            ":",
            &names[u],
        ]));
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

/// A compiler at work on a unit, and the jobserver token it holds.
struct Running {
    unit: usize,
    child: Child,
    token: Option<u8>,
}

/// Writes and compiles the units; returns the objects. Without a
/// jobserver all units compile at once (there are at most `NUM_JOBS`);
/// with one, a compiler beyond the first starts only with a token, given
/// back when it ends unless another unit takes it over. Each compiler's
/// messages go to a file, so that no pipe fills while another is waited for.
fn compile(
    tc: &Toolchain,
    user_flags: &[String],
    units: &[String],
    obj_root: &Path,
    out_dir: &Path,
) -> Vec<PathBuf> {
    let mut paths = Vec::new();
    let mut objects = Vec::new();
    for (u, text) in units.iter().enumerate() {
        let path = obj_root.join(cat(&["core_", &u.to_string(), ".cpp"]));
        // Rewritten only when changed: a compiler cache's direct mode
        // distrusts a source modified just before its compile.
        let same = match fs::read_to_string(&path) {
            Ok(old) => old == *text,
            Err(_) => false,
        };
        if !same {
            if let Err(e) = fs::write(&path, text) {
                fail_at("cannot write", &path, &e);
            }
        }
        objects.push(path.with_extension(if tc.msvc { "obj" } else { "o" }));
        paths.push(path);
    }
    let mut tokens = jobserver::Client::from_env();
    match &tokens {
        Some(client) => log(&cat(&["jobserver: ", client.shown()])),
        None => log("jobserver: none; all units at once"),
    }
    let mut next = 0;
    let mut running: Vec<Running> = Vec::new();
    // Whether a compiler runs on the build script's own share of the jobs.
    let mut tokenless = false;
    let mut failed = String::new();
    loop {
        let mut r = 0;
        while r < running.len() {
            let ended = match running[r].child.try_wait() {
                Ok(Some(status)) => Some(status.success()),
                Ok(None) => None,
                Err(_) => Some(false),
            };
            let ok = match ended {
                Some(ok) => ok,
                None => {
                    r += 1;
                    continue;
                }
            };
            let done = running.swap_remove(r);
            finish(tc, &paths[done.unit], ok, &mut failed);
            match (&tokens, done.token) {
                (Some(_), Some(token)) if next < units.len() => {
                    running.push(start(tc, user_flags, &paths, &objects, next, Some(token)));
                    next += 1;
                }
                (Some(client), Some(token)) => client.release(token),
                _ => tokenless = false,
            }
        }
        while next < units.len() && (!tokenless || tokens.is_none()) {
            running.push(start(tc, user_flags, &paths, &objects, next, None));
            next += 1;
            tokenless = true;
        }
        if running.is_empty() {
            break;
        }
        if next < units.len() {
            let got = match &mut tokens {
                Some(client) => client.acquire(POLL_MS),
                None => None,
            };
            if let Some(token) = got {
                running.push(start(tc, user_flags, &paths, &objects, next, Some(token)));
                next += 1;
            }
        } else if tokens.is_none() {
            // No token is held: waiting for the compilers in turn is enough.
            let _ = running[0].child.wait();
        } else {
            thread::sleep(Duration::from_millis(POLL_MS));
        }
    }
    if !failed.is_empty() {
        diagnose(tc, user_flags, out_dir);
        fail(&cat(&["compiling the C++ core failed in", &failed]));
    }
    objects
}

fn start(
    tc: &Toolchain,
    user_flags: &[String],
    paths: &[PathBuf],
    objects: &[PathBuf],
    unit: usize,
    token: Option<u8>,
) -> Running {
    Running {
        unit,
        child: spawn(tc, user_flags, &paths[unit], &objects[unit]),
        token,
    }
}

/// Shows what the compiler wrote about a unit: warnings when it succeeded,
/// its messages and the unit's name in `failed` when it did not.
fn finish(tc: &Toolchain, path: &Path, ok: bool, failed: &mut String) {
    let log = read_or_empty(&path.with_extension("log"));
    if ok {
        let name = file_name(path);
        for line in log.lines() {
            // `cl` names each source it compiles.
            if !(tc.msvc && line == name) {
                cargo("warning", line);
            }
        }
    } else {
        eprint!("{}", log);
        *failed += " ";
        *failed += &shown_path(path);
    }
}

/// Starts the compiler on a unit, with the user's flags last. Its standard
/// output and standard error both go to the unit's log: `cl` writes its
/// diagnostics to standard output.
fn spawn(tc: &Toolchain, user_flags: &[String], src: &Path, obj: &Path) -> Child {
    let log_path = src.with_extension("log");
    let (log, log_too) = match File::create(&log_path) {
        Ok(log) => match log.try_clone() {
            Ok(copy) => (log, copy),
            Err(e) => fail_at("cannot write", &log_path, &e),
        },
        Err(e) => fail_at("cannot write", &log_path, &e),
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
    cmd.stdin(Stdio::null());
    cmd.stdout(log);
    cmd.stderr(log_too);
    let spawned = cmd.spawn();
    match spawned {
        Ok(child) => child,
        Err(e) => fail_tool(
            "this crate builds a C++17 core, and cannot run the C++ compiler",
            &tc.cxx,
            &tc.cxx_var,
            &cat(&[": ", &e.to_string(), INSTALL_HINT]),
        ),
    }
}

const INSTALL_HINT: &str = "
install a C++17 compiler (g++ 7, clang 5, MSVC 2017 or later), for example:
  Debian, Ubuntu:  sudo apt-get install g++
  Fedora, RHEL:    sudo dnf install gcc-c++
  Arch:            sudo pacman -S gcc
  Alpine:          apk add g++
  macOS:           xcode-select --install
  Windows:         the Visual Studio Build Tools with \"Desktop development with C++\"";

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

/// A line of the script's log (its standard output, which cargo keeps and
/// does not read as an instruction).
fn log(line: &str) {
    println!("wipelet-derive: {}", line);
}

/// The last part of a path, or "".
fn file_name(path: &Path) -> String {
    match path.file_name() {
        Some(name) => name.to_str().unwrap_or("").to_string(),
        None => String::new(),
    }
}

/// Stops the build for a file that could not be used: "WHAT PATH: ERROR".
fn fail_at(what: &str, path: &Path, e: &io::Error) -> ! {
    fail(&cat(&[what, " ", &shown_path(path), ": ", &e.to_string()]))
}

/// Cargo's jobserver, named in `CARGO_MAKEFLAGS` by `--jobserver-auth=`
/// (older: `--jobserver-fds=`): a pipe's two descriptors `R,W`, inherited,
/// or a named pipe `fifo:PATH`. Each byte in it is a token, one for a job
/// beyond the first of each process; a token taken is written back when its
/// job ends. Elsewhere than on Unix there is none, and `NUM_JOBS` bounds the
/// compilers.
#[cfg(unix)]
mod jobserver {
    use std::env;
    use std::fs::{File, OpenOptions};
    use std::io::{self, Read, Write};
    use std::mem::ManuallyDrop;
    use std::os::raw::{c_int, c_short};
    use std::os::unix::fs::FileTypeExt;
    use std::os::unix::io::{AsRawFd, FromRawFd};
    use std::thread;
    use std::time::Duration;

    use super::cat;

    #[repr(C)]
    struct PollFd {
        fd: c_int,
        events: c_short,
        revents: c_short,
    }
    const POLLIN: c_short = 0x1;
    const POLLNVAL: c_short = 0x20;
    /// `nfds_t`: `unsigned long` on the systems named, `unsigned int` on
    /// the others.
    macro_rules! nfds_wide_on {
        ($($os:tt),*) => {
            #[cfg(any($(target_os = $os),*))]
            type Nfds = std::os::raw::c_ulong;
            #[cfg(not(any($(target_os = $os),*)))]
            type Nfds = std::os::raw::c_uint;
        };
    }
    nfds_wide_on!(
        "linux",
        "android",
        "emscripten",
        "fuchsia",
        "solaris",
        "illumos"
    );

    // The `unsafe extern` spelling that the 2024 edition asks for needs
    // Rust 1.82; the crate builds on older releases.
    #[allow(unknown_lints, missing_unsafe_on_extern)]
    extern "C" {
        fn poll(fds: *mut PollFd, nfds: Nfds, timeout: c_int) -> c_int;
    }

    /// Waits up to `timeout_ms` for `fd` to be readable; its events, or 0.
    fn poll_in(fd: c_int, timeout_ms: c_int) -> io::Result<c_short> {
        let mut entry = PollFd {
            fd,
            events: POLLIN,
            revents: 0,
        };
        // SAFETY: one valid entry, which poll only writes `revents` of.
        match unsafe { poll(&mut entry, 1, timeout_ms) } {
            n if n < 0 => Err(io::Error::last_os_error()),
            0 => Ok(0),
            _ => Ok(entry.revents),
        }
    }

    /// Another process's descriptors are never closed here.
    pub struct Client {
        read: ManuallyDrop<File>,
        write: ManuallyDrop<File>,
        shown: String,
        broken: bool,
    }

    impl Client {
        pub fn from_env() -> Option<Client> {
            let flags = env::var("CARGO_MAKEFLAGS").ok()?;
            let mut auth = None;
            for word in flags.split_whitespace() {
                if let Some(value) = word.strip_prefix("--jobserver-auth=") {
                    auth = Some(value);
                } else if let Some(value) = word.strip_prefix("--jobserver-fds=") {
                    auth = Some(value);
                }
            }
            let auth = auth?;
            let (read, write) = match auth.strip_prefix("fifo:") {
                Some(path) => {
                    let file = OpenOptions::new().read(true).write(true).open(path).ok()?;
                    let copy = file.try_clone().ok()?;
                    (file, copy)
                }
                None => {
                    let comma = auth.find(',')?;
                    let read: c_int = auth[..comma].parse().ok()?;
                    let write: c_int = auth[comma + 1..].parse().ok()?;
                    // A descriptor not passed on to this process is not open.
                    for &fd in &[read, write] {
                        match poll_in(fd, 0) {
                            Ok(events) if fd >= 0 && events & POLLNVAL == 0 => {}
                            _ => return None,
                        }
                    }
                    // SAFETY: both are open, and never closed (`ManuallyDrop`).
                    unsafe { (File::from_raw_fd(read), File::from_raw_fd(write)) }
                }
            };
            let client = Client {
                read: ManuallyDrop::new(read),
                write: ManuallyDrop::new(write),
                shown: if auth.starts_with("fifo:") {
                    auth.to_string()
                } else {
                    cat(&["pipe ", auth])
                },
                broken: false,
            };
            // An open descriptor that is no pipe is something else's.
            for file in &[&client.read, &client.write] {
                match file.metadata() {
                    Ok(meta) if meta.file_type().is_fifo() => {}
                    _ => return None,
                }
            }
            Some(client)
        }

        pub fn shown(&self) -> &str {
            &self.shown
        }

        /// A token, if one comes within `timeout_ms`. Another process may
        /// take the byte between the poll and the read, which then waits
        /// for the next token, as every client of the pipe does.
        pub fn acquire(&mut self, timeout_ms: u64) -> Option<u8> {
            if !self.broken {
                match poll_in(self.read.as_raw_fd(), timeout_ms as c_int) {
                    Ok(0) => return None,
                    Ok(events) if events & POLLIN != 0 => {
                        let mut byte = [0u8];
                        match (&*self.read).read(&mut byte) {
                            Ok(1) => return Some(byte[0]),
                            Err(e)
                                if e.kind() == io::ErrorKind::WouldBlock
                                    || e.kind() == io::ErrorKind::Interrupted =>
                            {
                                return None
                            }
                            _ => self.broken = true,
                        }
                    }
                    Err(e) if e.kind() == io::ErrorKind::Interrupted => return None,
                    _ => self.broken = true,
                }
            }
            // The compilers already running finish the build.
            thread::sleep(Duration::from_millis(timeout_ms));
            None
        }

        pub fn release(&self, token: u8) {
            loop {
                match (&*self.write).write(&[token]) {
                    Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                    _ => return,
                }
            }
        }
    }
}

#[cfg(not(unix))]
mod jobserver {
    pub struct Client;

    impl Client {
        pub fn from_env() -> Option<Client> {
            None
        }
        pub fn shown(&self) -> &str {
            ""
        }
        pub fn acquire(&mut self, _timeout_ms: u64) -> Option<u8> {
            None
        }
        pub fn release(&self, _token: u8) {}
    }
}
