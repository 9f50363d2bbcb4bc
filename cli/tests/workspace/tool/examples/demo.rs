#[derive(Wipelet)]
struct DemoKey([u8; 8]);

fn main() {}
