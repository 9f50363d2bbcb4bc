// Older compilers call the block's braces unnecessary even so.
#![allow(unused_braces)]

use wipelet_derive::WipeletOnDrop;

// The compiler recovers from a statement that does not parse inside an
// array length's block and still runs the derive on the definition, which
// answers with its own compile error at the same place.
#[derive(WipeletOnDrop)]
pub struct Config {
    key: [u8; 32],
    rounds: [u32; { let; 4 }],
}
