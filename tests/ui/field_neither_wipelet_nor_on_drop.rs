use wipelet_derive::WipeletOnDrop;

pub struct Handle(u32);

#[derive(WipeletOnDrop)]
pub struct Session {
    key: [u8; 32],
    handle: Handle,
}
