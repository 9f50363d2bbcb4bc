//! Definitions the derives refuse, between ones they accept: each refusal
//! is reported at its place and the other items are still expanded.

use wipelet::Wipelet;
use wipelet_derive::{Wipelet, WipeletOnDrop};

#[derive(Wipelet)]
pub union Bits {
    word: u32,
    bytes: [u8; 4],
}

#[derive(WipeletOnDrop)]
pub struct Pin {
    digits: [u8; 8],
}

/// A field list the derive cannot read (a comma is missing).
#[derive(WipeletOnDrop)]
pub struct Broken {
    a: u8
    b: u8,
}

#[derive(Wipelet)]
#[wipelet(drop, kind)]
pub struct UnknownOption {
    secret: Vec<u8>,
}

#[derive(Wipelet)]
pub enum Placement {
    Inline {
        #[wipelet(drop)]
        bytes: [u8; 16],
    },
}

#[derive(Wipelet)]
#[wipelet(bound = "T: Clone U: Copy")]
pub struct BadBound<T, U>(T, U);

#[derive(WipeletOnDrop)]
pub struct TwiceSkipped {
    #[wipelet(skip)]
    #[wipelet(skip)]
    id: u64,
}

#[derive(WipeletOnDrop)]
pub fn not_a_type() {}

mod inner {
    use wipelet::Wipelet;

    #[derive(Clone, crate::Wipelet)]
    pub struct Last<T> {
        pub value: T,
    }
}
