//! Running the compilers: one child process a source, polled, no threads;
//! at most `NUM_JOBS` at once, and under cargo's jobserver a compiler
//! beyond the first only with a token. The script's own log (its standard
//! output, kept by cargo in the build folder's `output` file) names the
//! jobserver used.

use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{Child, Stdio};
use std::thread;
use std::time::Duration;

use crate::jobserver;
use crate::toolchain::Toolchain;
use crate::tools::{
    cargo, cat, command, cut, fail, fail_at, fail_tool, log, number, shown_path, var,
};

// How often the compilers are looked at while some run: a unit compiles
// for a large fraction of a second.
const POLL_MS: u64 = 5;

/// Cargo's count of jobs for this script, at least one.
pub fn jobs() -> usize {
    match number(&var("NUM_JOBS")) {
        Some(n) if n > 0 => n,
        _ => 1,
    }
}

/// A compiler at work on a source, and the jobserver token it holds.
struct Running {
    job: usize,
    child: Child,
    token: Option<u8>,
}

/// Compiles each source to its object, `jobs` at most at once. Without a
/// jobserver that bound alone holds; with one, a compiler beyond the first
/// starts only with a token, given back when it ends unless another source
/// takes it over. Each compiler's messages go to a file beside its object,
/// so that no pipe fills while another is waited for. Stops the build when
/// any compile fails.
pub fn compile(tc: &Toolchain, sources: &[PathBuf], objects: &[PathBuf], jobs: usize) {
    let mut tokens = jobserver::Client::from_env();
    match &tokens {
        Some(client) => log(&cat(&["jobserver: ", client.shown()])),
        None => log(&cat(&["jobserver: none; ", &jobs.to_string(), " at once"])),
    }
    let mut next = 0;
    let mut running: Vec<Running> = Vec::new();
    // Whether a compiler runs on the build script's own share of the jobs.
    let mut tokenless = false;
    let mut failed = String::new();
    loop {
        let mut r = 0;
        while r < running.len() {
            let ok = match running[r].child.try_wait() {
                Ok(Some(status)) => status.success(),
                Ok(None) => {
                    r += 1;
                    continue;
                }
                Err(_) => false,
            };
            let done = running.swap_remove(r);
            finish(tc, &sources[done.job], &objects[done.job], ok, &mut failed);
            match (&tokens, done.token) {
                (Some(_), Some(token)) if next < sources.len() => {
                    running.push(start(tc, sources, objects, next, Some(token)));
                    next += 1;
                }
                (Some(client), Some(token)) => client.release(token),
                _ => tokenless = false,
            }
        }
        while next < sources.len() && running.len() < jobs && (tokens.is_none() || !tokenless) {
            running.push(start(tc, sources, objects, next, None));
            next += 1;
            tokenless = true;
        }
        if running.is_empty() {
            break;
        }
        let got = match &mut tokens {
            Some(client) if next < sources.len() && running.len() < jobs => client.acquire(POLL_MS),
            _ => {
                thread::sleep(Duration::from_millis(POLL_MS));
                None
            }
        };
        if let Some(token) = got {
            running.push(start(tc, sources, objects, next, Some(token)));
            next += 1;
        }
    }
    if !failed.is_empty() {
        diagnose(tc, &objects[0]);
        fail(&cat(&["compiling the C++ code failed in", &failed]));
    }
}

fn start(
    tc: &Toolchain,
    sources: &[PathBuf],
    objects: &[PathBuf],
    job: usize,
    token: Option<u8>,
) -> Running {
    Running {
        job,
        child: spawn(tc, &sources[job], &objects[job]),
        token,
    }
}

/// Shows what the compiler wrote about a source: warnings when it
/// succeeded, its messages and the source's name in `failed` when it did
/// not.
fn finish(tc: &Toolchain, src: &Path, obj: &Path, ok: bool, failed: &mut String) {
    let log = read_or_empty(&obj.with_extension("log"));
    if ok {
        let name = match src.file_name() {
            Some(name) => name.to_str().unwrap_or(""),
            None => "",
        };
        let mut rest = Some(log.as_str());
        while let Some(text) = rest {
            let (line, next) = cut(text, b'\n');
            rest = next;
            let line = line.strip_suffix('\r').unwrap_or(line);
            // `cl` names each source it compiles.
            if (line.is_empty() && rest.is_none()) || (tc.msvc && line == name) {
                continue;
            }
            cargo("warning", line);
        }
    } else {
        eprint!("{}", log);
        *failed += " ";
        *failed += &shown_path(src);
    }
}

/// Starts the compiler on a source. Its standard output and standard error
/// both go to the object's log: `cl` writes its diagnostics to standard
/// output.
fn spawn(tc: &Toolchain, src: &Path, obj: &Path) -> Child {
    let log_path = obj.with_extension("log");
    let (log, log_too) = match File::create(&log_path) {
        Ok(log) => match log.try_clone() {
            Ok(copy) => (log, copy),
            Err(e) => fail_at("cannot write", &log_path, &e),
        },
        Err(e) => fail_at("cannot write", &log_path, &e),
    };
    let mut cmd = command(&tc.cxx);
    cmd.args(&tc.flags[..]);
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
/// C++17 file (its messages shown) from a broken source. The probe goes
/// beside `beside`, an object of the build.
fn diagnose(tc: &Toolchain, beside: &Path) {
    let probe = beside.with_file_name("cxx17_probe.cpp");
    let source = "#include <string_view>\n#if __cplusplus < 201703L && _MSVC_LANG < 201703L\n\
                  #error \"not C++17\"\n#endif\n\
                  inline constexpr std::string_view kProbe = \"ok\";\n";
    if fs::write(&probe, source).is_err() {
        return;
    }
    let obj = probe.with_extension(if tc.msvc { "obj" } else { "o" });
    let works = match spawn(tc, &probe, &obj).wait() {
        Ok(status) => status.success(),
        Err(_) => true,
    };
    if works {
        return;
    }
    eprint!("{}", read_or_empty(&obj.with_extension("log")));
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
