//! Deep nesting through the real compiler: for every kind of nesting, a
//! fixture at the deepest depth the compiler takes on its own, at the core's
//! limit and one level past it, compiled with each derive. At or under the
//! core's limit the expansion compiles; past it the derive answers with its
//! "nesting is too deep" error. The compiler must never crash: no signal,
//! no internal panic, no stack overflow.
//!
//! The compiler's own deepest depths were found by bisection on Rust 1.63
//! and 1.95, the smaller of the two taken. A fixture at that depth is first
//! compiled with a derive that expands to nothing: a later release that
//! fails on it even so has the case skipped with a note.

mod common;

use std::env;
use std::env::consts::{DLL_PREFIX, DLL_SUFFIX};
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::thread;

use common::Built;

/// `before`, `open` n times, `leaf`, `close` n times, `after`.
struct Kind {
    name: &'static str,
    before: &'static str,
    open: &'static str,
    leaf: &'static str,
    close: &'static str,
    after: &'static str,
    /// The deepest nesting the compiler compiles on its own, with a derive
    /// that does nothing (Rust 1.63 takes less with one than without);
    /// `None` when it has no limit of its own (a string literal's contents).
    rustc_deepest: Option<usize>,
    /// Whether a fixture at `rustc_deepest` is compiled.
    run_rustc_deepest: bool,
    /// The deepest nesting each derive expands, `Wipelet` then
    /// `WipeletOnDrop`; `None` when the core sets no limit for this form.
    core_limit: [Option<usize>; 2],
}

const DERIVES: [&str; 2] = ["Wipelet", "WipeletOnDrop"];

/// A field type the stand-in runtime cannot wipe is skipped: it is parsed
/// all the same.
const KINDS: &[Kind] = &[
    Kind {
        name: "generic type",
        before: "pub struct S { pub f: ",
        open: "Option<",
        leaf: "u8",
        close: ">",
        after: " }",
        rustc_deepest: Some(1801),
        run_rustc_deepest: true,
        core_limit: [Some(256), Some(256)],
    },
    Kind {
        name: "reference",
        before: "pub struct S<'a> { #[wipelet(skip)] pub f: ",
        open: "&'a ",
        leaf: "u8",
        close: "",
        after: " }",
        rustc_deepest: Some(3475),
        run_rustc_deepest: true,
        core_limit: [Some(256), Some(256)],
    },
    Kind {
        name: "array",
        before: "pub struct S { pub f: ",
        open: "[",
        leaf: "u8",
        close: "; 1]",
        after: " }",
        rustc_deepest: Some(3625),
        run_rustc_deepest: true,
        core_limit: [Some(255), Some(255)],
    },
    Kind {
        name: "tuple",
        before: "pub struct S { #[wipelet(skip)] pub f: ",
        open: "(",
        leaf: "u8",
        close: ",)",
        after: " }",
        rustc_deepest: Some(6506),
        run_rustc_deepest: true,
        core_limit: [Some(256), Some(256)],
    },
    Kind {
        name: "generic arguments in a where clause",
        before: "pub struct S<T: ::wipelet::Wipelet>(pub T) where T: Into<",
        open: "Vec<",
        leaf: "u8",
        close: ">",
        after: ">;",
        rustc_deepest: Some(4156),
        // Rust 1.63 takes minutes over it; to the derive the form is the
        // generic type's.
        run_rustc_deepest: false,
        core_limit: [Some(255), Some(255)],
    },
    Kind {
        name: "blocks in an array length",
        before: "pub struct S { pub f: [u8; ",
        open: "{",
        leaf: "1",
        close: "}",
        after: "] }",
        rustc_deepest: Some(782),
        run_rustc_deepest: true,
        core_limit: [Some(254), Some(254)],
    },
    Kind {
        name: "parentheses in an array length",
        before: "pub struct S { pub f: [u8; ",
        open: "(",
        leaf: "1",
        close: ")",
        after: "] }",
        rustc_deepest: Some(1188),
        run_rustc_deepest: true,
        core_limit: [Some(254), Some(254)],
    },
    Kind {
        name: "operator chain in an array length",
        before: "pub struct S { pub f: [u8; 1",
        open: "+1",
        leaf: "",
        close: "",
        after: "] }",
        rustc_deepest: Some(5336),
        run_rustc_deepest: true,
        core_limit: [None, None],
    },
    Kind {
        name: "groups in a helper attribute",
        before: "pub struct S { #[wipelet(skip",
        open: "(",
        leaf: "x",
        close: ")",
        after: ")] pub f: u8 }",
        rustc_deepest: Some(6504),
        run_rustc_deepest: true,
        core_limit: [None, None],
    },
    Kind {
        name: "groups in a bound string",
        before: "#[wipelet(bound = \"T: ::wipelet::Wipelet + Into<",
        open: "(",
        leaf: "u8",
        close: ")",
        after: ">\")] pub struct S<T: ::wipelet::Wipelet>(pub T);",
        rustc_deepest: None,
        run_rustc_deepest: true,
        // The on-drop derive does not read the item's options.
        core_limit: [Some(255), None],
    },
];

