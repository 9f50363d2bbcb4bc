mod helper;

#[derive(WipeletOnDrop)]
pub struct Handle(i32);
