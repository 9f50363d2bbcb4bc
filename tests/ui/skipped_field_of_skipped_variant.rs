use wipelet_derive::WipeletOnDrop;

#[derive(WipeletOnDrop)]
pub enum Credential {
    Token([u8; 16]),
    #[wipelet(skip)]
    Anonymous {
        #[wipelet(skip)]
        session: u64,
    },
}
