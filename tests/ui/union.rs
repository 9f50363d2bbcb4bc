use wipelet_derive::WipeletOnDrop;

#[derive(WipeletOnDrop)]
pub union Bits {
    word: u32,
    bytes: [u8; 4],
}
