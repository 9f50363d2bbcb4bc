//! Syntax that the compiler parses and hands to a derive before it checks
//! the feature gate: every release sees it, only nightly with the feature
//! on compiles it. Each row is a definition that holds one such form; each
//! is written out for both derives.
//!
//! - On nightly, with every gate on, the rows that the compiler accepts run
//!   in one program that checks which fields a wipe (or a drop) reached and
//!   whether an inferred bound exists; the rows that the compiler refuses
//!   after expansion (`[const]` where only const items take it, an unsafe
//!   field that is not skipped) are built one by one, and must fail with
//!   the compiler's own error, never the derive's.
//! - On the compiler that runs this test, when it is 1.95 or newer, each row
//!   is compiled without the gates: the only errors allowed are the feature
//!   gates and the compiler's own refusals, so the derive expanded it.
//!
//! Without nightly Rust the nightly half is skipped with a line
//! `SKIPPED: WHAT: REASON` in the file that `WIPELET_SKIPPED` names, where
//! the test command counts it (and on standard error, shown with
//! `-- --nocapture`); `WIPELET_REQUIRE_NIGHTLY=1` makes it a failure
//! instead (`common::nightly_crate`, for tests/field_defaults.rs too).

mod common;

use std::env;
use std::fs;
use std::process::Output;

use common::fragment_table::{rows_program, Record, Row};
use common::Built;

/// A row of the runnable table: the form stands in the definition itself,
/// so the macro's fragment is an unused `tt`.
const fn row(
    place: &'static str,
    def: &'static str,
    make: &'static str,
    wiped: &'static [&'static str],
    over_not_wipelet: Option<(&'static str, bool)>,
) -> Row {
    Row {
        place,
        kind: "tt",
        def,
        arg: "_",
        make,
        wiped,
        over_not_wipelet,
    }
}

const ROWS: &[Row] = &[
    row(
        "a skipped unsafe field",
        "struct NAME { #[wipelet(skip)] unsafe len: Probe, a: Probe }",
        "unsafe { NAME { len: p(\"len\"), a: p(\"a\") } }",
        &["a"],
        None,
    ),
    row(
        "a skipped unsafe field of a variant",
        "enum NAME { V { a: Probe, #[wipelet(skip)] unsafe b: Probe }, W }",
        "unsafe { NAME::V { a: p(\"a\"), b: p(\"b\") } }",
        &["a"],
        None,
    ),
    row(
        "`builtin # offset_of` in an array length",
        "struct NAME { a: [Probe; builtin # offset_of(Pair, b)] }",
        "NAME { a: [p(\"a\")] }",
        &["a"],
        None,
    ),
    row(
        "`builtin # type_ascribe` in an array length",
        "struct NAME { a: [Probe; builtin # type_ascribe(1, usize)] }",
        "NAME { a: [p(\"a\")] }",
        &["a"],
        None,
    ),
    row(
        "a negative bound in a where clause",
        "struct NAME<{T}> where T: !Neg { a: T }",
        "NAME { a: p(\"a\") }",
        &["a"],
        Some(("NAME<NotWipelet>", false)),
    ),
    row(
        "a negative bound on a parameter",
        "struct NAME<T: ?Sized + !Neg> { a: Probe, m: PhantomData<T> }",
        "NAME::<Probe> { a: p(\"a\"), m: PhantomData }",
        &["a"],
        Some(("NAME<NotWipelet>", true)),
    ),
    row(
        "a negative bound in a bound string",
        "#[wipelet(bound = \"T: Wipelet + !Neg\")] struct NAME<{T}> { a: T }",
        "NAME { a: p(\"a\") }",
        &["a"],
        Some(("NAME<NotWipelet>", false)),
    ),
    row(
        "`do yeet` in an array length",
        "struct NAME { a: [Probe; { let _f = || -> Option<u8> { do yeet }; 1 }] }",
        "NAME { a: [p(\"a\")] }",
        &["a"],
        None,
    ),
    row(
        "a never pattern in an array length",
        "struct NAME { a: [Probe; { let _f = |y: core::convert::Infallible| -> usize \
         { match y { ! } }; 1 }] }",
        "NAME { a: [p(\"a\")] }",
        &["a"],
        None,
    ),
    row(
        "an unsafe binder type in a field type and an array length",
        "struct NAME { a: [Probe; { let _x: Option<unsafe<'x> &'x u8> = None; 1 }], \
         #[wipelet(skip)] b: Option<unsafe<'x> &'x u8> }",
        "NAME { a: [p(\"a\")], b: None }",
        &["a"],
        None,
    ),
    row(
        "`&pin mut` and `&pin const` in an array length",
        "struct NAME { a: [Probe; { let mut y = 1u8; let _m = &pin mut y; \
         let _c = &pin const y; 1 }] }",
        "NAME { a: [p(\"a\")] }",
        &["a"],
        None,
    ),
    row(
        "`super let` in an array length",
        "struct NAME { a: [Probe; { super let x = 1; x }] }",
        "NAME { a: [p(\"a\")] }",
        &["a"],
        None,
    ),
    row(
        "a `use` closure and a postfix `.use` in an array length",
        "struct NAME { a: [Probe; { let _f = use || 1; let y = 1u8; let _z = y.use; 1 }] }",
        "NAME { a: [p(\"a\")] }",
        &["a"],
        None,
    ),
];

