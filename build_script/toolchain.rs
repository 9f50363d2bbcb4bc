//! The compiler, archiver and flags, looked up as for other crates that
//! build C or C++: for variable `V` and the target being built (for a proc
//! macro, the host), `V_<target>`, `V_<target_with_underscores>`, `HOST_V`
//! (`TARGET_V` when cross-compiling), then `V`; for `V` in `CXX`,
//! `CXXFLAGS`, `AR` and `CXXSTDLIB`. The optimisation level follows cargo's
//! `OPT_LEVEL` (a `build-override` in the user's profile).

use std::path::Path;
use std::process::Stdio;

use crate::tools::{add, cat, command, cut, lookup, shown_path, split_into, tool, var};

// At cargo's default `OPT_LEVEL` of 0, no optimisation: every user's clean
// build waits for this compile, and `-Og` repays its longer compile only
// after thousands of derive runs (see "The optimisation level" in
// PERFORMANCE.md).
// A user who expands often sets a `build-override` opt-level.
const DEFAULT_OPT: &str = "-O0";
const MSVC_DEFAULT_OPT: &str = "/Od";

/// The platform's conventions: `cl` and `lib` for MSVC targets, otherwise
/// a driver like `c++` and `ar`.
pub struct Toolchain {
    pub msvc: bool,
    pub cxx: Vec<String>,
    pub cxx_var: String,
    pub ar: Vec<String>,
    pub ar_var: String,
    /// Ours, then the user's `CXXFLAGS` (which may override them).
    pub flags: Vec<String>,
    /// The target feature `crt-static`: the C runtime, and with it the
    /// C++ runtime, linked statically.
    pub crt_static: bool,
}

impl Toolchain {
    /// The tools and flags for compiling with `include_dirs` on the include
    /// path and the macros `definitions` (`NAME` or `NAME=VALUE`) defined.
    pub fn from_env(include_dirs: &[&Path], definitions: &[&str]) -> Toolchain {
        let msvc = var("CARGO_CFG_TARGET_ENV") == "msvc";
        let (cxx, cxx_var) = tool("CXX", if msvc { "cl" } else { "c++" });
        let (ar, ar_var) = tool("AR", if msvc { "lib" } else { "ar" });
        let opt_level = var("OPT_LEVEL");
        let mut flags = Vec::new();
        let mut crt_static = false;
        let features = var("CARGO_CFG_TARGET_FEATURE");
        let mut rest = Some(features.as_str());
        while let Some(list) = rest {
            let (feature, next) = cut(list, b',');
            crt_static |= feature == "crt-static";
            rest = next;
        }
        if msvc {
            add(&mut flags, "/nologo");
            add(&mut flags, "/std:c++17");
            add(&mut flags, "/EHsc");
            add(&mut flags, if crt_static { "/MT" } else { "/MD" });
            // `/O1` optimises for size, `/O2` for speed; there is no `/O3`.
            let opt = match opt_level.as_str() {
                "2" | "3" => "/O2",
                "1" | "s" | "z" => "/O1",
                _ => MSVC_DEFAULT_OPT,
            };
            add(&mut flags, opt);
        } else {
            add(&mut flags, "-std=c++17");
            // The assembler reads the compiler's output as it comes, not
            // from a file after it: each unit ends sooner.
            add(&mut flags, "-pipe");
            if var("CARGO_CFG_TARGET_OS") != "windows" {
                add(&mut flags, "-fPIC");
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
            add(&mut flags, opt);
        }
        let mut tc = Toolchain {
            msvc,
            cxx,
            cxx_var,
            ar,
            ar_var,
            flags,
            crt_static,
        };
        let (include, define) = if msvc { ("/I", "/D") } else { ("-I", "-D") };
        for dir in include_dirs {
            tc.flags.push(cat(&[include, &shown_path(dir)]));
        }
        if var("PROFILE") == "release" {
            tc.flags.push(cat(&[define, "NDEBUG"]));
        }
        for definition in definitions {
            tc.flags.push(cat(&[define, definition]));
        }
        if let Some((_, value)) = lookup("CXXFLAGS") {
            split_into(&mut tc.flags, &value);
        }
        // Objects for link-time optimisation hold the compiler's own code,
        // which the linker that rustc runs cannot read: the core is
        // compiled without, whether `-flto` came in `CXX` or `CXXFLAGS`.
        if !msvc && (starts(&tc.cxx, "-flto") || starts(&tc.flags, "-flto")) {
            add(&mut tc.flags, "-fno-lto");
        }
        tc
    }

    /// Whether the compiler's words or the flags hold `flag`.
    pub fn asks(&self, flag: &str) -> bool {
        for word in &self.cxx {
            if word == flag {
                return true;
            }
        }
        for word in &self.flags {
            if word == flag {
                return true;
            }
        }
        false
    }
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
