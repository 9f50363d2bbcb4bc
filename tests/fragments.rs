//! Every kind of `macro_rules!` fragment in every place of a definition
//! where the compiler lets it stand, through the compiler with each derive.
//!
//! A fragment reaches a derive as the compiler hands it over: most kinds in
//! an invisible group, `ident` and `tt` as they are. Each row is a macro
//! that writes one definition with its fragment in one place; one program
//! holds every row for both derives, and running it checks which fields a
//! wipe (or a drop) reached and, for the `Wipelet` derive, whether an
//! instance over a type argument that is not `Wipelet` is `Wipelet` itself,
//! which tells whether a bound was inferred.
//!
//! Left out because the compiler refuses the fragment there before or after
//! any derive runs: a visibility on an enum variant; a field default value
//! on a stable compiler (tests/field_defaults.rs runs fragments there on
//! nightly);
//! `$e:expr` as a const parameter's default or a const generic argument
//! unless it is a literal or a block (the compiler wants braces).

mod common;

use std::env;
use std::fs;
use std::process::Command;

use common::fragment_table::{rows_program, Record, Row};
use common::Built;

const ROWS: &[Row] = &[
    // ---- Names.
    Row {
        place: "item name",
        kind: "ident",
        def: "struct $x { a: Probe }",
        arg: "NAME",
        make: "NAME { a: p(\"a\") }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "field name",
        kind: "ident",
        def: "struct NAME { $x: Probe, #[wipelet(skip)] b: Probe }",
        arg: "a",
        make: "NAME { a: p(\"a\"), b: p(\"b\") }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "variant name",
        kind: "ident",
        def: "enum NAME { $x(Probe), B }",
        arg: "A",
        make: "NAME::A(p(\"a\"))",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "type parameter",
        kind: "ident",
        def: "struct NAME<$x> { a: Probe, m: PhantomData<$x> }",
        arg: "T",
        make: "NAME::<NotWipelet> { a: p(\"a\"), m: PhantomData }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", true)),
    },
    Row {
        place: "type parameter used as a field type",
        kind: "ident",
        def: "struct NAME<{T}> { a: $x }",
        arg: "T",
        make: "NAME { a: p(\"a\") }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", false)),
    },
    // ---- Lifetimes.
    Row {
        place: "lifetime parameter, its bound, a reference",
        kind: "lifetime",
        def: "struct NAME<$x, 'b: $x> { a: Probe, #[wipelet(skip)] r: &$x mut Probe, \
              m: PhantomData<&'b ()> }",
        arg: "'x",
        make: "NAME { a: p(\"a\"), r: &mut p(\"r\"), m: PhantomData }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "type parameter's bound, reference to a parameter",
        kind: "lifetime",
        def: "struct NAME<$x, {T}> where T: $x { a: T, #[wipelet(skip)] r: &$x T }",
        arg: "'x",
        make: "NAME { a: p(\"a\"), r: &p(\"r\") }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<'static, NotWipelet>", false)),
    },
    Row {
        place: "where clause, generic argument, trait object, binder",
        kind: "lifetime",
        def: "struct NAME<'a> where 'a: 'a, for<$x> fn(&$x u8): Copy { a: Probe, \
              b: PhantomData<Cell<&'a ()>>, #[wipelet(skip)] c: Box<dyn Fn(&u8) + 'a>, \
              #[wipelet(skip)] d: Box<dyn for<$x> Fn(&$x u8)> }",
        arg: "'x",
        make: "NAME { a: p(\"a\"), b: PhantomData, c: Box::new(|_| ()), \
               d: Box::new(|_| ()) }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "label in an array length",
        kind: "lifetime",
        def: "struct NAME { a: [Probe; { $x: loop { break $x 1; } }] }",
        arg: "'x",
        make: "NAME { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    // ---- Literals and expressions.
    Row {
        place: "array length",
        kind: "literal",
        def: "struct NAME { a: [Probe; $x] }",
        arg: "2",
        make: "NAME { a: [p(\"a0\"), p(\"a1\")] }",
        wiped: &["a0", "a1"],
        over_not_wipelet: None,
    },
    Row {
        place: "array length",
        kind: "expr",
        def: "struct NAME<{T}> { a: [T; $x] }",
        arg: "1 + 1",
        make: "NAME { a: [p(\"a0\"), p(\"a1\")] }",
        wiped: &["a0", "a1"],
        over_not_wipelet: Some(("NAME<NotWipelet>", false)),
    },
    Row {
        place: "array length",
        kind: "block",
        def: "struct NAME { a: [Probe; $x] }",
        arg: "{ 1 }",
        make: "NAME { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "statement in an array length",
        kind: "stmt",
        def: "struct NAME { a: [Probe; { $x; 1 }] }",
        arg: "let _x = 1",
        make: "NAME { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "item in an array length",
        kind: "item",
        def: "struct NAME { a: [Probe; { $x K }] }",
        arg: "const K: usize = 1;",
        make: "NAME { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "pattern in an array length",
        kind: "pat",
        def: "struct NAME { a: [Probe; match 2 { $x => 1, _ => 0 }] }",
        arg: "1 | 2",
        make: "NAME { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "pattern in an array length",
        kind: "pat_param",
        def: "struct NAME { a: [Probe; match 2 { $x | 2 => 1, _ => 0 }] }",
        arg: "1",
        make: "NAME { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "literal pattern range in an array length",
        kind: "literal",
        def: "struct NAME { a: [Probe; match 2 { $x..=5 => 1, _ => 0 }] }",
        arg: "1",
        make: "NAME { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "discriminant",
        kind: "literal",
        def: "enum NAME { A = $x, B }",
        arg: "3",
        make: "NAME::B",
        wiped: &[],
        over_not_wipelet: None,
    },
    Row {
        place: "discriminant",
        kind: "expr",
        def: "enum NAME { A = $x, B }",
        arg: "1 << 2",
        make: "NAME::B",
        wiped: &[],
        over_not_wipelet: None,
    },
    Row {
        place: "discriminant",
        kind: "block",
        def: "enum NAME { A = $x, B }",
        arg: "{ 3 }",
        make: "NAME::B",
        wiped: &[],
        over_not_wipelet: None,
    },
    Row {
        place: "const parameter's default",
        kind: "literal",
        def: "struct NAME<const N: usize = $x> { a: [Probe; N] }",
        arg: "1",
        make: "NAME::<1> { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "const parameter's default",
        kind: "block",
        def: "struct NAME<const N: usize = $x> { a: [Probe; N] }",
        arg: "{ 1 }",
        make: "NAME::<1> { a: [p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "const generic argument",
        kind: "literal",
        def: "struct NAME { a: Probe, b: PhantomData<[u8; 2]>, c: Arr<$x> }",
        arg: "1",
        make: "NAME { a: p(\"a\"), b: PhantomData, c: Arr([p(\"c\")]) }",
        wiped: &["a", "c"],
        over_not_wipelet: None,
    },
    // ---- Types and paths.
    Row {
        place: "field type, a type parameter alone",
        kind: "ty",
        def: "struct NAME<{T}>($x, #[wipelet(skip)] Probe);",
        arg: "T",
        make: "NAME(p(\"a\"), p(\"b\"))",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", false)),
    },
    Row {
        place: "field type",
        kind: "ty",
        def: "struct NAME<T> { a: $x, m: PhantomData<T> }",
        arg: "[Probe; 2]",
        make: "NAME::<NotWipelet> { a: [p(\"a0\"), p(\"a1\")], m: PhantomData }",
        wiped: &["a0", "a1"],
        over_not_wipelet: Some(("NAME<NotWipelet>", true)),
    },
    Row {
        place: "type parameter's default",
        kind: "ty",
        def: "struct NAME<T = $x> { a: Probe, m: PhantomData<T> }",
        arg: "Probe",
        make: "NAME::<NotWipelet> { a: p(\"a\"), m: PhantomData }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", true)),
    },
    Row {
        place: "where clause's bounded type",
        kind: "ty",
        def: "struct NAME<T> where $x: Wipelet { a: Option<T> }",
        arg: "T",
        make: "NAME { a: Some(p(\"a\")) }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "generic argument",
        kind: "ty",
        def: "struct NAME<T: Wipelet> { a: Option<$x> }",
        arg: "T",
        make: "NAME { a: Some(p(\"a\")) }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "field type",
        kind: "path",
        def: "struct NAME { a: $x, b: $x }",
        arg: "crate::Probe",
        make: "NAME { a: p(\"a\"), b: p(\"b\") }",
        wiped: &["a", "b"],
        over_not_wipelet: None,
    },
    Row {
        place: "type parameter's bound",
        kind: "path",
        def: "struct NAME<T: $x> { a: T }",
        arg: "::wipelet::Wipelet",
        make: "NAME { a: p(\"a\") }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "where clause's bound",
        kind: "path",
        def: "struct NAME<T> where T: $x { a: Vec<T> }",
        arg: "::wipelet::Wipelet",
        make: "NAME { a: vec![p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "trait object's bound",
        kind: "path",
        def: "struct NAME { a: Probe, #[wipelet(skip)] b: Box<dyn $x + Send> }",
        arg: "std::fmt::Debug",
        make: "NAME { a: p(\"a\"), b: Box::new(1) }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    // ---- Visibilities.
    Row {
        place: "item and field visibility",
        kind: "vis",
        def: "$x struct NAME { $x a: Probe }",
        arg: "pub(crate)",
        make: "NAME { a: p(\"a\") }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "empty visibility on a tuple field",
        kind: "vis",
        def: "struct NAME($x Probe, $x (Probe));",
        arg: "",
        make: "NAME(p(\"a\"), p(\"b\"))",
        wiped: &["a", "b"],
        over_not_wipelet: None,
    },
    // ---- Attributes and option values.
    Row {
        place: "a field's attribute",
        kind: "meta",
        def: "struct NAME { #[$x] a: Probe, b: Probe }",
        arg: "wipelet(skip)",
        make: "NAME { a: p(\"a\"), b: p(\"b\") }",
        wiped: &["b"],
        over_not_wipelet: None,
    },
    Row {
        place: "an option of a field's attribute",
        kind: "meta",
        def: "struct NAME { #[wipelet($x)] a: Probe, b: Probe }",
        arg: "skip",
        make: "NAME { a: p(\"a\"), b: p(\"b\") }",
        wiped: &["b"],
        over_not_wipelet: None,
    },
    Row {
        place: "an option's name",
        kind: "ident",
        def: "enum NAME { #[wipelet($x)] A(Probe), B(#[wipelet($x)] Probe, Probe) }",
        arg: "skip",
        make: "NAME::B(p(\"a\"), p(\"b\"))",
        wiped: &["b"],
        over_not_wipelet: None,
    },
    Row {
        place: "an option's name",
        kind: "tt",
        def: "struct NAME { #[wipelet($x)] a: Probe, b: Probe }",
        arg: "skip",
        make: "NAME { a: p(\"a\"), b: p(\"b\") }",
        wiped: &["b"],
        over_not_wipelet: None,
    },
    // Inference bounds no parameter behind a path (`Option<T>`), so these
    // fields compile only under the bound the option gives.
    Row {
        place: "the bound option's value",
        kind: "literal",
        def: "#[wipelet(bound = $x)] struct NAME<{T}> { a: Option<T> }",
        arg: "\"T: Wipelet + Copy\"",
        make: "NAME { a: Some(5u8) }",
        wiped: &[],
        over_not_wipelet: Some(("NAME<NotWipelet>", false)),
    },
    Row {
        place: "the bound option's value",
        kind: "expr",
        def: "#[wipelet(bound = $x)] struct NAME<{T}> { a: Box<T>, m: Vec<Probe> }",
        arg: "\"Box<T>: Wipelet\"",
        make: "NAME { a: Box::new(p(\"a\")), m: vec![p(\"m\")] }",
        wiped: &["a", "m"],
        over_not_wipelet: Some(("NAME<NotWipelet>", false)),
    },
    Row {
        place: "the bound option's value",
        kind: "tt",
        def: "#[wipelet(bound = $x)] struct NAME<{T}> { a: Vec<T> }",
        arg: "\"T: Wipelet\"",
        make: "NAME { a: vec![p(\"a\")] }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", false)),
    },
    // ---- Token trees anywhere.
    Row {
        place: "array lengths",
        kind: "tt",
        def: "struct NAME { a: [Probe; $x], b: [u8; $x] }",
        arg: "1",
        make: "NAME { a: [p(\"a\")], b: [0] }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
];

