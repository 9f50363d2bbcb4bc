use wipelet_derive::WipeletOnDrop;

#[derive(WipeletOnDrop)]
pub struct Key {
    #[wipelet(skip)]
    #[wipelet(skip)]
    id: u64,
    secret: [u8; 32],
}
