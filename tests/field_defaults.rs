//! Field default values (`a: u8 = 5`) through the compiler. Every compiler
//! parses them and hands them to the derive, but only nightly with the
//! `default_field_values` feature compiles them, so this test builds and
//! runs a scratch crate with `cargo +nightly`; without nightly Rust it is
//! skipped as tests/nightly_syntax.rs says.
//!
//! Besides a few plain defaults, a table puts each kind of `macro_rules!`
//! fragment that an expression can hold into a default, as tests/fragments.rs
//! does for every other place of a definition.

mod common;

use std::fs;

use common::fragment_table::{rows_program, Record, Row};

const ROWS: &[Row] = &[
    Row {
        place: "a field default",
        kind: "expr",
        def: "struct NAME { a: Mark = $x, #[wipelet(skip)] b: Mark = Mark(\"b\") }",
        arg: "Mark(\"a\")",
        make: "NAME { .. }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "a field default",
        kind: "literal",
        def: "enum NAME { V { #[wipelet(skip)] s: &'static str = $x, a: Mark = Mark($x) } }",
        arg: "\"a\"",
        make: "NAME::V { .. }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "a field default",
        kind: "block",
        def: "struct NAME { a: Mark = $x, b: Mark = Mark(\"b\") }",
        arg: "{ Mark(\"a\") }",
        make: "NAME { .. }",
        wiped: &["a", "b"],
        over_not_wipelet: None,
    },
    Row {
        place: "a field default",
        kind: "path",
        def: "enum NAME { V { a: Mark = $x(\"a\") }, W }",
        arg: "crate::Mark",
        make: "NAME::V { .. }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "a field default",
        kind: "ident",
        def: "struct NAME { #[wipelet(skip)] b: Mark = Mark(\"b\"), a: Mark = $x }",
        arg: "MARK_A",
        make: "NAME { .. }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    Row {
        place: "a field default",
        kind: "ty",
        def: "struct NAME { n: u64 = 300u16 as $x, a: Mark = Mark(\"a\") }",
        arg: "u64",
        make: "NAME { .. }",
        wiped: &["a"],
        over_not_wipelet: None,
    },
    // A type parameter named by a default.
    Row {
        place: "a field default",
        kind: "ty",
        def: "struct NAME<{T}> { n: usize = const { let _v: [$x; 0] = []; 1 }, \
              a: Mark = Mark(\"a\"), m: PhantomData<T> = PhantomData }",
        arg: "T",
        make: "NAME::<u8> { .. }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", false)),
    },
    Row {
        place: "a field default",
        kind: "ty",
        def: "struct NAME<{T}> { n: usize = std::mem::size_of::<$x>(), \
              a: Mark = Mark(\"a\"), m: PhantomData<T> = PhantomData }",
        arg: "T",
        make: "NAME::<u8> { .. }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", true)),
    },
    Row {
        place: "a field default",
        kind: "expr",
        def: "struct NAME<{T}> { a: Mark = Mark(\"a\"), n: usize = $x, \
              m: PhantomData<T> = PhantomData }",
        arg: "Size.of::<T>()",
        make: "NAME::<u8> { .. }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", false)),
    },
    Row {
        place: "a field default",
        kind: "expr",
        def: "struct NAME<{T}> { #[wipelet(skip)] n: usize = $x, a: Mark = Mark(\"a\"), \
              m: PhantomData<T> = PhantomData }",
        arg: "Size.of::<T>()",
        make: "NAME::<u8> { .. }",
        wiped: &["a"],
        over_not_wipelet: Some(("NAME<NotWipelet>", true)),
    },
];

/// Each row's macro and call for each derive, and `fragment_rows`, which
/// checks every one and collects what went wrong.
fn fragment_rows() -> String {
    let record = Record {
        reset: "MARKS.with(|m| m.borrow_mut().clear());",
        read: "MARKS.with(|m| m.borrow().clone())",
    };
    let (defs, checks) = rows_program(ROWS, &record);
    format!(
        "{}\nfn fragment_rows(failed: &mut Vec<String>) {{\n{}}}\n",
        defs, checks
    )
}

const MAIN: &str = concat!(
    r#"#![feature(default_field_values)]
#![allow(dead_code)]

use std::cell::RefCell;
use std::marker::PhantomData;

use wipelet::Wipelet;
"#,
    include_str!("common/probe.rs"),
    include_str!("common/is_wipelet.rs"),
    r#"

// The defaults stay with the definition: the generated code names fields
// only, and `T: Wipelet` is inferred from `a` as without them.
#[derive(wipelet_derive::Wipelet)]
struct Settings<T> {
    a: T,
    rounds: u32 = 10,
    #[wipelet(skip)]
    label: &'static str = "kept",
    key: [u8; 2] = [const { 1 + 1 }; 2],
}

#[derive(wipelet_derive::WipeletOnDrop)]
enum Secret {
    Pair { a: Probe, b: u16 = 7, #[wipelet(skip)] c: Probe },
}

// A field that a default can make: it logs its name when wiped.
struct Mark(&'static str);

thread_local! {
    static MARKS: RefCell<Vec<&'static str>> = RefCell::new(Vec::new());
}

impl Wipelet for Mark {
    fn wipelet(&mut self) {
        MARKS.with(|m| m.borrow_mut().push(self.0));
    }
}

const MARK_A: Mark = Mark("a");

struct Size;

impl Size {
    const fn of<X>(&self) -> usize {
        std::mem::size_of::<X>()
    }
}

fn main() {
    let mut s = Settings { a: 5u8, .. };
    assert_eq!((s.a, s.rounds, s.label, s.key), (5, 10, "kept", [2, 2]));
    s.wipelet();
    assert_eq!((s.a, s.rounds, s.label, s.key), (0, 0, "kept", [0, 0]));

    let (log, probe) = probes();
    drop(Secret::Pair { a: probe("a"), c: probe("c"), .. });
    assert_eq!(*log.borrow(), ["a"]);

    let mut failed: Vec<String> = Vec::new();
    fragment_rows(&mut failed);
    for f in &failed {
        println!("FAILED {}", f);
    }
    if failed.is_empty() {
        println!("field defaults: ok");
    }
}
"#
);

#[test]
fn field_defaults_compile_and_wipe_on_nightly() {
    let crate_dir =
        match common::nightly_crate("nightly-field-defaults", "field defaults on nightly") {
            Some(dir) => dir,
            None => return,
        };
    let main = format!("{}\n{}", MAIN, fragment_rows());
    fs::write(crate_dir.join("src").join("main.rs"), main).expect("scratch main");
    common::nightly_run(&crate_dir, &[], "field defaults: ok\n");
}

#[cfg(unix)]
#[test]
fn without_nightly_skipped_or_required() {
    common::assert_skipped_without_nightly("field_defaults_compile_and_wipe_on_nightly");
}
