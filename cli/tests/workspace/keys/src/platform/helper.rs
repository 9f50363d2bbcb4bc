#[derive(Wipelet)]
pub struct Scratch(Vec<u8>);
