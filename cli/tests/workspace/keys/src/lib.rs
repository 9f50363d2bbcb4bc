//! The module tree `cargo wipelet` follows, and the places a derive hides.
use wipelet_derive::Wipelet as Wipe;
use wipelet_derive::{Wipelet, WipeletOnDrop};

// In textual scope in the module files declared after it.
macro_rules! secret_type {
    ($name:ident) => {
        #[derive(Wipelet)]
        pub struct $name(Vec<u8>);
    };
}

pub mod session;
pub mod store;
#[path = "platform/unix_impl.rs"]
mod platform;
mod broken;

mod inline {
    mod deep;

    #[derive(WipeletOnDrop)]
    pub struct InlineKey([u8; 4]);
}

#[cfg(test)]
mod tests {
    #[derive(Wipelet)]
    struct TestOnly(u8);
}

#[derive(Wipe)]
pub struct Renamed {
    secret: Vec<u8>,
}

#[cfg_attr(feature = "zeroize", derive(Wipelet))]
pub struct Optional {
    bytes: [u8; 16],
}

secret_type!(Generated);

pub fn make() {
    #[derive(WipeletOnDrop)]
    struct Local {
        key: [u8; 32],
        #[wipelet(skip)]
        id: u32,
    }
}

const _: () = {
    #[derive(Wipelet)]
    struct InConst(u8);
};

impl Renamed {
    fn helper(&self) {
        if !(self.secret.is_empty()) {
            #[derive(Wipelet)]
            enum Inner {
                A(u8),
                #[wipelet(skip)]
                B,
            }
        }
    }
}

// The file each platform reads; `sys.rs` beside them is read by none.
#[cfg_attr(unix, path = "sys_unix.rs")]
#[cfg_attr(windows, path = "sys_windows.rs")]
mod sys;

include!("more.rs");
include!(concat!(env!("OUT_DIR"), "/generated.rs"));

pub fn setup() {
    #[path = "in_fn.rs"]
    mod in_fn;
}

// A module file's macros, carried on by `#[macro_use]` to the items after it.
#[macro_use]
mod late_macros;
late_key!(LateKey);
mod exports;
