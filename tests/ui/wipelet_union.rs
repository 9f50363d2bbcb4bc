use wipelet_derive::Wipelet;

#[derive(Wipelet)]
pub union Bits {
    #[wipelet(kind)]
    word: u32,
    bytes: [u8; 4],
}

// The union's own attributes are read first.
#[derive(Wipelet)]
#[wipelet(skip)]
pub union Skipped {
    word: u32,
}
