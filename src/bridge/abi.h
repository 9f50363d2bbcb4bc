// The flat token buffer shared by the Rust shim and the C++ core.
//
// The shim writes the compiler's token trees in pre-order: a group entry is
// followed by its contents and records the index one past its last
// descendant. Spans stay on the Rust side; entries carry indexes into the
// shim's span table. The core answers with output entries in the same
// pre-order shape: either "reuse input token n" (the compiler's own object,
// untouched) or a new token with a span index or the call-site span.
//
// The layout is mirrored by `src/bridge/shim.rs`. Both assert the records'
// sizes and offsets below when compiled, and `tests/abi_mirror.rs` compares
// every code of this header with the shim's.
#ifndef WIPELET_BRIDGE_ABI_H
#define WIPELET_BRIDGE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Token kinds of input entries. */
enum { WL_GROUP = 0, WL_IDENT = 1, WL_PUNCT = 2, WL_LITERAL = 3 };
/* Group delimiters. */
enum { WL_PARENTHESIS = 0, WL_BRACE = 1, WL_BRACKET = 2, WL_NONE = 3 };
/* Punctuation spacing. */
enum { WL_ALONE = 0, WL_JOINT = 1 };
/* The span index that stands for the derive's call site. */
#define WL_CALL_SITE 0xFFFFFFFFu

typedef struct wl_in_token {
  uint8_t kind;    /* WL_GROUP ... WL_LITERAL */
  uint8_t delim;   /* groups: WL_PARENTHESIS ... WL_NONE */
  uint8_t spacing; /* punctuation: WL_ALONE or WL_JOINT */
  uint8_t reserved;
  uint32_t text_off; /* ident (with `r#` when raw), punct char, literal text */
  uint32_t text_len;
  uint32_t end;        /* one past the last descendant (index + 1 for leaves) */
  uint32_t span;       /* index into the shim's span table */
  uint32_t close_span; /* groups: span of the closing delimiter */
} wl_in_token;

/* Output operations. */
enum {
  WL_OUT_COPY = 0,    /* reuse input token tree `text_off` whole */
  WL_OUT_IDENT = 1,   /* new identifier; text starting with `r#` is raw */
  WL_OUT_PUNCT = 2,   /* new punctuation char `text_off` */
  WL_OUT_LITERAL = 3, /* new literal parsed from its source text */
  WL_OUT_STRING = 4,  /* new string literal whose value is the text */
  WL_OUT_GROUP = 5    /* new group; contents follow up to `end` */
};

typedef struct wl_out_token {
  uint8_t op;
  uint8_t delim;
  uint8_t spacing;
  uint8_t reserved;
  uint32_t text_off; /* COPY: input index; PUNCT: the char; else text offset */
  uint32_t text_len;
  uint32_t span; /* span table index or WL_CALL_SITE */
  uint32_t end;  /* one past the last entry of this tree */
} wl_out_token;

/* Which derive to run. */
enum { WL_DERIVE_WIPELET = 0, WL_DERIVE_WIPELET_ON_DROP = 1 };
/* Result status. */
enum { WL_STATUS_TOKENS = 0, WL_STATUS_ABORT = 1 };

typedef struct wl_result {
  uint32_t status;
  const wl_out_token* tokens; /* WL_STATUS_TOKENS */
  size_t token_count;
  const char* text; /* token text, or the abort message (UTF-8) */
  size_t text_len;
  void* owner; /* pass to wl_result_free */
} wl_result;

/* Runs one derive over the input tokens. Never throws; always fills `out`. */
void wl_expand(uint32_t derive, const wl_in_token* tokens, size_t token_count,
               const char* text, size_t text_len, wl_result* out);
/* Releases what wl_expand allocated for `out`. */
void wl_result_free(wl_result* out);

#ifdef __cplusplus
}
#endif

/* The records' layout, which `shim.rs` asserts too. */
#ifdef __cplusplus
#define WL_ABI_LAYOUT(cond) static_assert(cond, #cond)
#define WL_ABI_ALIGN(type) alignof(type)
#else
#define WL_ABI_LAYOUT(cond) _Static_assert(cond, #cond)
#define WL_ABI_ALIGN(type) _Alignof(type)
#endif
WL_ABI_LAYOUT(sizeof(wl_in_token) == 24 && WL_ABI_ALIGN(wl_in_token) == 4);
WL_ABI_LAYOUT(offsetof(wl_in_token, kind) == 0);
WL_ABI_LAYOUT(offsetof(wl_in_token, delim) == 1);
WL_ABI_LAYOUT(offsetof(wl_in_token, spacing) == 2);
WL_ABI_LAYOUT(offsetof(wl_in_token, reserved) == 3);
WL_ABI_LAYOUT(offsetof(wl_in_token, text_off) == 4);
WL_ABI_LAYOUT(offsetof(wl_in_token, text_len) == 8);
WL_ABI_LAYOUT(offsetof(wl_in_token, end) == 12);
WL_ABI_LAYOUT(offsetof(wl_in_token, span) == 16);
WL_ABI_LAYOUT(offsetof(wl_in_token, close_span) == 20);

WL_ABI_LAYOUT(sizeof(wl_out_token) == 20 && WL_ABI_ALIGN(wl_out_token) == 4);
WL_ABI_LAYOUT(offsetof(wl_out_token, op) == 0);
WL_ABI_LAYOUT(offsetof(wl_out_token, delim) == 1);
WL_ABI_LAYOUT(offsetof(wl_out_token, spacing) == 2);
WL_ABI_LAYOUT(offsetof(wl_out_token, reserved) == 3);
WL_ABI_LAYOUT(offsetof(wl_out_token, text_off) == 4);
WL_ABI_LAYOUT(offsetof(wl_out_token, text_len) == 8);
WL_ABI_LAYOUT(offsetof(wl_out_token, span) == 12);
WL_ABI_LAYOUT(offsetof(wl_out_token, end) == 16);

/* A word per field (the shim's `usize` is `size_t`), `status` padded. */
#define WL_ABI_WORD sizeof(size_t)
WL_ABI_LAYOUT(sizeof(void*) == WL_ABI_WORD);
WL_ABI_LAYOUT(sizeof(wl_result) == 6 * WL_ABI_WORD &&
              WL_ABI_ALIGN(wl_result) == WL_ABI_WORD);
WL_ABI_LAYOUT(offsetof(wl_result, status) == 0);
WL_ABI_LAYOUT(offsetof(wl_result, tokens) == 1 * WL_ABI_WORD);
WL_ABI_LAYOUT(offsetof(wl_result, token_count) == 2 * WL_ABI_WORD);
WL_ABI_LAYOUT(offsetof(wl_result, text) == 3 * WL_ABI_WORD);
WL_ABI_LAYOUT(offsetof(wl_result, text_len) == 4 * WL_ABI_WORD);
WL_ABI_LAYOUT(offsetof(wl_result, owner) == 5 * WL_ABI_WORD);
#undef WL_ABI_WORD
#undef WL_ABI_ALIGN
#undef WL_ABI_LAYOUT

#endif
