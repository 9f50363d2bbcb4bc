// Not a module of the crate: `session::inner::deeper` is in session/inner/.
#[derive(Wipelet)]
pub struct WrongDeeper(u8);
