use wipelet::Wipelet;
use wipelet_derive::Wipelet;

// The compiler points at the string literal.
#[derive(Wipelet)]
#[wipelet(bound = "T: NoSuchTrait")]
pub struct Explicit<T>(Vec<T>);
