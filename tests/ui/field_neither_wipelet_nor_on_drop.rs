use wipelet_derive::WipeletOnDrop;

pub struct Handle(u32);

#[derive(WipeletOnDrop)]
pub struct Session {
    key: [u8; 32],
    handle: Handle,
}

// A borrowed buffer is neither: the drop must not wipe through the borrow.
#[derive(WipeletOnDrop)]
pub struct View<'a> {
    bytes: &'a mut [u8; 4],
}
