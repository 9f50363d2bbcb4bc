//! `#[derive(Wipelet)]` through the compiler: `.wipelet()` wipes every field
//! that is not skipped, with bounds inferred from the field types or given
//! with `bound`, and the `drop` option wipes on drop as well.

// Skipped fields exist to be left alone: nothing reads them.
#![allow(dead_code)]

use std::marker::PhantomData;

use wipelet::Wipelet;
use wipelet_derive::Wipelet;

include!("common/probe.rs");

/// Has no `Wipelet`: only fields that are never wiped may hold it.
struct NotWipelet;

#[derive(Wipelet)]
struct Credentials {
    #[wipelet(skip)]
    user_id: u64,
    password: String,
    key: [u8; 4],
}

#[test]
fn wipes_every_field_not_skipped() {
    let mut c = Credentials {
        user_id: 7,
        password: String::from("hunter2"),
        key: [1, 2, 3, 4],
    };
    c.wipelet();
    assert_eq!((c.user_id, c.password.as_str(), c.key), (7, "", [0; 4]));
}

// `T: Wipelet` and `U: Wipelet` are inferred from the fields `T` and `&mut U`.
#[derive(Wipelet)]
struct Inferred<'a, T, U> {
    first: T,
    second: &'a mut U,
}

// `T` appears only inside `PhantomData<T>` or in a skipped field: no bound,
// so any `T` will do.
#[derive(Wipelet)]
struct Marked<T> {
    probe: Probe,
    marker: PhantomData<T>,
    #[wipelet(skip)]
    kept: Option<T>,
}

// No inferred bound: `T` is only inside `Vec<T>`, and the item's own where
// clause is what lets `Vec<T>` be wiped.
#[derive(Wipelet)]
struct InVec<T>
where
    T: Wipelet,
{
    items: Vec<T>,
}

// The explicit bound takes the place of inference.
#[derive(Wipelet)]
#[wipelet(bound = "T: Wipelet")]
struct Explicit<T> {
    items: Vec<T>,
}

/// Names a `Wipelet` type for any type, `NotWipelet` included.
trait HoldsSecret {
    type Secret: Wipelet;
}

impl HoldsSecret for NotWipelet {
    type Secret = Probe;
}

// `bound = ""` turns inference off: the field's type uses `T` directly, which
// would infer `T: Wipelet`, so only without it is `NoBounds<NotWipelet>`
// wiped.
#[derive(Wipelet)]
#[wipelet(bound = "")]
struct NoBounds<T: HoldsSecret>(<T as HoldsSecret>::Secret);

// A raw identifier names what the plain one names: `r#T: Wipelet` is
// inferred from the field `T`.
#[derive(Wipelet)]
struct RawParam<r#T> {
    a: T,
}

#[derive(Wipelet)]
enum Either<T, U> {
    Left(T),
    Right {
        value: U,
        #[wipelet(skip)]
        note: &'static str,
    },
    #[wipelet(skip)]
    Neither(Probe),
}

#[test]
fn generic_items_get_the_bounds_they_need() {
    let (log, p) = probes();
    let mut second = p("second");
    Inferred {
        first: p("first"),
        second: &mut second,
    }
    .wipelet();

    Marked::<NotWipelet> {
        probe: p("marked"),
        marker: PhantomData,
        kept: Some(NotWipelet),
    }
    .wipelet();

    let mut in_vec = InVec {
        items: vec![p("v0"), p("v1")],
    };
    in_vec.wipelet();
    assert!(in_vec.items.is_empty());

    let mut explicit = Explicit {
        items: vec![p("e0")],
    };
    explicit.wipelet();
    NoBounds::<NotWipelet>(p("unbounded")).wipelet();
    RawParam { a: p("raw") }.wipelet();

    Either::<Probe, Probe>::Left(p("left")).wipelet();
    Either::<Probe, Probe>::Right {
        value: p("right"),
        note: "kept",
    }
    .wipelet();
    Either::<Probe, Probe>::Neither(p("neither")).wipelet();

    assert_eq!(
        *log.borrow(),
        [
            "first",
            "second",
            "marked",
            "v0",
            "v1",
            "e0",
            "unbounded",
            "raw",
            "left",
            "right"
        ]
    );
}

// The deprecated `drop` option: dropping the value wipes it. Its `Drop`
// implementation has the same where clause as the `Wipelet` one, which the
// compiler accepts only when the item itself requires it.
#[derive(Wipelet)]
#[wipelet(drop)]
struct WipedOnDrop<T: Wipelet> {
    a: T,
    #[wipelet(skip)]
    b: Probe,
}

#[test]
fn the_drop_option_wipes_on_drop() {
    let (log, p) = probes();
    let mut value = WipedOnDrop {
        a: p("a"),
        b: p("b"),
    };
    value.wipelet();
    drop(value);
    // Once by hand, once by the drop.
    assert_eq!(*log.borrow(), ["a", "a"]);
}

/// Items written by a macro reach the derive inside invisible groups.
macro_rules! secret_pair {
    ($name:ident, $ty:ty) => {
        #[derive(Wipelet)]
        struct $name<T>($ty, T);
    };
}
secret_pair!(Pair, [u8; 2]);

#[test]
fn macro_generated_items() {
    let (log, p) = probes();
    let mut pair = Pair([5, 6], p("t"));
    pair.wipelet();
    assert_eq!((pair.0, log.borrow().as_slice()), ([0, 0], &["t"][..]));
}
