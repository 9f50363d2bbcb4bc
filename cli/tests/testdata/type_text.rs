//! Field types on one line in the report, as the compiler prints a type:
//! blocks as `{ a; b }`, closures' parameters between `|` unspaced.
use wipelet_derive::Wipelet;

#[derive(Wipelet)]
pub struct Lengths<'a> {
    block: [u8; {
        let f = |x: usize| x;
        f(3)
    }],
    items: [u8; {
        const N: usize = 2;
        N
    }],
    branches: [u8; if true { 1 } else { 2 }],
    arms: [u8; match 1 {
        1 => 2,
        _ => 3,
    }],
    empty_closure: [u8; (|| 3)()],
    moved: [u8; (move |a: usize, (b, c): (usize, usize)| a | b | c)(1, (2, 3))],
    pointer: Vec<fn(u8) -> u8>,
    object: &'a dyn Fn(&[u8]) -> bool,
}
