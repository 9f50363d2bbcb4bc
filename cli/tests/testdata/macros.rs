// Types that the crate's own macros make: each is audited at its use, with
// the macro that made it.
use wipelet_derive::{Wipelet, WipeletOnDrop};

macro_rules! define_key {
    ($(#[$m:meta])* $vis:vis $name:ident, $len:expr) => {
        $(#[$m])*
        #[derive(Wipelet)]
        $vis struct $name {
            bytes: [u8; $len],
            #[wipelet(skip)]
            label: &'static str,
        }
    };
}

define_key!(SigningKey, 32);
define_key!(
    /// A key with a doc comment.
    pub VerifyKey,
    16 * 2
);

pub mod session {
    use super::*;

    // A macro of the module, generic types, both derives.
    macro_rules! holder {
        ($name:ident<$t:ident>) => {
            #[derive(Wipelet, WipeletOnDrop)]
            pub struct $name<$t> {
                pub value: $t,
            }
        };
    }
    holder!(Holder<T>);

    fn local() {
        define_key!(InBody, 4);
    }
}

// A macro that makes others' uses.
macro_rules! key_family {
    ($($name:ident = $len:literal),+ $(,)?) => {
        $(define_key!($name, $len);)+
    };
}
key_family!(Short = 8, Long = 64,);

// An enum whose variants the use decides.
macro_rules! secret_enum {
    ($name:ident { $($variant:ident($ty:ty)),* }) => {
        #[derive(Wipelet)]
        pub enum $name { $($variant($ty)),* }
    };
}
secret_enum!(Material { Raw(Vec<u8>), Sized([u8; 16]) });

// A derive written before an item the use hands in: the item's.
macro_rules! with_derive {
    ($i:item) => {
        #[derive(Wipelet)]
        $i
    };
}
with_derive!(
    pub struct Handed {
        key: [u8; 4],
        #[wipelet(skip)]
        tag: u8,
    }
);
