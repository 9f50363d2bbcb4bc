//! Identifiers from each range that Unicode added to XID_Start and
//! XID_Continue after 15.0, and identifiers that the compiler takes in NFC,
//! through the compiler: each is a type parameter, a field, a variant and a
//! lifetime in the source of a definition with each derive, and the
//! parameter again in a `bound` string, which the core lexes itself. One
//! program with every row is compiled and run, and checks what each wipe
//! reached and which bounds hold.
//!
//! Rows whose identifiers an older compiler's lexer refuses are left out on
//! it, and the test says how many.

mod common;

use std::fmt::Write as _;

use common::Built;

struct Row {
    /// Where the identifier comes from.
    what: &'static str,
    /// The type parameter as declared.
    ident: &'static str,
    /// The parameter, field and variant at every other place: the same name,
    /// perhaps spelled in another normalisation form. (The lifetime keeps
    /// `ident`: Rust 1.63 does not normalise lifetimes.)
    uses: &'static str,
    /// The parameter as the `bound` string spells it (`\u{..}` is an escape
    /// of the string literal).
    in_bound: &'static str,
    /// The oldest compiler minor version known to take the identifiers:
    /// Unicode 17.0 is the newest probed, on 1.95.
    min_rustc: u32,
}

const ROWS: &[Row] = &[
    Row {
        what: "U+200D ZERO WIDTH JOINER inside (XID_Continue since 15.1)",
        ident: "T\u{200D}X",
        uses: "T\u{200D}X",
        in_bound: "T\\u{200D}X",
        min_rustc: 95,
    },
    Row {
        what: "U+200C ZERO WIDTH NON-JOINER inside (15.1)",
        ident: "x\u{200C}y",
        uses: "x\u{200C}y",
        in_bound: "x\u{200C}y",
        min_rustc: 95,
    },
    Row {
        what: "U+30FB KATAKANA MIDDLE DOT inside (15.1)",
        ident: "a\u{30FB}b",
        uses: "a\u{30FB}b",
        in_bound: "a\u{30FB}b",
        min_rustc: 95,
    },
    Row {
        what: "CJK Unified Ideographs Extension I (15.1)",
        ident: "\u{2EBF0}",
        uses: "\u{2EBF0}",
        in_bound: "\\u{2EBF0}",
        min_rustc: 95,
    },
    Row {
        what: "Todhri (16.0)",
        ident: "\u{105C0}\u{105C1}",
        uses: "\u{105C0}\u{105C1}",
        in_bound: "\u{105C0}\u{105C1}",
        min_rustc: 95,
    },
    Row {
        what: "a Garay letter and mark (16.0)",
        ident: "\u{10D4A}\u{10D69}",
        uses: "\u{10D4A}\u{10D69}",
        in_bound: "\\u{10D4A}\\u{10D69}",
        min_rustc: 95,
    },
    Row {
        what: "Gurung Khema, and a Latin letter (16.0)",
        ident: "\u{16100}\u{A7CB}",
        uses: "\u{16100}\u{A7CB}",
        in_bound: "\u{16100}\u{A7CB}",
        min_rustc: 95,
    },
    Row {
        what: "U+0897 ARABIC PEPET inside (16.0)",
        ident: "a\u{0897}",
        uses: "a\u{0897}",
        in_bound: "a\u{0897}",
        min_rustc: 95,
    },
    Row {
        what: "Sidetic (17.0)",
        ident: "\u{10940}",
        uses: "\u{10940}",
        in_bound: "\\u{10940}",
        min_rustc: 95,
    },
    Row {
        what: "CJK Unified Ideographs Extension J (17.0)",
        ident: "\u{323B0}",
        uses: "\u{323B0}",
        in_bound: "\u{323B0}",
        min_rustc: 95,
    },
    Row {
        what: "a Tolong Siki letter and digit (17.0)",
        ident: "\u{11DB0}\u{11DE0}",
        uses: "\u{11DB0}\u{11DE0}",
        in_bound: "\u{11DB0}\u{11DE0}",
        min_rustc: 95,
    },
    Row {
        what: "U+1AE0, a combining mark inside (17.0)",
        ident: "a\u{1AE0}",
        uses: "a\u{1AE0}",
        in_bound: "a\\u{1AE0}",
        min_rustc: 95,
    },
    Row {
        what: "NFC: a letter and U+030A declared, the composed letter used",
        ident: "A\u{30A}",
        uses: "\u{C5}",
        in_bound: "A\u{30A}",
        min_rustc: 63,
    },
    Row {
        what: "NFC: U+212B ANGSTROM SIGN, a singleton, in the bound",
        ident: "\u{C5}",
        uses: "\u{C5}",
        in_bound: "\u{212B}",
        min_rustc: 63,
    },
    Row {
        what: "NFC: a Todhri letter composed with U+0307 (16.0)",
        ident: "x\u{105D2}\u{307}",
        uses: "x\u{105C9}",
        in_bound: "x\u{105D2}\u{307}",
        min_rustc: 95,
    },
    Row {
        what: "NFC: a 17.0 mark reordered after a lower class",
        ident: "q\u{1ACF}\u{316}",
        uses: "q\u{316}\u{1ACF}",
        in_bound: "q\\u{1ACF}\\u{316}",
        min_rustc: 95,
    },
];

