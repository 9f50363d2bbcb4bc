// A build script is no part of the crate's code: never read.
#[derive(Wipelet)]
struct InBuildScript(u8);

fn main() {}
