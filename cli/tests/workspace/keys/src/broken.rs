fn f( {
#[derive(Wipelet)] struct Lost(u8);
