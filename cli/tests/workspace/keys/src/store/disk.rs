#[derive(Wipelet)]
pub struct Sector([u8; 512]);
