// The contents of quoted literals, for the lexer and for reading a string
// literal's value.
#ifndef WIPELET_MODEL_LEX_LITERAL_H
#define WIPELET_MODEL_LEX_LITERAL_H

#include <stdint.h>

#include "base/containers.h"

namespace wl {

// What a quoted literal may hold.
enum class Quoted : uint8_t { Str, ByteStr, CStr, Char, Byte };

bool is_bytes(Quoted q);
bool is_string(Quoted q);

// Checks the contents [b, e) of a quoted literal; appends the value of a
// `Str` to `out` when given. Returns the offset of a fault, or kNoFault.
size_t check_quoted(StrView s, size_t b, size_t e, Quoted q, Text* out);
// Checks the contents [b, e) of a raw string; appends them to `out` when
// given, CRLF as LF.
size_t check_raw(StrView s, size_t b, size_t e, Quoted q, Text* out);
// End of a `"`-delimited literal whose opening quote is at `q`: one past the
// closing quote, or kNoFault when it is missing.
size_t quoted_end(StrView s, size_t q);

// A raw string's delimiters: `h` is where its `#`s (or its quote) begin.
struct RawSpan {
  size_t body;  // first byte of the contents
  size_t stop;  // the closing quote
  size_t end;   // one past the closing `#`s
};

bool raw_span(StrView s, size_t h, RawSpan& r);
// Whether `s` from `i` on is empty or one identifier: a literal's suffix.
bool is_suffix(StrView s, size_t i);
// Appends `c` as Rust's `char::escape_debug` writes it.
void append_escaped(Text& out, uint32_t c);

// The value of a string literal token's text: `"..."` with escapes resolved,
// or `r#"..."#` taken as written. Returns false if `lit` is not a plain or
// raw string literal. `suffix` receives the characters after the closing
// quote.
bool string_literal_value(StrView lit, Text& value, StrView& suffix);

}  // namespace wl

#endif