/// Deep types need more than the default recursion limit of trait solving
/// and layout (128). The inferred bounds name the trait unqualified.
const PRELUDE: &str = "#![recursion_limit = \"10000\"]\n\
                       #[allow(unused_imports)]\n\
                       use ::wipelet::Wipelet;\n";

struct Case {
    name: String,
    source: String,
    /// At the compiler's own deepest depth, the fixture is first compiled
    /// with a derive that does nothing.
    at_rustc_deepest: bool,
    /// The derive's limit was passed: its error is expected.
    too_deep: bool,
}

impl Kind {
    fn body(&self, n: usize) -> String {
        let mut s = String::from(self.before);
        for _ in 0..n {
            s.push_str(self.open);
        }
        s.push_str(self.leaf);
        for _ in 0..n {
            s.push_str(self.close);
        }
        s.push_str(self.after);
        s.push('\n');
        s
    }

    fn cases(&self) -> Vec<Case> {
        let mut depths: Vec<usize> = Vec::new();
        if self.run_rustc_deepest {
            depths.extend(self.rustc_deepest);
        }
        for limit in self.core_limit.iter().flatten() {
            // Where the compiler stops first, its deepest is the test.
            if self.rustc_deepest.map_or(true, |r| r > *limit) {
                depths.push(*limit);
                depths.push(*limit + 1);
            }
        }
        depths.sort_unstable();
        depths.dedup();
        let mut cases = Vec::new();
        for n in depths {
            let body = self.body(n);
            let at_rustc_deepest = Some(n) == self.rustc_deepest;
            for (limit, derive) in self.core_limit.iter().zip(DERIVES) {
                cases.push(Case {
                    name: format!("{} at depth {}, {}", self.name, n, derive),
                    source: format!("{}#[derive(wipelet_derive::{})]\n{}", PRELUDE, derive, body),
                    at_rustc_deepest,
                    too_deep: limit.map_or(false, |l| n > l),
                });
            }
        }
        cases
    }
}

struct Setup {
    built: Built,
    noop: PathBuf,
    out_dir: PathBuf,
}

impl Setup {
    fn compile(&self, file: &str, source: &str) -> Output {
        let path = self.out_dir.join(format!("{}.rs", file));
        fs::write(&path, source).expect("write fixture");
        self.built
            .rustc_with_crates()
            .args([
                "--edition=2021",
                "--crate-type=lib",
                "--emit=metadata",
                "--color=never",
                "--cap-lints=allow",
            ])
            .arg("--crate-name")
            .arg(file)
            .arg("--out-dir")
            .arg(&self.out_dir)
            .arg("--extern")
            .arg(format!("wipelet_noop={}", self.noop.display()))
            .arg(&path)
            // The compiler's main thread keeps its usual stack.
            .env_remove("RUST_MIN_STACK")
            .output()
            .unwrap_or_else(|e| panic!("cannot run `{}`: {}", self.built.rustc, e))
    }
}

/// What is wrong with the compiler's answer, if anything.
fn verdict(case: &Case, out: &Output) -> Result<(), String> {
    let stderr = String::from_utf8_lossy(&out.stderr);
    let crashed = out.status.code().is_none()
        || stderr.contains("the compiler unexpectedly panicked")
        || stderr.contains("has overflowed its stack")
        || stderr.contains("error: internal compiler error");
    let headlines: Vec<&str> = stderr
        .lines()
        .filter(|l| l.starts_with("error") && !l.starts_with("error: aborting due to"))
        .collect();
    let problem = if crashed {
        Some("the compiler crashed")
    } else if case.too_deep {
        // Only the derive's error: a compile error at the place, or its
        // abort message (a bound string).
        let only_ours = !headlines.is_empty()
            && headlines.iter().all(|l| {
                *l == "error: nesting is too deep" || *l == "error: proc-macro derive panicked"
            })
            && stderr.contains("nesting is too deep");
        if out.status.success() || !only_ours {
            Some("expected only the derive's \"nesting is too deep\"")
        } else {
            None
        }
    } else if !out.status.success() {
        Some("expected the expansion to compile")
    } else {
        None
    };
    match problem {
        None => Ok(()),
        Some(p) => {
            let mut text = stderr.into_owned();
            if text.len() > 2000 {
                let mut cut = 2000;
                while !text.is_char_boundary(cut) {
                    cut -= 1;
                }
                text.truncate(cut);
                text.push_str("...");
            }
            Err(format!("{}: {} ({})\n{}", case.name, p, out.status, text))
        }
    }
}

