#[derive(Wipelet)]
pub struct Counter<T> {
    value: T,
    step: u64,
}
