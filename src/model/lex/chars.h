// UTF-8 and the character classes of Rust source text, for the lexer, the
// literal reader and normalisation.
#ifndef WIPELET_MODEL_LEX_CHARS_H
#define WIPELET_MODEL_LEX_CHARS_H

#include <stdint.h>

#include "base/containers.h"

namespace wl {

// What `utf8_fault` returns for well-formed text, and the literal checks
// for contents without a fault.
constexpr size_t kNoFault = static_cast<size_t>(-1);
// What `char_at` returns past the end: no character, and no class has it.
constexpr uint32_t kEnd = 0x110000;

// Offset of the first byte that does not start a well-formed UTF-8
// sequence (no overlong forms, surrogates or values past U+10FFFF).
size_t utf8_fault(StrView s);
// The character at `s[i]` of well-formed UTF-8, and its length in `len`;
// kEnd (length 0) at or past the end.
uint32_t char_at(StrView s, size_t i, size_t* len);
inline uint32_t char_at(StrView s, size_t i) {
  size_t len;
  return char_at(s, i, &len);
}
void append_utf8(Text& out, uint32_t c);

// Identifier characters (Unicode XID_Start / XID_Continue).
bool is_xid_start(uint32_t c);
bool is_xid_continue(uint32_t c);
// Characters that a doc comment's string shows as `\u{..}`, as Rust's
// `char::escape_debug` does: grapheme extenders and unprintable characters.
bool is_debug_escaped(uint32_t c);

// Pattern_White_Space.
bool is_whitespace(uint32_t c);
bool is_id_start(uint32_t c);
bool is_digit(uint32_t c);
// 0 to 15, or -1 for a character that is no hex digit.
int hex_value(uint32_t c);
bool is_punct_char(uint32_t c);
// End of the identifier characters from `i` on; `*wide` is set when one of
// them is not ASCII.
size_t skip_id_continue(StrView s, size_t i, bool* wide = nullptr);
// End of an identifier at `i` (nothing if no identifier starts there).
size_t skip_identifier(StrView s, size_t i, bool* wide = nullptr);

}  // namespace wl

#endif
