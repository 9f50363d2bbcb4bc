#[derive(Wipelet)]
pub struct Args {
    password: String,
}
