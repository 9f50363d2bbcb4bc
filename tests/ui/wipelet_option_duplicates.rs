use wipelet_derive::Wipelet;

#[derive(Wipelet)]
#[wipelet(drop, drop)]
pub struct DropTwiceInOneList(u8);

#[derive(Wipelet)]
#[wipelet(bound = "")]
#[wipelet(bound = "")]
pub struct BoundTwice(u8);

// After the item's own `drop`, `drop` on a field is a duplicate before it
// is misplaced.
#[derive(Wipelet)]
#[wipelet(drop)]
pub struct DuplicateBeatsPlacement {
    #[wipelet(drop)]
    a: u8,
}

#[derive(Wipelet)]
pub struct SkipTwice {
    #[wipelet(skip)]
    #[wipelet(skip)]
    a: u8,
}