/// A definition that nightly refuses after expansion even with its gate on.
struct Refused {
    place: &'static str,
    def: &'static str,
    derives: &'static [&'static str],
    /// What every error headline must contain one of.
    errors: &'static [&'static str],
    /// What the errors must show.
    shows: &'static str,
}

const CONST_NOT_HERE: &str = "`[const]` is not allowed here";

const REFUSED: &[Refused] = &[
    Refused {
        place: "a `[const]` bound on a parameter",
        def: "struct NAME<T: [const] Tr> { a: Probe, m: PhantomData<T> }",
        derives: &BOTH,
        errors: &[CONST_NOT_HERE],
        shows: CONST_NOT_HERE,
    },
    Refused {
        place: "a `[const]` bound in a where clause",
        def: "struct NAME<T> where T: [const] Tr { a: Probe, m: PhantomData<T> }",
        derives: &BOTH,
        errors: &[CONST_NOT_HERE],
        shows: CONST_NOT_HERE,
    },
    Refused {
        place: "`dyn [const] Tr`",
        def: "struct NAME { a: Probe, #[wipelet(skip)] b: Box<dyn [const] Tr> }",
        derives: &BOTH,
        errors: &[CONST_NOT_HERE],
        shows: CONST_NOT_HERE,
    },
    Refused {
        place: "`impl [const] Tr`",
        def: "struct NAME { a: Probe, #[wipelet(skip)] b: Box<impl [const] Tr> }",
        derives: &BOTH,
        errors: &[CONST_NOT_HERE, "`impl Trait` is not allowed"],
        shows: CONST_NOT_HERE,
    },
    Refused {
        place: "`[const] async Fn()`",
        def: "struct NAME<F: [const] async Fn()> { a: Probe, m: PhantomData<F> }",
        derives: &BOTH,
        errors: &[
            CONST_NOT_HERE,
            "`[const]` can only be applied to `const` traits",
        ],
        shows: CONST_NOT_HERE,
    },
    Refused {
        place: "a `[const]` bound in a bound string",
        def: "#[wipelet(bound = \"T: [const] Tr\")] struct NAME<T> { a: Probe, m: PhantomData<T> }",
        derives: &["Wipelet"],
        errors: &[CONST_NOT_HERE],
        shows: CONST_NOT_HERE,
    },
    // The field's invariant is its owner's to keep: the derive writes no
    // `unsafe` for it, and the compiler points at the field.
    Refused {
        place: "an unsafe field that is not skipped",
        def: "struct NAME { unsafe a: Probe, b: Probe }",
        derives: &BOTH,
        errors: &["use of unsafe field is unsafe"],
        shows: "unsafe a: Probe",
    },
    Refused {
        place: "a union with an unsafe field",
        def: "union NAME { unsafe a: u8 }",
        derives: &BOTH,
        errors: &["proc-macro derive panicked"],
        shows: "untagged union",
    },
];

