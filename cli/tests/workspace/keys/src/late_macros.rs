macro_rules! late_key {
    ($name:ident) => {
        #[derive(Wipelet)]
        pub struct $name([u8; 8]);
    };
}
