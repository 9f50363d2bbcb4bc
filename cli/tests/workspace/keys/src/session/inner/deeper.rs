#[derive(Wipelet)]
pub struct Deeper(u8);
