use wipelet_derive::Wipelet;

#[derive(Wipelet)]
#[wipelet(Drop)]
pub struct UnknownName(u8);

#[derive(Wipelet)]
#[wipelet(drop, kind)]
pub struct UnknownAfterKnown(u8);

#[derive(Wipelet)]
#[wipelet(bound)]
pub struct BoundWord(u8);

#[derive(Wipelet)]
#[wipelet(bound = 5)]
pub struct BoundNumber(u8);

#[derive(Wipelet)]
#[wipelet(bound = b"u8: Copy")]
pub struct BoundByteString(u8);

#[derive(Wipelet)]
#[wipelet(drop skip)]
pub struct MissingComma(u8);
