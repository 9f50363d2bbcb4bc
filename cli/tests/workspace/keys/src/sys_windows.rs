#[derive(Wipelet)]
pub struct WindowsSecret(u64);
