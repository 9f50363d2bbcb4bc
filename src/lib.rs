#![doc = "Custom derive support for `wipelet`"]
// Each unsafe operation in an `unsafe fn` states its own reason too.
#![deny(unsafe_op_in_unsafe_fn)]

mod bridge;

use proc_macro::TokenStream;

/// Derive the `Wipelet` trait.
///
/// Supports the following attributes:
///
/// On the item level:
/// - `#[wipelet(drop)]`: *deprecated* use `WipeletOnDrop` instead
/// - `#[wipelet(bound = "T: MyTrait")]`: this replaces any trait bounds
///   inferred by wipelet-derive
///
/// On the field level:
/// - `#[wipelet(skip)]`: skips this field or variant when calling `wipelet()`
#[proc_macro_derive(Wipelet, attributes(wipelet))]
pub fn derive_wipelet(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::WL_DERIVE_WIPELET, input)
}

/// Derive the `WipeletOnDrop` trait.
///
/// Supports the following attributes:
///
/// On the field level:
/// - `#[wipelet(skip)]`: skips this field or variant when calling `wipelet()`
#[proc_macro_derive(WipeletOnDrop, attributes(wipelet))]
pub fn derive_wipelet_on_drop(input: TokenStream) -> TokenStream {
    bridge::expand(bridge::WL_DERIVE_WIPELET_ON_DROP, input)
}
