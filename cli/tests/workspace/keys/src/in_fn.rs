#[derive(Wipelet)]
pub struct InFunction(u8);