#[test]
fn deep_nesting_never_crashes_the_compiler() {
    let built = Built::find();
    let out_dir = env::temp_dir().join(format!("wipelet-limits-{}", std::process::id()));
    fs::create_dir_all(&out_dir).expect("temporary directory");
    let setup = Setup {
        noop: build_noop_derive(&built.rustc, &out_dir),
        built,
        out_dir,
    };

    let cases: Vec<Case> = KINDS.iter().flat_map(Kind::cases).collect();
    // The compiler runs are independent: a few at a time.
    let workers = thread::available_parallelism().map_or(2, |n| n.get().min(8));
    let next = std::sync::atomic::AtomicUsize::new(0);
    let mut results: Vec<(usize, Result<(), String>)> = thread::scope(|s| {
        let handles: Vec<_> = (0..workers)
            .map(|_| {
                s.spawn(|| {
                    let mut done = Vec::new();
                    loop {
                        let i = next.fetch_add(1, std::sync::atomic::Ordering::Relaxed);
                        let case = match cases.get(i) {
                            Some(case) => case,
                            None => return done,
                        };
                        if case.at_rustc_deepest {
                            let control = case.source.replace("wipelet_derive::", "wipelet_noop::");
                            let out = setup.compile(&format!("control_{}", i), &control);
                            if !out.status.success() {
                                common::note_skipped(&format!(
                                    "limits {}: {} fails on it with a derive that does nothing ({})",
                                    case.name, setup.built.rustc, out.status
                                ));
                                done.push((i, Ok(())));
                                continue;
                            }
                        }
                        let out = setup.compile(&format!("case_{}", i), &case.source);
                        let verdict = verdict(case, &out);
                        println!(
                            "{} {}",
                            if verdict.is_ok() { "ok    " } else { "FAILED" },
                            case.name
                        );
                        done.push((i, verdict));
                    }
                })
            })
            .collect();
        handles
            .into_iter()
            .flat_map(|h| h.join().expect("worker"))
            .collect()
    });
    let _ = fs::remove_dir_all(&setup.out_dir);
    results.sort_by_key(|(i, _)| *i);
    assert_eq!(results.len(), cases.len());
    let failures: Vec<String> = results.into_iter().filter_map(|(_, r)| r.err()).collect();
    assert!(failures.is_empty(), "\n{}", failures.join("\n\n"));
}

/// Derives of the same names and helper attribute that expand to nothing:
/// what the compiler can take with any derive.
const NOOP_DERIVE: &str = "extern crate proc_macro;\n\
    use proc_macro::TokenStream;\n\
    #[proc_macro_derive(Wipelet, attributes(wipelet))]\n\
    pub fn wipelet(_: TokenStream) -> TokenStream { TokenStream::new() }\n\
    #[proc_macro_derive(WipeletOnDrop, attributes(wipelet))]\n\
    pub fn on_drop(_: TokenStream) -> TokenStream { TokenStream::new() }\n";

fn build_noop_derive(rustc: &str, out_dir: &Path) -> PathBuf {
    let source = out_dir.join("wipelet_noop.rs");
    fs::write(&source, NOOP_DERIVE).expect("write the no-op derive");
    let out = Command::new(rustc)
        .args([
            "--edition=2021",
            "--crate-type=proc-macro",
            "--crate-name=wipelet_noop",
        ])
        .arg("--out-dir")
        .arg(out_dir)
        .arg(&source)
        .output()
        .unwrap_or_else(|e| panic!("cannot run `{}`: {}", rustc, e));
    assert!(
        out.status.success(),
        "the no-op derive does not build:\n{}",
        String::from_utf8_lossy(&out.stderr)
    );
    out_dir.join(format!("{}wipelet_noop{}", DLL_PREFIX, DLL_SUFFIX))
}
