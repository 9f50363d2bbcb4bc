#![allow(dead_code)]
//! Items the scan must pass over without losing its place: braces inside
//! generics and where clauses, macros, impls, traits, extern blocks.

use core::marker::PhantomData;
use std::{collections::BTreeMap, fmt};

use wipelet::Wipelet;
use wipelet_derive::{Wipelet, WipeletOnDrop};

pub const DEFAULT: Config = Config { rounds: 3 };
static TABLE: [u8; { 2 + 2 }] = [0; 4];

pub struct Config {
    rounds: u32,
}

/** A key whose length is a const parameter with a braced default. */
#[derive(Wipelet)]
#[cfg_attr(feature = "serde", derive(serde::Serialize))]
pub(crate) struct Key<const N: usize = { 16 }> {
    bytes: [u8; N],
}

// Derives inside macro bodies are the compiler's to find when it expands the
// macro; the scan passes over the definition.
macro_rules! decoy {
    () => {
        #[derive(Wipelet)]
        struct NotExpandedHere;
    };
}

pub trait Source: fmt::Debug {
    fn fill(&mut self, out: &mut [u8]) -> Result<(), ()>;
}

impl<'a, F> Source for Filler<'a, F>
where
    F: FnMut() -> u8,
{
    fn fill(&mut self, out: &mut [u8]) -> Result<(), ()> {
        for b in out.iter_mut() {
            *b = (self.next)();
        }
        Ok(())
    }
}

pub struct Filler<'a, F> {
    next: F,
    _marker: PhantomData<&'a ()>,
}

impl<F> fmt::Debug for Filler<'_, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("Filler")
    }
}

extern "C" {
    fn abort() -> !;
}

pub fn union() -> BTreeMap<u8, Vec<u8>> {
    let union = BTreeMap::new();
    union
}

mod declared_elsewhere {}

/// Tuple fields, a where clause after them, and a second derive
/// attribute that stays on the item for the first derive.
#[derive(WipeletOnDrop)]
#[derive(Debug)]
pub struct Pair<A, B>(pub A, #[wipelet(skip)] pub B)
where
    A: Wipelet + fmt::Debug,
    B: fmt::Debug;

#[derive(Wipelet)]
pub enum Material<T: Wipelet>
where
    T: Clone,
{
    /// Raw bytes.
    Bytes(Vec<u8>),
    Typed { value: T, len: usize },
    #[wipelet(skip)]
    Nothing,
}

#[derive(Wipelet, WipeletOnDrop)]
pub struct r#Raw {
    r#type: u8,
}

pub fn first<I: Iterator>(mut it: I) -> Option<<I as Iterator>::Item> {
    it.next()
}

#[derive(WipeletOnDrop)]
pub struct Buffered<I: Iterator>
where
    <I as Iterator>::Item: Wipelet,
{
    pending: Vec<<I as Iterator>::Item>,
    source: I,
}

/// No bounds at all: the caller's generics are trusted as they are.
#[derive(Wipelet)]
#[wipelet(bound = "")]
pub struct Opaque<T>(T);
