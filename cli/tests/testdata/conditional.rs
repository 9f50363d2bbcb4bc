// What the compiler keeps of fields, variants, items and attributes under
// `cfg` and `cfg_attr`, for the host's configuration.
use wipelet_derive::{Wipelet, WipeletOnDrop};

#[derive(Wipelet)]
pub struct Fields {
    #[cfg_attr(all(), wipelet(skip))]
    skipped: u32,
    #[cfg(any())]
    gone: u8,
    #[cfg(not(any()))]
    kept: u8,
    #[cfg_attr(debug_assertions, cfg_attr(not(any()), wipelet(skip)))]
    nested: u8,
    #[cfg_attr(feature = "a", cfg_attr(feature = "b", wipelet(skip)))]
    nested_unset: u8,
    #[cfg_attr(any(), wipelet(skip))]
    wiped: u8,
    #[cfg(all(unix, not(windows)))]
    unix_only: u16,
    #[cfg(windows)]
    unix_only: u32,
}

#[derive(Wipelet)]
pub struct Tuple(#[cfg(any())] u8, #[cfg_attr(all(), wipelet(skip))] u16, u32);

#[derive(Wipelet)]
pub enum Variants {
    #[cfg(any())]
    Gone(u8),
    #[cfg_attr(unix, wipelet(skip))]
    Skipped { a: u8 },
    Kept {
        #[cfg(any())]
        b: u8,
        c: u8,
    },
}

#[cfg_attr(all(), derive(Wipelet), wipelet(drop))]
pub struct DropViaCfgAttr {
    key: [u8; 8],
}

#[cfg_attr(unix, cfg_attr(not(windows), derive(Wipelet)))]
pub struct NestedDerive {
    key: [u8; 8],
}

#[cfg_attr(all(), wipelet(bound = "T: Wipelet + Clone"))]
#[derive(Wipelet)]
pub struct Bounded<T> {
    inner: T,
}

#[cfg(any())]
#[derive(Wipelet)]
pub struct NeverCompiled(u8);

#[cfg(true)]
#[derive(WipeletOnDrop)]
pub struct AlwaysCompiled(#[cfg(false)] u8, u16);

#[cfg(any())]
mod absent {
    #[derive(Wipelet)]
    pub struct Inside(u8);
}

pub fn body() {
    #[cfg(any())]
    #[derive(Wipelet)]
    struct NotInBody(u8);
    #[cfg(all())]
    #[derive(Wipelet)]
    struct InBody(#[cfg_attr(all(), wipelet(skip))] u8);
}

pub type Alias = u8;

// A parameter under a false `cfg` is gone before the derive reads the
// generics: `Alias` is then the type above, and needs no bound.
#[derive(Wipelet)]
pub struct Params<
    #[cfg(any())] 'gone,
    #[cfg(all())] 'kept,
    #[cfg_attr(unix, cfg(any()))] const N: usize,
    #[cfg(any())] Alias,
    #[cfg(feature = "a")] T,
    #[cfg_attr(all(), allow(unused))] V,
> {
    alias: Alias,
    kept: core::marker::PhantomData<&'kept V>,
    v: V,
}

#[derive(WipeletOnDrop)]
pub struct NoneLeft<#[cfg(any())] T>(u8);

// A predicate the target decides waits on no undecided name: off Windows
// neither `x` nor `y` can skip `wiped`, and on Unix `z` cannot remove `kept`.
#[derive(Wipelet)]
pub struct DecidedByTarget {
    #[cfg_attr(all(windows, feature = "x"), cfg_attr(feature = "y", wipelet(skip)))]
    wiped: u8,
    #[cfg(any(unix, feature = "z"))]
    kept: u8,
    #[cfg(any(windows, feature = "w"))]
    open: u8,
}
