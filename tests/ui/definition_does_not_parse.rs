// min-rustc: 1.85 (older parsers refuse field defaults before any derive runs)
use wipelet_derive::WipeletOnDrop;

// The compiler takes a default value on a field and checks it only after
// expansion, so the derive is the first to read it: it answers with a
// compile error at the `=`.
#[derive(WipeletOnDrop)]
pub struct Config {
    key: [u8; 32],
    rounds: u32 = 10,
}