/// The program: shared helpers, each row's macro and call for each derive,
/// and a `main` that checks every one and prints what went wrong.
fn program() -> String {
    let record = Record {
        reset: "let (log, p) = probes(); let _ = &p;",
        read: "log.borrow().clone()",
    };
    let (defs, checks) = rows_program(ROWS, &record);
    format!("{}\n{}\nfn main() {{\n    let mut failed: Vec<String> = Vec::new();\n{}    for f in &failed {{ println!(\"FAILED {{}}\", f); }}\n    std::process::exit(if failed.is_empty() {{ 0 }} else {{ 1 }});\n}}\n", PRELUDE, defs, checks)
}

const PRELUDE: &str = concat!(
    r#"
#![allow(unused_parens, redundant_semicolons)]

use std::cell::Cell;
use std::marker::PhantomData;
use wipelet::Wipelet;

"#,
    include_str!("common/probe.rs"),
    r#"
/// An array behind a const generic argument.
pub struct Arr<const N: usize>([Probe; N]);

impl<const N: usize> Wipelet for Arr<N> {
    fn wipelet(&mut self) {
        self.0.wipelet();
    }
}
"#,
    include_str!("common/is_wipelet.rs")
);

#[test]
fn every_fragment_kind_in_every_place() {
    let built = Built::find();
    let minor = built.rustc_minor();
    let dir = env::temp_dir().join(format!("wipelet-fragments-{}", std::process::id()));
    fs::create_dir_all(&dir).expect("temporary directory");
    let source = program();
    let path = dir.join("fragments.rs");
    fs::write(&path, &source).expect("write the program");
    let out = built
        .rustc_with_crates()
        .args([
            "--edition=2021",
            "--crate-type=bin",
            "--crate-name=fragments",
        ])
        .arg("-o")
        .arg(dir.join("fragments"))
        .arg(&path)
        .output()
        .unwrap_or_else(|e| panic!("cannot run `{}`: {}", built.rustc, e));
    assert!(
        out.status.success(),
        "the rows do not compile:\n{}\n--- program:\n{}",
        String::from_utf8_lossy(&out.stderr),
        source
    );
    let run = Command::new(dir.join("fragments"))
        .output()
        .expect("run the program");
    if env::var_os("WIPELET_KEEP_FRAGMENTS").is_none() {
        let _ = fs::remove_dir_all(&dir);
    }
    println!("{} rows for both derives on rustc 1.{}", ROWS.len(), minor);
    assert!(
        run.status.success(),
        "\n{}",
        String::from_utf8_lossy(&run.stdout)
    );
}
