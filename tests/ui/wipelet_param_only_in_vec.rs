use wipelet::Wipelet;
use wipelet_derive::Wipelet;

// `T` is used only inside `Vec<T>`, so no `T: Wipelet` is inferred; the
// item's own where clause must supply it.
#[derive(Wipelet)]
pub struct Inside<T> {
    items: Vec<T>,
}
