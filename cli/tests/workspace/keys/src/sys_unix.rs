#[derive(Wipelet)]
pub struct UnixSecret(u64);