const BOTH: [&str; 2] = ["Wipelet", "WipeletOnDrop"];

const FEATURES: &str = "#![feature(unsafe_fields, builtin_syntax, core_intrinsics, \
    type_ascription, const_trait_impl, negative_bounds, negative_impls, yeet_expr, \
    never_patterns, unsafe_binders, pin_ergonomics, super_let, ergonomic_clones, \
    async_trait_bounds)]\n";

const PRELUDE: &str = concat!(
    r#"#![allow(dead_code, unused, incomplete_features, internal_features)]

use std::marker::PhantomData;

use wipelet::Wipelet;
"#,
    include_str!("common/probe.rs"),
    include_str!("common/is_wipelet.rs"),
    r#"
#[repr(C)]
pub struct Pair {
    a: u8,
    b: u8,
}

pub const trait Tr {}

pub trait Neg {}
impl !Neg for Probe {}
impl !Neg for NotWipelet {}
"#
);

/// The runnable rows as one program that prints `nightly syntax: ok`, or a
/// line for each failure.
fn rows_main(rows: &[Row]) -> String {
    let record = Record {
        reset: "let (log, p) = probes(); let _ = &p;",
        read: "log.borrow().clone()",
    };
    let (defs, checks) = rows_program(rows, &record);
    format!(
        "{}{}\n{}\nfn main() {{\n    let mut failed: Vec<String> = Vec::new();\n{}\
         \n    for f in &failed {{ println!(\"FAILED {{}}\", f); }}\n\
         \n    if failed.is_empty() {{ println!(\"nightly syntax: ok\"); }}\n}}\n",
        FEATURES, PRELUDE, defs, checks
    )
}

/// One refused row with one derive, as a program of its own.
fn refused_main(features: &str, refused: &Refused, derive: &str) -> String {
    format!(
        "{}{}\n#[derive(wipelet_derive::{})]\n{}\nfn main() {{}}\n",
        features,
        PRELUDE,
        derive,
        refused.def.replace("NAME", "Row")
    )
}

/// The error headlines of a compiler's output, less the final count.
fn error_headlines(stderr: &str) -> Vec<&str> {
    stderr
        .lines()
        .filter(|l| l.starts_with("error") && !l.starts_with("error: aborting due to"))
        .filter(|l| !l.starts_with("error: could not compile"))
        .collect()
}

/// What is wrong with a failed build whose errors must each contain one of
/// `allowed` and which must show `shows`; nothing when all is well.
fn unexpected_errors(out: &Output, allowed: &[&str], shows: &str) -> Option<String> {
    let stderr = String::from_utf8_lossy(&out.stderr);
    let stray: Vec<&str> = error_headlines(&stderr)
        .into_iter()
        .filter(|l| !allowed.iter().any(|a| l.contains(a)))
        .collect();
    if out.status.success() {
        Some("it compiled".to_string())
    } else if !stray.is_empty() || !stderr.contains(shows) {
        Some(format!("errors besides {:?}:\n{}", allowed, stderr))
    } else {
        None
    }
}

