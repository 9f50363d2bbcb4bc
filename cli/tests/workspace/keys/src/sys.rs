// Not a module of the crate: `mod sys;` has a path on every platform.
#[derive(Wipelet)]
pub struct NeverRead(u8);
