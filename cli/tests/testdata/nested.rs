#![allow(dead_code)]
//! Derived types the scan finds inside other items, under other names and
//! under cfg_attr, beside those it cannot expand (macros, cfg).

use wipelet::Wipelet;
use wipelet_derive::Wipelet as Wipe;
use wipelet_derive::{Wipelet, WipeletOnDrop};

pub fn make() -> usize {
    #[derive(WipeletOnDrop)]
    struct Local {
        key: [u8; 32],
        #[wipelet(skip)]
        id: u32,
    }
    if !(1 > 2) {
        #[derive(Wipelet)]
        struct InBranch<T>(T);
    }
    core::mem::size_of::<Local>()
}

const _: () = {
    #[derive(Wipelet)]
    struct InConst(u8);
};

pub struct Holder;

impl Holder {
    pub fn helper(&self) {
        #[derive(Wipelet)]
        enum Inner {
            A(u8),
            #[wipelet(skip)]
            B,
        }
    }
}

pub trait Maker {
    fn make() {
        #[derive(WipeletOnDrop)]
        struct InTrait(Vec<u8>);
    }
}

#[derive(Wipe)]
pub struct Renamed {
    secret: Vec<u8>,
}

#[cfg_attr(all(), derive(Wipelet))]
pub struct Always {
    bytes: [u8; 16],
}

#[cfg_attr(any(), derive(WipeletOnDrop))]
pub struct Never(u8);

#[cfg(any())]
#[derive(Wipelet)]
struct Gone(u8);

macro_rules! secret_type {
    ($name:ident) => {
        #[derive(Wipelet)]
        pub struct $name(Vec<u8>);
    };
}
secret_type!(Generated);
