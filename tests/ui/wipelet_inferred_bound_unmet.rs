use wipelet::Wipelet;
use wipelet_derive::Wipelet;

#[derive(Wipelet)]
pub struct Holder<T>(T);

pub struct NotWipelet;

fn needs_wipelet<W: Wipelet>() {}

pub fn use_it() {
    needs_wipelet::<Holder<NotWipelet>>();
}
