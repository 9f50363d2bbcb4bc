// `is_wipelet!(T)`, included as source by the programs that the tests
// compile, so it names every path in full.

/// A type that is not `Wipelet`, to instantiate items over.
pub struct NotWipelet;

/// Whether a type is `Wipelet`: method resolution takes the receiver as it
/// is when the bound holds, and its reference otherwise.
struct Is<X>(std::marker::PhantomData<X>);
trait Holds {
    fn holds(&self) -> bool {
        true
    }
}
impl<X: wipelet::Wipelet> Holds for Is<X> {}
trait Fails {
    fn holds(&self) -> bool {
        false
    }
}
impl<X> Fails for &Is<X> {}
macro_rules! is_wipelet {
    ($t:ty) => {
        (&Is::<$t>(std::marker::PhantomData)).holds()
    };
}
