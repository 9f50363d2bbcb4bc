use wipelet::Wipelet;
use wipelet_derive::{Wipelet, WipeletOnDrop};

// Each derive writes its own `Drop` implementation.
#[derive(Wipelet, WipeletOnDrop)]
#[wipelet(drop)]
pub struct Twice {
    key: [u8; 16],
}
