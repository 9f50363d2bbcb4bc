use wipelet_derive::Wipelet;

#[derive(Wipelet)]
#[wipelet(bound = "T: Wipelet U: Wipelet")]
pub struct MissingComma<T, U>(T, U);

#[derive(Wipelet)]
#[wipelet(bound = "T")]
pub struct MissingColon<T>(T);

#[derive(Wipelet)]
#[wipelet(bound = "T: Fn(")]
pub struct NotATokenStream<T>(T);

#[derive(Wipelet)]
#[wipelet(bound = "T: Wipelet"suffix)]
pub struct Suffixed<T>(T);
