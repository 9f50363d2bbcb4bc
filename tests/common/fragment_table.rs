//! The programs of the fragment tables: each row a macro that writes one
//! definition with its fragment in one place, written out for both derives,
//! and the checks that running the program makes of each.

use std::fmt::Write as _;

pub struct Row {
    /// Where the fragment stands.
    pub place: &'static str,
    /// The fragment's kind, as after `$x:`.
    pub kind: &'static str,
    /// The definition, with `$x` the fragment, `NAME` the item's name and
    /// `{T}` a type parameter that the on-drop derive needs bounded.
    pub def: &'static str,
    /// What the macro is called with.
    pub arg: &'static str,
    /// A value of the item.
    pub make: &'static str,
    /// The fields the wipe reaches, in order.
    pub wiped: &'static [&'static str],
    /// For the `Wipelet` derive: the item over `NotWipelet`, and whether it
    /// is `Wipelet` (false when a `NotWipelet: Wipelet` bound was inferred).
    pub over_not_wipelet: Option<(&'static str, bool)>,
}

const DERIVES: [&str; 2] = ["Wipelet", "WipeletOnDrop"];

/// How a program records the fields a wipe reached: the statements that
/// start a check afresh, and the expression that reads the record as a
/// `Vec<&str>`.
pub struct Record {
    pub reset: &'static str,
    pub read: &'static str,
}

/// The rows' macros and calls for each derive, and the body of a check
/// that pushes each failure onto `failed`.
pub fn rows_program(rows: &[Row], record: &Record) -> (String, String) {
    let mut defs = String::new();
    let mut checks = String::new();
    for (d, derive) in DERIVES.iter().enumerate() {
        for (i, row) in rows.iter().enumerate() {
            let name = format!("Row{}{}", i, ["W", "D"][d]);
            let param = if d == 0 { "T" } else { "T: ::wipelet::Wipelet" };
            let sub = |s: &str| s.replace("NAME", &name).replace("{T}", param);
            let label = format!("{} `{}` in {}", derive, row.kind, row.place);
            writeln!(
                defs,
                "macro_rules! m_{name} {{ ($x:{kind},) => {{ \
                 #[derive(wipelet_derive::{derive})] #[allow(dead_code)] {def} }}; }}\n\
                 m_{name}!({arg},);",
                name = name,
                kind = row.kind,
                derive = derive,
                def = sub(row.def),
                arg = sub(row.arg),
            )
            .unwrap();
            let act = if d == 0 {
                "value.wipelet(); std::mem::forget(value);"
            } else {
                "drop(value);"
            };
            writeln!(
                checks,
                "    {{ {reset} \
                 #[allow(unused_mut)] let mut value = {make}; {act} \
                 let wiped: Vec<&str> = {read}; let want: &[&str] = &{wiped:?}; \
                 if wiped != want {{ failed.push(format!(\"{{}}: wiped {{:?}}, want {{:?}}\", {label:?}, wiped, want)); }} }}",
                reset = record.reset,
                read = record.read,
                make = sub(row.make),
                act = act,
                wiped = row.wiped,
                label = label,
            )
            .unwrap();
            if let (0, Some((ty, holds))) = (d, row.over_not_wipelet) {
                writeln!(
                    checks,
                    "    if is_wipelet!({ty}) != {holds} {{ failed.push(format!(\"{{}}: {{}} is Wipelet: want {holds}\", {label:?}, {ty:?})); }}",
                    ty = sub(ty),
                    holds = holds,
                    label = label,
                )
                .unwrap();
            }
        }
    }
    (defs, checks)
}
