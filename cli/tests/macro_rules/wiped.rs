// Types made by the crate's own macros, built and wiped: the program prints
// each type it wipes and each field the wipe reached, and the audit of this
// file must say the same of every field.
use wipelet::Wipelet as _;
use wipelet_derive::Wipelet;

include!("probe.rs");

macro_rules! make_key {
    ($(#[$m:meta])* $name:ident $(, $extra:ident)*) => {
        $(#[$m])*
        #[derive(Wipelet)]
        pub struct $name {
            pub bytes: Probe,
            #[wipelet(skip)]
            pub id: Probe,
            $(pub $extra: Probe,)*
        }
    };
}
make_key!(Plain);
make_key!(WithExtra, salt, pepper);

mod nested {
    use super::*;
    // A macro whose rules use another, and a field skipped by the use.
    macro_rules! pair {
        ($name:ident, $($skipped:ident)?) => {
            make_key!($name, left, right);
            #[derive(Wipelet)]
            pub struct Tuple(pub Probe, $(#[wipelet($skipped)])? pub Probe);
        };
    }
    pair!(Inner, skip);
}

macro_rules! make_enum {
    ($name:ident { $($variant:ident $(#[$vm:meta])? ($($field:ident),*)),* }) => {
        #[derive(Wipelet)]
        pub enum $name { $($(#[$vm])? $variant { $($field: Probe),* }),* }
    };
}
make_enum!(Secret { Open(a, b), Closed #[wipelet(skip)] (c) });

// The derive and a field's skip handed in as `meta` fragments.
macro_rules! with_attrs {
    ($(#[$m:meta])* $name:ident { $($(#[$fm:meta])* $f:ident),* }) => {
        $(#[$m])* pub struct $name { $($(#[$fm])* pub $f: Probe),* }
    };
}
with_attrs!(#[derive(Wipelet)] Attributed { a, #[wipelet(skip)] b, c });

fn main() {
    let (log, probe) = probes();
    let wipe = |name: &str, w: &mut dyn FnMut()| {
        println!("type {}", name);
        w();
    };
    let mut plain = Plain { bytes: probe("Plain.bytes"), id: probe("Plain.id") };
    wipe("Plain", &mut || plain.wipelet());
    let mut extra = WithExtra {
        bytes: probe("WithExtra.bytes"),
        id: probe("WithExtra.id"),
        salt: probe("WithExtra.salt"),
        pepper: probe("WithExtra.pepper"),
    };
    wipe("WithExtra", &mut || extra.wipelet());
    let mut inner = nested::Inner {
        bytes: probe("nested::Inner.bytes"),
        id: probe("nested::Inner.id"),
        left: probe("nested::Inner.left"),
        right: probe("nested::Inner.right"),
    };
    wipe("nested::Inner", &mut || inner.wipelet());
    let mut tuple = nested::Tuple(probe("nested::Tuple.0"), probe("nested::Tuple.1"));
    wipe("nested::Tuple", &mut || tuple.wipelet());
    let mut open = Secret::Open { a: probe("Secret::Open.a"), b: probe("Secret::Open.b") };
    let mut closed = Secret::Closed { c: probe("Secret::Closed.c") };
    wipe("Secret", &mut || {
        open.wipelet();
        closed.wipelet();
    });
    let mut attributed = Attributed {
        a: probe("Attributed.a"),
        b: probe("Attributed.b"),
        c: probe("Attributed.c"),
    };
    wipe("Attributed", &mut || attributed.wipelet());
    for field in log.borrow().iter() {
        println!("wiped {}", field);
    }
}
