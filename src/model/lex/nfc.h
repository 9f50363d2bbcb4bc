// Identifiers in Unicode Normalization Form C, as the compiler normalises
// every identifier and lifetime it lexes (`Ident::new` too), so that two
// spellings of one name are one name.
#ifndef WIPELET_MODEL_LEX_NFC_H
#define WIPELET_MODEL_LEX_NFC_H

#include <stdint.h>

#include "base/containers.h"

namespace wl {

// Appends the NFC form of `s`, which is well-formed UTF-8, to `out`. Time
// and memory are linear in the size of `s`.
void append_nfc(StrView s, Text& out);

// The tables (generated, model/lex/xid_tables.cpp).
// The rank of `c`'s canonical combining class: 0 for a starter, and ranks
// keep the classes' order, which is all that normalisation compares.
uint8_t combining_rank(uint32_t c);
// One step of `c`'s canonical decomposition, Hangul syllables aside:
// `second` is 0 for a decomposition into one character. False when `c`
// has none.
bool canonical_step(uint32_t c, uint32_t& first, uint32_t& second);
// The primary composite of the pair (Hangul aside), or 0 when it has none.
uint32_t primary_composite(uint32_t first, uint32_t second);

}  // namespace wl

#endif