const PRELUDE: &str = concat!(
    r#"
#![allow(uncommon_codepoints, confusable_idents, mixed_script_confusables)]
#![allow(non_camel_case_types, non_snake_case, dead_code)]

use std::marker::PhantomData;
use wipelet::Wipelet;
use wipelet_derive::{Wipelet, WipeletOnDrop};

"#,
    include_str!("common/probe.rs"),
    include_str!("common/is_wipelet.rs")
);

/// Each row's three definitions, and the checks of them in `main`.
fn program(rows: &[(usize, &Row)]) -> String {
    let mut defs = String::new();
    let mut checks = String::new();
    for &(n, row) in rows {
        let (i, u, b) = (row.ident, row.uses, row.in_bound);
        let _ = write!(
            defs,
            "#[derive(Wipelet)]\nstruct Source{n}<{i}> {{ {u}: {u} }}\n\
             #[derive(Wipelet)]\n#[wipelet(bound = \"{b}: Wipelet\")]\n\
             struct Bound{n}<{i}> {{ {u}: Probe, #[wipelet(skip)] m: PhantomData<{u}> }}\n\
             #[derive(WipeletOnDrop)]\n\
             enum OnDrop{n}<'{i}, {i}: Wipelet> {{ {u} {{ {u}: {u}, #[wipelet(skip)] r: &'{i} u8 }} }}\n\n",
        );
        let _ = write!(
            checks,
            "    // {what}\n    {{\n\
             \x20       let (log, p) = probes();\n\
             \x20       Source{n} {{ {u}: p(\"source\") }}.wipelet();\n\
             \x20       Bound{n}::<NotWipelet> {{ {u}: p(\"bound\"), m: PhantomData }};\n\
             \x20       let mut bound = Bound{n}::<Probe> {{ {u}: p(\"bound\"), m: PhantomData }};\n\
             \x20       bound.wipelet();\n\
             \x20       let byte = 0u8;\n\
             \x20       drop(OnDrop{n}::{u} {{ {u}: p(\"on drop\"), r: &byte }});\n\
             \x20       let wiped = log.borrow().clone();\n\
             \x20       if wiped != [\"source\", \"bound\", \"on drop\"] {{\n\
             \x20           failed.push(format!(\"{n} {what}: wiped {{:?}}\", wiped));\n\
             \x20       }}\n\
             \x20       if is_wipelet!(Source{n}<NotWipelet>) {{\n\
             \x20           failed.push(\"{n} {what}: no bound inferred\".to_string());\n\
             \x20       }}\n\
             \x20       if is_wipelet!(Bound{n}<NotWipelet>) {{\n\
             \x20           failed.push(\"{n} {what}: the bound string bounds nothing\".to_string());\n\
             \x20       }}\n\
             \x20   }}\n",
            what = row.what,
        );
    }
    format!(
        "{}\n{}\nfn main() {{\n    let mut failed: Vec<String> = Vec::new();\n{}    \
         for f in &failed {{ println!(\"FAILED {{}}\", f); }}\n    \
         std::process::exit(if failed.is_empty() {{ 0 }} else {{ 1 }});\n}}\n",
        PRELUDE, defs, checks
    )
}

#[test]
fn identifiers_of_every_added_range_in_source_and_bound_strings() {
    let built = Built::find();
    let minor = built.rustc_minor();
    let rows: Vec<(usize, &Row)> = ROWS
        .iter()
        .enumerate()
        .filter(|(_, row)| minor >= row.min_rustc)
        .collect();
    let run = built.compile_and_run("unicode_idents", &program(&rows));
    if rows.len() < ROWS.len() {
        common::note_skipped(&format!(
            "unicode identifiers: {} of {} rows on rustc 1.{}: their identifiers are newer than its lexer",
            ROWS.len() - rows.len(),
            ROWS.len(),
            minor
        ));
    }
    assert!(
        run.status.success(),
        "\n{}",
        String::from_utf8_lossy(&run.stdout)
    );
}
