mod args;

macro_rules! wrap {
    ($($item:item)*) => { $($item)* };
}

wrap! {
    #[derive(WipeletOnDrop)]
    struct Wrapped(u8);
}

fn main() {}
