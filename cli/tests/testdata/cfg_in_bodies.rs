// What a false `cfg` removes among a function's tokens ends with the thing
// it stands on: a parameter, an argument, a field value, an element or an
// arm, never the rest of its group or the body after it.
use wipelet_derive::Wipelet;

pub fn after_param(x: u8, #[cfg(any())] gone: u8, y: u8) -> u8 {
    #[derive(Wipelet)]
    struct AfterParam(u8);
    x + y
}

pub fn only_param(#[cfg(any())] gone: u8) {
    #[derive(Wipelet)]
    struct OnlyParam(u8);
}

pub struct Pair {
    pub a: u8,
    pub b: u8,
}

pub fn among_values() -> u8 {
    let p = Pair { #[cfg(any())] a: 1, b: 2, a: 3 };
    let v = [#[cfg(any())] 1, 2];
    let m = match Some(p.b) {
        #[cfg(any())]
        Some(0) => { 0 }
        Some(n) => n,
        None => 0,
    };
    #[derive(Wipelet)]
    struct AfterValues(u8);
    p.a + v[0] + m
}

// An inner `cfg` removes its module, as an outer one does.
pub mod inner_false {
    #![cfg(any())]
    use wipelet_derive::Wipelet;
    #[derive(Wipelet)]
    pub struct NeverBuilt(u8);
}

pub mod inner_true {
    #![cfg(not(any()))]
    #![cfg_attr(any(), allow(unused))]
    use wipelet_derive::Wipelet;
    #[derive(Wipelet)]
    pub struct Built(u8);
}
