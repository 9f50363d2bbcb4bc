use wipelet_derive::Wipelet;

#[derive(Wipelet)]
pub struct DropOnStructField {
    #[wipelet(drop)]
    a: u8,
}

#[derive(Wipelet)]
pub enum DropOnEnumField {
    A(#[wipelet(drop)] u8),
}

#[derive(Wipelet)]
pub enum DropOnVariant {
    #[wipelet(drop)]
    A,
}

#[derive(Wipelet)]
pub struct BoundOnStructField(#[wipelet(bound = "u8: Copy")] u8);

#[derive(Wipelet)]
pub enum BoundOnEnumField {
    A {
        #[wipelet(bound = "u8: Copy")]
        a: u8,
    },
}

#[derive(Wipelet)]
pub enum BoundOnVariant {
    #[wipelet(bound = "u8: Copy")]
    A,
}

#[derive(Wipelet)]
#[wipelet(skip)]
pub struct SkipOnStruct(u8);

#[derive(Wipelet)]
#[wipelet(skip)]
pub enum SkipOnEnum {}
