//! Line ends of a file written on Windows (CR LF): the compiler reads each
//! as LF, so doc comments and literals hold no CR, and every line and
//! column is the one an LF file has.

use wipelet::Wipelet;
use wipelet_derive::{Wipelet, WipeletOnDrop};

/// A key, documented on
/// two lines.
#[derive(Wipelet)]
#[wipelet(bound = "T: Wipelet,
    T: Clone")]
pub struct Key<T> {
    /** The material,
     * in a block comment. */
    material: T,
    #[wipelet(skip)]
    label: &'static str,
}

#[derive(WipeletOnDrop)]
pub enum Slot {
    /// Empty.
    Empty,
    Held(Vec<u8>),
}

/// Refused after the lines above, at its own line and column.
#[derive(Wipelet)]
pub struct Twice {
    #[wipelet(skip, skip)]
    a: u8,
}
