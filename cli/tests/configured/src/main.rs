//! Every field starts non-zero; after wiping, each one is printed as
//! `TYPE.FIELD wiped` or `TYPE.FIELD kept`, for the test to hold against
//! the report of the same configuration; for a generic type, which of its
//! parameters its derive bounds, as `TYPE bounds A,B`.
use std::sync::atomic::{AtomicBool, Ordering};
use wipelet::Wipelet;
use wipelet_derive::Wipelet;

#[derive(Wipelet)]
struct Keys {
    #[cfg_attr(all(), wipelet(skip))]
    always_skipped: u32,
    #[cfg(any())]
    never: u8,
    #[cfg(feature = "extra")]
    #[wipelet(skip)]
    twin: u8,
    #[cfg(not(feature = "extra"))]
    twin: u16,
    #[cfg_attr(feature = "extra", wipelet(skip))]
    skipped_with_extra: u32,
    #[cfg_attr(feature = "base", cfg_attr(not(feature = "extra"), wipelet(skip)))]
    skipped_base_only: u32,
    #[cfg_attr(fast_path, cfg_attr(wide_keys, wipelet(skip)))]
    skipped_by_script: u32,
    #[cfg(fast_path)]
    fast: u8,
    plain: u64,
}

#[derive(Wipelet)]
enum Slot {
    #[cfg_attr(feature = "extra", wipelet(skip))]
    First(u8),
    #[cfg(not(feature = "extra"))]
    Second {
        inner: u8,
        #[cfg_attr(feature = "base", wipelet(skip))]
        tag: u8,
    },
}

#[cfg(feature = "extra")]
#[derive(Wipelet)]
struct OnlyExtra {
    value: u8,
}

// Without `extra` the compiler strips `Tag` from the parameters before the
// derive runs, and `tag` is of the alias: no bound for it.
#[cfg(not(feature = "extra"))]
type Tag = u16;

#[derive(Wipelet)]
struct Tagged<
    #[cfg_attr(not(feature = "extra"), cfg(any()))] 'a,
    #[cfg(feature = "extra")] const N: usize,
    #[cfg(feature = "extra")] Tag,
    Key,
> {
    key: Key,
    tag: Tag,
    #[cfg(feature = "extra")]
    window: [u8; N],
    #[cfg(feature = "extra")]
    #[wipelet(skip)]
    view: &'a u8,
}

// `is_wipelet!(T)` and `NotWipelet`: the derive bounds a parameter exactly
// when the type with `NotWipelet` there is not `Wipelet`.
include!("../../../../tests/common/is_wipelet.rs");

include!(concat!(env!("OUT_DIR"), "/generated.rs"));

static DROP_WIPED: AtomicBool = AtomicBool::new(false);

struct Probe(u8);

impl Wipelet for Probe {
    fn wipelet(&mut self) {
        self.0 = 0;
        DROP_WIPED.store(true, Ordering::SeqCst);
    }
}

#[cfg_attr(not(feature = "extra"), derive(Wipelet), wipelet(drop))]
#[cfg_attr(feature = "extra", derive(Wipelet))]
struct Dropped {
    probe: Probe,
}

fn show(name: &str, wiped: bool) {
    println!("{} {}", name, if wiped { "wiped" } else { "kept" });
}

fn main() {
    let mut k = Keys {
        always_skipped: 1,
        twin: 1,
        skipped_with_extra: 1,
        skipped_base_only: 1,
        skipped_by_script: 1,
        #[cfg(fast_path)]
        fast: 1,
        plain: 1,
    };
    k.wipelet();
    show("Keys.always_skipped", k.always_skipped == 0);
    show("Keys.twin", k.twin == 0);
    show("Keys.skipped_with_extra", k.skipped_with_extra == 0);
    show("Keys.skipped_base_only", k.skipped_base_only == 0);
    show("Keys.skipped_by_script", k.skipped_by_script == 0);
    #[cfg(fast_path)]
    show("Keys.fast", k.fast == 0);
    show("Keys.plain", k.plain == 0);

    let mut first = Slot::First(1);
    first.wipelet();
    if let Slot::First(v) = first {
        show("Slot::First.0", v == 0);
    }
    #[cfg(not(feature = "extra"))]
    {
        let mut second = Slot::Second { inner: 1, tag: 1 };
        second.wipelet();
        if let Slot::Second { inner, tag } = second {
            show("Slot::Second.inner", inner == 0);
            show("Slot::Second.tag", tag == 0);
        }
    }
    #[cfg(feature = "extra")]
    {
        let mut o = OnlyExtra { value: 1 };
        o.wipelet();
        show("OnlyExtra.value", o.value == 0);
    }

    let mut bounded = Vec::new();
    #[cfg(not(feature = "extra"))]
    {
        let mut t = Tagged { key: 1u8, tag: 1 };
        t.wipelet();
        show("Tagged.key", t.key == 0);
        show("Tagged.tag", t.tag == 0);
        assert!(is_wipelet!(Tagged<u8>));
        if !is_wipelet!(Tagged<NotWipelet>) {
            bounded.push("Key");
        }
    }
    #[cfg(feature = "extra")]
    {
        let mut t = Tagged::<'static, 2, u16, u8> {
            key: 1,
            tag: 1,
            window: [1; 2],
            view: &1,
        };
        t.wipelet();
        show("Tagged.key", t.key == 0);
        show("Tagged.tag", t.tag == 0);
        show("Tagged.window", t.window == [0; 2]);
        show("Tagged.view", *t.view == 0);
        assert!(is_wipelet!(Tagged<'static, 2, u16, u8>));
        if !is_wipelet!(Tagged<'static, 2, u16, NotWipelet>) {
            bounded.push("Key");
        }
        if !is_wipelet!(Tagged<'static, 2, NotWipelet, u8>) {
            bounded.push("Tag");
        }
    }
    bounded.sort_unstable();
    println!("Tagged bounds {}", bounded.join(","));

    let mut g = Generated { id: 1, key: 1 };
    g.wipelet();
    show("Generated.id", g.id == 0);
    show("Generated.key", g.key == 0);

    drop(Dropped { probe: Probe(1) });
    println!("Dropped drop {}", DROP_WIPED.load(Ordering::SeqCst));
    let mut d = Dropped { probe: Probe(1) };
    d.wipelet();
    show("Dropped.probe", d.probe.0 == 0);
}
