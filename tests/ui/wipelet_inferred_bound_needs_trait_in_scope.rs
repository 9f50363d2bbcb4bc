// Inferred bounds name the bare `Wipelet`: without the trait in scope they
// do not resolve.
use wipelet_derive::Wipelet;

#[derive(Wipelet)]
pub struct Holder<T>(T);
