#[derive(Wipelet)]
pub struct Included {
    key: [u8; 8],
}
