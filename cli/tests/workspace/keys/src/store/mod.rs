mod disk;

#[derive(WipeletOnDrop)]
pub enum Entry {
    Plain(Vec<u8>),
    #[wipelet(skip)]
    Empty,
}
