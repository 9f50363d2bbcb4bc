//! The Rust mirror of `abi.h`: the flat token buffer and the core's two
//! entry points. Both sides assert the records' sizes and offsets when they
//! are compiled, and `tests/abi_mirror.rs` compares every code with `abi.h`.

use std::mem::{align_of, size_of, transmute};
use std::os::raw::{c_char, c_void};

use proc_macro::Delimiter;

// Token kinds of input entries.
pub const WL_GROUP: u8 = 0;
pub const WL_IDENT: u8 = 1;
pub const WL_PUNCT: u8 = 2;
pub const WL_LITERAL: u8 = 3;

/// Group delimiters: a delimiter's code is its index here (`WL_PARENTHESIS`
/// 0 to `WL_NONE` 3 in `abi.h`).
pub const DELIMITERS: [Delimiter; 4] = [
    Delimiter::Parenthesis,
    Delimiter::Brace,
    Delimiter::Bracket,
    Delimiter::None,
];

/// The code of `delimiter`: its index in `DELIMITERS`.
pub fn delimiter_code(delimiter: Delimiter) -> u8 {
    let mut code = 0;
    while DELIMITERS[code] != delimiter {
        code += 1;
    }
    code as u8
}

/// The delimiter whose code is `code`, if there is one.
pub fn delimiter(code: u8) -> Option<Delimiter> {
    DELIMITERS.get(code as usize).copied()
}

// Punctuation spacing.
pub const WL_ALONE: u8 = 0;
pub const WL_JOINT: u8 = 1;

/// The span index that stands for the derive's call site.
pub const WL_CALL_SITE: u32 = 0xFFFF_FFFF;

#[repr(C)]
#[derive(Clone, Copy)]
pub struct WlInToken {
    pub kind: u8,
    pub delim: u8,
    pub spacing: u8,
    pub reserved: u8,
    pub text_off: u32,
    pub text_len: u32,
    pub end: u32,
    pub span: u32,
    pub close_span: u32,
}

// Output operations.
pub const WL_OUT_COPY: u8 = 0;
pub const WL_OUT_IDENT: u8 = 1;
pub const WL_OUT_PUNCT: u8 = 2;
pub const WL_OUT_LITERAL: u8 = 3;
pub const WL_OUT_STRING: u8 = 4;
pub const WL_OUT_GROUP: u8 = 5;

#[repr(C)]
#[derive(Clone, Copy)]
pub struct WlOutToken {
    pub op: u8,
    pub delim: u8,
    pub spacing: u8,
    pub reserved: u8,
    pub text_off: u32,
    pub text_len: u32,
    pub span: u32,
    pub end: u32,
}

// Which derive to run.
pub const WL_DERIVE_WIPELET: u32 = 0;
pub const WL_DERIVE_WIPELET_ON_DROP: u32 = 1;

// Result status.
pub const WL_STATUS_TOKENS: u32 = 0;
pub const WL_STATUS_ABORT: u32 = 1;

#[repr(C)]
pub struct WlResult {
    pub status: u32,
    pub tokens: *const WlOutToken,
    pub token_count: usize,
    pub text: *const c_char,
    pub text_len: usize,
    pub owner: *mut c_void,
}

// The layouts that `abi.h` asserts too, checked by value: the oldest
// supported Rust has no `offset_of!`.
const _: () = {
    // `N` bytes counting up from `first`. Read as a record, each field holds
    // the bytes at its own offset.
    const fn ramp<const N: usize>(first: usize) -> [u8; N] {
        let mut bytes = [0; N];
        let mut i = 0;
        while i < N {
            bytes[i] = (first + i) as u8;
            i += 1;
        }
        bytes
    }

    assert!(size_of::<WlInToken>() == 24 && align_of::<WlInToken>() == 4);
    // SAFETY: the record is plain integers without padding, of this size.
    let t: WlInToken = unsafe { transmute(ramp::<24>(0)) };
    assert!(t.kind == 0 && t.delim == 1 && t.spacing == 2 && t.reserved == 3);
    assert!(
        t.text_off == u32::from_ne_bytes(ramp(4)),
        "wl_in_token.text_off"
    );
    assert!(
        t.text_len == u32::from_ne_bytes(ramp(8)),
        "wl_in_token.text_len"
    );
    assert!(t.end == u32::from_ne_bytes(ramp(12)), "wl_in_token.end");
    assert!(t.span == u32::from_ne_bytes(ramp(16)), "wl_in_token.span");
    assert!(
        t.close_span == u32::from_ne_bytes(ramp(20)),
        "wl_in_token.close_span"
    );

    assert!(size_of::<WlOutToken>() == 20 && align_of::<WlOutToken>() == 4);
    // SAFETY: as above.
    let t: WlOutToken = unsafe { transmute(ramp::<20>(0)) };
    assert!(t.op == 0 && t.delim == 1 && t.spacing == 2 && t.reserved == 3);
    assert!(
        t.text_off == u32::from_ne_bytes(ramp(4)),
        "wl_out_token.text_off"
    );
    assert!(
        t.text_len == u32::from_ne_bytes(ramp(8)),
        "wl_out_token.text_len"
    );
    assert!(t.span == u32::from_ne_bytes(ramp(12)), "wl_out_token.span");
    assert!(t.end == u32::from_ne_bytes(ramp(16)), "wl_out_token.end");

    // A word per field, `status` padded to one. A const cannot read a
    // pointer as a number, so the integer fields are checked, and with the
    // size they leave the pointers words 1, 3 and 5, in declaration order.
    const W: usize = size_of::<usize>();
    assert!(size_of::<WlResult>() == 6 * W && align_of::<WlResult>() == W);
    // SAFETY: every field is an integer or a pointer; none is read as a
    // reference.
    let r: WlResult = unsafe { transmute(ramp::<{ 6 * W }>(0)) };
    assert!(r.status == u32::from_ne_bytes(ramp(0)), "wl_result.status");
    assert!(
        r.token_count == usize::from_ne_bytes(ramp(2 * W)),
        "wl_result.token_count"
    );
    assert!(
        r.text_len == usize::from_ne_bytes(ramp(4 * W)),
        "wl_result.text_len"
    );
};

// The `unsafe extern` spelling that the 2024 edition asks for needs Rust
// 1.82; the crate builds on older releases.
#[allow(unknown_lints, missing_unsafe_on_extern)]
extern "C" {
    /// Runs derive `derive` of the core over the input entries and fills
    /// `out`. It never unwinds: a failure comes back as an abort status.
    ///
    /// # Safety
    ///
    /// `tokens` must point to `token_count` entries and `text` to
    /// `text_len` bytes, valid for the call; `out` must be valid for writes.
    /// What `out` then points to stays valid until `wl_result_free(out)`.
    pub fn wl_expand(
        derive: u32,
        tokens: *const WlInToken,
        token_count: usize,
        text: *const c_char,
        text_len: usize,
        out: *mut WlResult,
    );
    /// Releases what `wl_expand` allocated for `out`.
    ///
    /// # Safety
    ///
    /// `out` must have been filled by `wl_expand` and not yet released, and
    /// nothing it points to may be used afterwards.
    pub fn wl_result_free(out: *mut WlResult);
}
