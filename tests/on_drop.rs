//! `#[derive(WipeletOnDrop)]` through the compiler: dropping a value wipes
//! every field that is not skipped, exactly once, and nothing else.

// Skipped fields exist to be left alone: nothing reads them.
#![allow(dead_code)]
#![deny(unsafe_op_in_unsafe_fn)]

use std::alloc::{GlobalAlloc, Layout, System};
use std::cell::Cell;
use std::marker::PhantomData;
use std::mem::{self, ManuallyDrop};
use std::ptr;

use wipelet::{Wipelet, WipeletOnDrop};
use wipelet_derive::WipeletOnDrop;

include!("common/probe.rs");

/// Builds a value from named probes, drops it and returns the wipes in the
/// order they happened.
fn wipes<T>(build: impl FnOnce(&dyn Fn(&'static str) -> Probe) -> T) -> Vec<&'static str> {
    let (log, probe) = probes();
    drop(build(&probe));
    let seen = log.borrow().clone();
    seen
}

fn is_wipelet_on_drop<T: WipeletOnDrop>() -> bool {
    mem::needs_drop::<T>()
}

#[derive(WipeletOnDrop)]
struct Named {
    a: Probe,
    #[wipelet(skip)]
    b: Probe,
    c: Probe,
}

#[derive(WipeletOnDrop)]
struct Tuple(Probe, #[wipelet(skip)] Probe, Probe);

#[derive(WipeletOnDrop)]
struct Unit;

#[derive(WipeletOnDrop)]
struct EmptyBraces {}

#[derive(WipeletOnDrop)]
struct EmptyParens();

#[derive(WipeletOnDrop)]
struct Raw {
    r#type: Probe,
    #[wipelet(skip)]
    r#fn: Probe,
    r#match: Probe,
}

#[derive(WipeletOnDrop)]
#[rustfmt::skip]
struct Wide(Probe, Probe, Probe, Probe, Probe, Probe, Probe, Probe, Probe, Probe, Probe, #[wipelet(skip)] Probe, Probe);

#[test]
fn structs_of_every_shape() {
    assert_eq!(
        wipes(|p| Named {
            a: p("a"),
            b: p("b"),
            c: p("c")
        }),
        ["a", "c"]
    );
    assert_eq!(wipes(|p| Tuple(p("0"), p("1"), p("2"))), ["0", "2"]);
    assert_eq!(
        wipes(|p| Raw {
            r#type: p("type"),
            r#fn: p("fn"),
            r#match: p("match")
        }),
        ["type", "match"]
    );
    let wide = wipes(|p| {
        Wide(
            p("0"),
            p("1"),
            p("2"),
            p("3"),
            p("4"),
            p("5"),
            p("6"),
            p("7"),
            p("8"),
            p("9"),
            p("10"),
            p("11"),
            p("12"),
        )
    });
    assert_eq!(
        wide,
        ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12"]
    );

    // Nothing to wipe, but both implementations are there.
    assert!(is_wipelet_on_drop::<Unit>());
    assert!(is_wipelet_on_drop::<EmptyBraces>());
    assert!(is_wipelet_on_drop::<EmptyParens>());
    drop((Unit, EmptyBraces {}, EmptyParens()));
}

#[derive(WipeletOnDrop)]
enum Shapes {
    Unit,
    Tuple(Probe, #[wipelet(skip)] Probe),
    Named {
        #[wipelet(skip)]
        x: Probe,
        y: Probe,
    },
    #[wipelet(skip)]
    Skipped(Probe, Probe),
    EmptyBraces {},
    EmptyParens(),
}

#[derive(WipeletOnDrop)]
enum AllSkipped {
    #[wipelet(skip)]
    A(Probe),
    #[wipelet(skip)]
    B { b: Probe },
}

#[derive(WipeletOnDrop)]
enum NoVariants {}

#[test]
fn enums_wipe_the_fields_of_the_variant_they_hold() {
    type Build = fn(&dyn Fn(&'static str) -> Probe) -> Shapes;
    let cases: [(Build, &[&str]); 6] = [
        (|_| Shapes::Unit, &[]),
        (|p| Shapes::Tuple(p("t0"), p("t1")), &["t0"]),
        (
            |p| Shapes::Named {
                x: p("x"),
                y: p("y"),
            },
            &["y"],
        ),
        (|p| Shapes::Skipped(p("s0"), p("s1")), &[]),
        (|_| Shapes::EmptyBraces {}, &[]),
        (|_| Shapes::EmptyParens(), &[]),
    ];
    for (build, expected) in cases {
        assert_eq!(wipes(build), expected);
    }
    assert_eq!(wipes(|p| AllSkipped::A(p("a"))), [] as [&str; 0]);
    assert_eq!(wipes(|p| AllSkipped::B { b: p("b") }), [] as [&str; 0]);
    assert!(is_wipelet_on_drop::<NoVariants>());
}

#[derive(WipeletOnDrop)]
struct Generic<'a, 'b: 'a, T: Wipelet = Probe, const N: usize = 2>
where
    T: 'b,
{
    items: [T; N],
    #[wipelet(skip)]
    label: &'a str,
    marker: PhantomData<&'b T>,
}

#[derive(WipeletOnDrop)]
struct TupleWhere<T, U>(T, #[wipelet(skip)] U)
where
    T: Wipelet;

#[derive(WipeletOnDrop)]
enum GenericEnum<T: Wipelet, const N: usize> {
    Many([T; N]),
    #[wipelet(skip)]
    Kept(T),
}

#[test]
fn generics_are_kept_as_declared() {
    let label = String::from("kept");
    let generic = wipes(|p| Generic {
        items: [p("i0"), p("i1")],
        label: &label,
        marker: PhantomData,
    });
    assert_eq!(generic, ["i0", "i1"]);
    assert_eq!(
        wipes(|p| Generic::<'_, '_, Probe, 1> {
            items: [p("one")],
            label: "",
            marker: PhantomData
        }),
        ["one"]
    );
    // `U` has no bound at all: the skipped field needs none.
    assert_eq!(
        wipes(|p| TupleWhere(p("t"), (p("u"), "not wipeable"))),
        ["t"]
    );
    assert_eq!(
        wipes(|p| GenericEnum::<_, 3>::Many([p("m0"), p("m1"), p("m2")])),
        ["m0", "m1", "m2"]
    );
    assert_eq!(
        wipes(|p| GenericEnum::<_, 3>::Kept(p("k"))),
        [] as [&str; 0]
    );
}

#[derive(WipeletOnDrop)]
struct Inner {
    secret: Probe,
}

#[derive(WipeletOnDrop)]
enum InnerEnum {
    Held(Probe),
}

#[derive(WipeletOnDrop)]
struct Outer {
    inner: Inner,
    plain: Probe,
    inner_enum: InnerEnum,
}

#[test]
fn a_field_that_wipes_itself_on_drop_is_wiped_once() {
    // `Outer::drop` wipes `plain` and leaves the others to their own drop,
    // which runs afterwards in field order.
    let order = wipes(|p| Outer {
        inner: Inner {
            secret: p("secret"),
        },
        plain: p("plain"),
        inner_enum: InnerEnum::Held(p("held")),
    });
    assert_eq!(order, ["plain", "secret", "held"]);
}

#[derive(WipeletOnDrop)]
#[rustfmt::skip]
struct Forms {
    #[wipelet(skip,)] trailing_comma: Probe,
    #[wipelet(drop, skip)] after_other: Probe,
    #[wipelet[skip]] brackets: Probe,
    #[wipelet{skip}] braces: Probe,
    #[wipelet()] empty: Probe,
    #[wipelet] bare: Probe,
    #[wipelet = "skip"] name_value: Probe,
    #[wipelet(drop)] other_word: Probe,
    #[wipelet(skip = true)] skip_value: Probe,
    #[wipelet(skip(x))] skip_list: Probe,
    #[wipelet(bound = "T: Copy")] bound: Probe,
    #[doc = "skip"] #[allow(unused)] other_attrs: Probe,
}

#[derive(WipeletOnDrop)]
#[wipelet(drop)]
#[wipelet(bound = "T: NotATrait")]
#[wipelet(skip)]
struct ItemOptionsIgnored {
    a: Probe,
}

#[test]
fn only_a_skip_word_skips() {
    let wiped = wipes(|p| Forms {
        trailing_comma: p("trailing_comma"),
        after_other: p("after_other"),
        brackets: p("brackets"),
        braces: p("braces"),
        empty: p("empty"),
        bare: p("bare"),
        name_value: p("name_value"),
        other_word: p("other_word"),
        skip_value: p("skip_value"),
        skip_list: p("skip_list"),
        bound: p("bound"),
        other_attrs: p("other_attrs"),
    });
    let expected = [
        "empty",
        "bare",
        "name_value",
        "other_word",
        "skip_value",
        "skip_list",
        "bound",
        "other_attrs",
    ];
    assert_eq!(wiped, expected);
    assert_eq!(wipes(|p| ItemOptionsIgnored { a: p("a") }), ["a"]);
}

// `expr` on purpose: the length reaches the derive in an invisible group.
// (`expr_2021`, which the 2024 edition suggests, needs Rust 1.83.)
#[allow(unknown_lints, edition_2024_expr_fragment_specifier)]
macro_rules! probe_pair {
    ($vis:vis $name:ident, $ty:ty, $len:expr) => {
        #[derive(WipeletOnDrop)]
        $vis struct $name {
            first: $ty,
            #[wipelet(skip)]
            second: $ty,
            array: [$ty; $len],
        }
    };
}

probe_pair!(pub(crate) FromMacro, Probe, 1 + 1);

#[test]
fn input_from_a_macro_with_invisible_groups() {
    let wiped = wipes(|p| FromMacro {
        first: p("first"),
        second: p("second"),
        array: [p("a0"), p("a1")],
    });
    assert_eq!(wiped, ["first", "a0", "a1"]);
}

#[derive(WipeletOnDrop)]
struct Plain {
    byte: u8,
    word: u64,
    signed: i128,
    float: f64,
    flag: bool,
    letter: char,
    bytes: [u8; 16],
    nested: [[u16; 2]; 3],
    maybe: Option<u32>,
    text: String,
    list: Vec<u8>,
    boxed: Box<u64>,
    #[wipelet(skip)]
    id: u64,
    #[wipelet(skip)]
    kept_bytes: [u8; 4],
}

/// The system allocator, which on the threads that ask for it records, for
/// each block it frees, whether the block held only zeros by then.
struct Watching;

#[global_allocator]
static ALLOCATOR: Watching = Watching;

thread_local! {
    static WATCHING: Cell<bool> = const { Cell::new(false) };
    static FREED_ZEROED: Cell<(usize, usize)> = const { Cell::new((0, 0)) };
}

unsafe impl GlobalAlloc for Watching {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        // SAFETY: the caller's promise about `layout` is passed on.
        unsafe { System.alloc(layout) }
    }

    unsafe fn dealloc(&self, block: *mut u8, layout: Layout) {
        if WATCHING.with(Cell::get) {
            // SAFETY: the block is still allocated and `layout.size()` long.
            let bytes = unsafe { std::slice::from_raw_parts(block, layout.size()) };
            let zeroed = bytes.iter().all(|&b| b == 0) as usize;
            FREED_ZEROED.with(|c| {
                let (freed, zero) = c.get();
                c.set((freed + 1, zero + zeroed));
            });
        }
        // SAFETY: the caller's promise about `block` and `layout` is passed on.
        unsafe { System.dealloc(block, layout) }
    }
}

/// Runs `f`, returning how many heap blocks it freed and how many of those
/// held only zeros when they were freed.
fn freed_blocks(f: impl FnOnce()) -> (usize, usize) {
    FREED_ZEROED.with(|c| c.set((0, 0)));
    WATCHING.with(|w| w.set(true));
    f();
    WATCHING.with(|w| w.set(false));
    FREED_ZEROED.with(Cell::get)
}

#[test]
fn plain_fields_read_as_zero_after_drop() {
    let mut value = ManuallyDrop::new(Plain {
        byte: 0xAB,
        word: u64::MAX,
        signed: -7,
        float: 2.5,
        flag: true,
        letter: 'k',
        bytes: [0x5A; 16],
        nested: [[9; 2]; 3],
        maybe: Some(41),
        text: String::from("secret"),
        list: vec![1, 2, 3],
        boxed: Box::new(77),
        id: 1234,
        kept_bytes: *b"kept",
    });
    // SAFETY: the value is dropped once; afterwards only its plain (`Copy`)
    // fields are read, through a raw pointer, from bytes that stay in place.
    // The string's, the vector's and the box's blocks are freed by the drop,
    // and must have been wiped before.
    let heap = freed_blocks(|| unsafe { ptr::drop_in_place(&mut *value) });
    assert_eq!(heap, (3, 3), "(blocks freed, blocks that held only zeros)");
    let v = ptr::addr_of!(value) as *const Plain;
    // SAFETY: as above.
    let (scalars, float, arrays, kept) = unsafe {
        (
            (
                (*v).byte,
                (*v).word,
                (*v).signed,
                (*v).flag,
                (*v).letter,
                (*v).maybe,
            ),
            (*v).float,
            ((*v).bytes, (*v).nested),
            ((*v).id, (*v).kept_bytes),
        )
    };
    assert_eq!(scalars, (0, 0, 0, false, '\0', None));
    assert_eq!(float.to_bits(), 0);
    assert_eq!(arrays, ([0; 16], [[0; 2]; 3]));
    assert_eq!(kept, (1234, *b"kept"));
}