#[test]
fn nightly_syntax_compiles_and_wipes_on_nightly() {
    let crate_dir = match common::nightly_crate("nightly-syntax", "nightly syntax on nightly") {
        Some(dir) => dir,
        None => return,
    };
    let bin_dir = crate_dir.join("src").join("bin");
    let _ = fs::remove_dir_all(&bin_dir);
    fs::create_dir_all(&bin_dir).expect("scratch crate");
    fs::write(crate_dir.join("src").join("main.rs"), rows_main(ROWS)).expect("scratch main");
    let mut bins = Vec::new();
    for (i, refused) in REFUSED.iter().enumerate() {
        for derive in refused.derives {
            let name = format!("refused{}{}", i, derive);
            let source = refused_main(FEATURES, refused, derive);
            fs::write(bin_dir.join(format!("{}.rs", name)), source).expect("scratch bin");
            bins.push((name, refused, *derive));
        }
    }

    common::nightly_run(
        &crate_dir,
        &["--bin", "nightly-syntax"],
        "nightly syntax: ok\n",
    );

    let mut failed = Vec::new();
    for (name, refused, derive) in &bins {
        let out = common::nightly_cargo(&crate_dir)
            .args(["build", "--quiet", "--bin", name])
            .output()
            .expect("run cargo +nightly");
        if let Some(what) = unexpected_errors(&out, refused.errors, refused.shows) {
            failed.push(format!(
                "{} `{}` on nightly: {}",
                derive, refused.place, what
            ));
        }
    }
    assert!(failed.is_empty(), "\n{}", failed.join("\n"));
}

#[cfg(unix)]
#[test]
fn without_nightly_skipped_or_required() {
    common::assert_skipped_without_nightly("nightly_syntax_compiles_and_wipes_on_nightly");
}

#[test]
fn stable_hands_nightly_syntax_to_the_derive() {
    let built = Built::find();
    let minor = built.rustc_minor();
    if minor < 95 {
        common::note_skipped(&format!(
            "nightly syntax on rustc 1.{}: it parses these forms from 1.95 on",
            minor
        ));
        return;
    }
    let dir = env::temp_dir().join(format!("wipelet-nightly-syntax-{}", std::process::id()));
    fs::create_dir_all(&dir).expect("temporary directory");
    let mut cases: Vec<(String, String, &[&str])> = Vec::new();
    // A bound string reaches the compiler only in the derive's output, and
    // so does the gate's refusal of what it holds.
    let gated_in_bound_strings: &[&str] = &["negative bounds are not supported"];
    for r in ROWS {
        let (defs, _) = rows_program(
            std::slice::from_ref(r),
            &Record {
                reset: "",
                read: "",
            },
        );
        let source = format!("{}{}", PRELUDE, defs);
        cases.push((format!("`{}`", r.place), source, gated_in_bound_strings));
    }
    for refused in REFUSED {
        for derive in refused.derives {
            cases.push((
                format!("{} `{}`", derive, refused.place),
                refused_main("", refused, derive),
                refused.errors,
            ));
        }
    }
    let compile = |name: &str, source: &str| {
        let path = dir.join(format!("{}.rs", name));
        fs::write(&path, source).expect("write the case");
        let out = built
            .rustc_with_crates()
            .args(["--edition=2021", "--crate-type=lib", "--emit=metadata"])
            .arg("-o")
            .arg(dir.join(format!("{}.rmeta", name)))
            .arg(&path)
            .output()
            .unwrap_or_else(|e| panic!("cannot run `{}`: {}", built.rustc, e));
        String::from_utf8_lossy(&out.stderr).into_owned()
    };
    // The compiler's errors for the definitions without the derives are
    // what the gates and the compiler's own rules say; the derives may add
    // none of another kind.
    let mut failed = Vec::new();
    for (i, (label, source, allowed)) in cases.iter().enumerate() {
        let bare = BOTH.iter().fold(source.clone(), |s, d| {
            s.replace(&format!("#[derive(wipelet_derive::{})]", d), "")
        });
        let with_derive = compile(&format!("case{}", i), source);
        let without = compile(&format!("bare{}", i), &bare);
        let known = error_headlines(&without);
        let added: Vec<&str> = error_headlines(&with_derive)
            .into_iter()
            .filter(|l| !known.contains(l) && !allowed.iter().any(|a| l.contains(a)))
            .collect();
        if !added.is_empty() {
            failed.push(format!(
                "{} on rustc 1.{}: the derive adds {:?}:\n{}",
                label, minor, added, with_derive
            ));
        }
    }
    let _ = fs::remove_dir_all(&dir);
    assert!(failed.is_empty(), "\n{}", failed.join("\n\n"));
}
