//! A small runtime for the `wipelet` derives: the traits that generated code
//! names, and wiping for the standard types.
//!
//! This crate stands in for the runtime library in the derive's tests and
//! demo; it is not published.

#![no_std]

extern crate alloc;

use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec::Vec;
use core::marker::PhantomData;
use core::sync::atomic::{compiler_fence, Ordering};
use core::{mem, ptr};

/// A value that can wipe its own contents in place.
pub trait Wipelet {
    /// Overwrites the value's contents with zeros (or releases them).
    fn wipelet(&mut self);
}

/// Marker for a value that is wiped when it is dropped.
pub trait WipeletOnDrop {}

/// Writes `value` over `*place` so that the store is not optimised away.
#[inline]
fn overwrite<T: Copy>(place: &mut T, value: T) {
    // SAFETY: `place` is a valid, exclusive reference.
    unsafe { ptr::write_volatile(place, value) };
    compiler_fence(Ordering::SeqCst);
}

macro_rules! wipe_with {
    ($zero:tt => $($ty:ty),*) => {$(
        impl Wipelet for $ty {
            #[inline]
            fn wipelet(&mut self) {
                overwrite(self, $zero);
            }
        }
    )*};
}

wipe_with!(0 => u8, u16, u32, u64, u128, usize, i8, i16, i32, i64, i128, isize);
wipe_with!(0.0 => f32, f64);
wipe_with!(false => bool);
wipe_with!('\0' => char);

impl<T: Wipelet> Wipelet for [T] {
    fn wipelet(&mut self) {
        for item in self.iter_mut() {
            item.wipelet();
        }
    }
}

impl<T: Wipelet, const N: usize> Wipelet for [T; N] {
    fn wipelet(&mut self) {
        self.as_mut_slice().wipelet();
    }
}

impl<T: Wipelet> Wipelet for Vec<T> {
    /// Wipes every element, empties the vector and zeroes its whole buffer,
    /// spare capacity included; the capacity is kept.
    fn wipelet(&mut self) {
        self.as_mut_slice().wipelet();
        self.clear();
        let bytes = self.capacity() * mem::size_of::<T>();
        let base = self.as_mut_ptr() as *mut u8;
        for i in 0..bytes {
            // SAFETY: the buffer holds `capacity` elements and no live ones.
            unsafe { ptr::write_volatile(base.add(i), 0) };
        }
        compiler_fence(Ordering::SeqCst);
    }
}

impl Wipelet for String {
    fn wipelet(&mut self) {
        // SAFETY: the vector is left empty, which is valid UTF-8.
        unsafe { self.as_mut_vec() }.wipelet();
    }
}

impl<T: Wipelet> Wipelet for Option<T> {
    fn wipelet(&mut self) {
        if let Some(value) = self {
            value.wipelet();
        }
        *self = None;
        compiler_fence(Ordering::SeqCst);
    }
}

impl<T: Wipelet + ?Sized> Wipelet for Box<T> {
    fn wipelet(&mut self) {
        (**self).wipelet();
    }
}

impl<T: ?Sized> Wipelet for PhantomData<T> {
    fn wipelet(&mut self) {}
}

/// Support for generated code; not a public interface.
#[doc(hidden)]
pub mod __internal {
    use super::{Wipelet, WipeletOnDrop};

    /// With both traits in scope, `field.wipelet_or_on_drop()` on a
    /// `field: &mut T` wipes a `T: Wipelet` and does nothing for a
    /// `T: WipeletOnDrop`, which wipes itself when it is dropped; for a type
    /// that is neither it does not compile.
    ///
    /// Method resolution tries the receiver `&mut T` itself before a shared
    /// reference to it, and goes on to dereference it only when neither
    /// matches. `AssertWipelet` matches the receiver itself when
    /// `T: Wipelet`; `AssertWipeletOnDrop` matches its shared reference for
    /// every `T`, so resolution never looks through the field (a field
    /// `&mut [u8; N]` is not wiped through the borrow), and its own bound
    /// then rejects a `T` that is not `WipeletOnDrop`.
    pub trait AssertWipelet {
        fn wipelet_or_on_drop(&mut self);
    }

