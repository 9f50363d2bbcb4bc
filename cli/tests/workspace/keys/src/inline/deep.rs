#[derive(Wipelet)]
pub struct Deep(u8);
