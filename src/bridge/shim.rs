//! The Rust mirror of `abi.h`: the flat token buffer and the core's two
//! entry points. Keep the two in step.

use std::os::raw::{c_char, c_void};

use proc_macro::Delimiter;

// Token kinds of input entries.
pub const WL_GROUP: u8 = 0;
pub const WL_IDENT: u8 = 1;
pub const WL_PUNCT: u8 = 2;
pub const WL_LITERAL: u8 = 3;

/// Group delimiters, indexed by their numbers: `WL_PARENTHESIS` (0),
/// `WL_BRACE`, `WL_BRACKET`, `WL_NONE` (3).
pub const DELIMITERS: [Delimiter; 4] = [
    Delimiter::Parenthesis,
    Delimiter::Brace,
    Delimiter::Bracket,
    Delimiter::None,
];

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
#[allow(dead_code)] // the `Wipelet` derive is not registered yet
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

extern "C" {
    pub fn wl_expand(
        derive: u32,
        tokens: *const WlInToken,
        token_count: usize,
        text: *const c_char,
        text_len: usize,
        out: *mut WlResult,
    );
    pub fn wl_result_free(out: *mut WlResult);
}
