// Exported, and used by path in a module file read before this one.
#[macro_export]
macro_rules! exported_key {
    ($name:ident) => {
        #[derive(Wipelet)]
        pub struct $name(Vec<u8>);
    };
}
