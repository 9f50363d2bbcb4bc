// Malformed predicates: each an error where the compiler reports it.
use wipelet_derive::Wipelet;

#[derive(Wipelet)]
pub struct BadField {
    #[cfg(nope(x))]
    a: u8,
    b: u8,
}

#[cfg(feature = 3)]
#[derive(Wipelet)]
pub struct BadValue(u8);

#[cfg(not(unix, windows))]
#[derive(Wipelet)]
pub struct TwoInNot(u8);

#[cfg_attr(any::x, derive(Wipelet))]
pub struct PathKey(u8);

#[derive(Wipelet)]
pub struct TwoInOne {
    #[cfg_attr(all(), cfg(first(x)), cfg(second(y)))]
    c: u8,
}

#[derive(Wipelet)]
pub struct BadParam<#[cfg(feature = 3)] 'a, #[cfg(nope(x))] T>(&'a T);