    impl<T: Wipelet + ?Sized> AssertWipelet for T {
        #[inline]
        fn wipelet_or_on_drop(&mut self) {
            self.wipelet();
        }
    }

    /// See [`AssertWipelet`].
    pub trait AssertWipeletOnDrop {
        fn wipelet_or_on_drop(&self)
        where
            Self: FieldIsWipeletOnDrop;
    }

    impl<T: ?Sized> AssertWipeletOnDrop for &mut T {
        #[inline]
        fn wipelet_or_on_drop(&self)
        where
            Self: FieldIsWipeletOnDrop,
        {
        }
    }

    /// Holds for `&mut T` exactly when `T: WipeletOnDrop`; checked once
    /// `AssertWipeletOnDrop` has been chosen.
    pub trait FieldIsWipeletOnDrop {}

    impl<T: WipeletOnDrop + ?Sized> FieldIsWipeletOnDrop for &mut T {}
}

#[cfg(test)]
mod tests {
    extern crate std;

    use super::__internal::{AssertWipelet, AssertWipeletOnDrop};
    use super::*;
    use alloc::boxed::Box;
    use alloc::string::String;
    use alloc::vec;
    use alloc::vec::Vec;
    use core::cell::Cell;

    #[test]
    fn scalars_and_arrays_become_zero() {
        let mut a = (
            7u8,
            -3i64,
            9u128,
            1.5f64,
            true,
            'x',
            [5u16; 4],
            [[1i8; 2]; 3],
        );
        a.0.wipelet();
        a.1.wipelet();
        a.2.wipelet();
        a.3.wipelet();
        a.4.wipelet();
        a.5.wipelet();
        a.6.wipelet();
        a.7.wipelet();
        assert_eq!(a, (0, 0, 0, 0.0, false, '\0', [0; 4], [[0; 2]; 3]));
    }

    #[test]
    fn containers_are_emptied_and_their_buffers_zeroed() {
        let mut text = String::from("correct horse battery staple");
        let (ptr, cap) = (text.as_ptr(), text.capacity());
        text.wipelet();
        assert_eq!((text.len(), text.capacity(), text.as_ptr()), (0, cap, ptr));
        // SAFETY: the buffer is still allocated and was written in full.
        let buffer = unsafe { core::slice::from_raw_parts(ptr, cap) };
        assert!(buffer.iter().all(|&b| b == 0));

        let mut nested = vec![vec![1u32, 2], vec![3]];
        nested.reserve(8);
        nested.wipelet();
        assert!(nested.is_empty());

        let mut some = Some([3u8; 2]);
        some.wipelet();
        assert_eq!(some, None);

        let mut boxed = Box::new(42u64);
        boxed.wipelet();
        assert_eq!(*boxed, 0);
    }

    /// Counts the wipes it receives.
    struct Counted<'a>(&'a Cell<u32>);

    impl Wipelet for Counted<'_> {
        fn wipelet(&mut self) {
            self.0.set(self.0.get() + 1);
        }
    }

    struct OnDropOnly;
    impl WipeletOnDrop for OnDropOnly {}

    struct Both<'a>(&'a Cell<u32>);
    impl Wipelet for Both<'_> {
        fn wipelet(&mut self) {
            self.0.set(self.0.get() + 10);
        }
    }
    impl WipeletOnDrop for Both<'_> {}

    #[test]
    fn wipelet_or_on_drop_prefers_wipelet_and_passes_over_on_drop_types() {
        let hits = Cell::new(0);
        let (mut counted, mut both, mut only) = (Counted(&hits), Both(&hits), OnDropOnly);
        // As generated code sees its fields: immutable bindings of `&mut`.
        let (a, b, c) = (&mut counted, &mut both, &mut only);
        a.wipelet_or_on_drop();
        b.wipelet_or_on_drop();
        c.wipelet_or_on_drop();
        assert_eq!(hits.get(), 11);

        let mut wiped: Vec<Counted> = vec![Counted(&hits), Counted(&hits)];
        let field = &mut wiped;
        field.wipelet_or_on_drop();
        assert_eq!(hits.get(), 13);
    }
}
