// UTF-8 and the character classes of Rust source text.
#include "model/lex/chars.h"

namespace wl {

// The lead byte gives the length and the range the second byte may have; later bytes only need 80
// to BF. After E0 the second byte starts at A0, since E0 9F BF would encode 0x7FF, which fits two
// bytes. After ED it stops at 9F to keep out U+D800 to U+DFFF, and after F4 at 8F, which ends at
// U+10FFFF. A fault is reported at the lead byte, even when a later byte is the bad one.
size_t utf8_fault(StrView s) {
  size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    // Must come before the reads below, which go up to `s[i + len - 1]`.
    if (n - i < len) return i;
    unsigned char b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < lo || b1 > hi) return i;
    for (size_t k = 2; k < len; ++k) {
      unsigned char bk = static_cast<unsigned char>(s[i + k]);
      if (bk < 0x80 || bk > 0xBF) return i;
    }
    i += len;
  }
  return kNoFault;
}

uint32_t char_at(StrView s, size_t i, size_t* len) {
  if (i >= s.size()) {
    *len = 0;
    return kEnd;
  }
  // From here on only the lead byte is looked at, so the text must have passed `utf8_fault`: a
  // lone C3 at the end would make this read past it.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  if (p[0] < 0x80) {
    *len = 1;
    return p[0];
  }
  if (p[0] < 0xE0) {
    *len = 2;
    // C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
  }
  if (p[0] < 0xF0) {
    *len = 3;
    return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  }
  *len = 4;
  return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 |
         (p[3] & 0x3Fu);
}

// Does not check `c`: a surrogate would come out as three bytes, and the caller must keep to
// U+10FFFF or below.
void append_utf8(Text& out, uint32_t c) {
  char b[4];
  size_t n;
  if (c < 0x80) {
    b[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    b[0] = static_cast<char>(0xC0 | c >> 6);
    b[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    b[0] = static_cast<char>(0xE0 | c >> 12);
    b[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    b[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | c >> 18);
    b[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    b[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    b[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out.append(StrView(b, n));
}

bool is_whitespace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E ||
         c == 0x200F || c == 0x2028 || c == 0x2029;
}

bool is_id_start(uint32_t c) { return c == '_' || is_xid_start(c); }

bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }

int hex_value(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool is_punct_char(uint32_t c) {
  // `strchr` also finds the terminating zero, and the lexer's `byte_at` gives 0 past the end, so
  // without the zero test a last `+` would become joint.
  return c < 0x80 && c != 0 &&
         strchr("=<>!~+-*/%^&|@.,;:#$?", static_cast<int>(c)) != nullptr;
}

size_t skip_id_continue(StrView s, size_t i, bool* wide) {
  for (;;) {
    // Most identifiers are ASCII: no decoding, no table.
    if (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) {
      char b = s[i];
      // Setting bit 0x20 folds upper case onto lower; `@` becomes 0x60 and `[` 0x7B, both just
      // outside the letters.
      bool letter = (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
      if (!letter && !(b >= '0' && b <= '9') && b != '_') return i;
      ++i;
      continue;
    }
    size_t len;
    uint32_t c = char_at(s, i, &len);
    if (c == kEnd || !is_xid_continue(c)) return i;
    if (wide) *wide = true;
    i += len;
  }
}

size_t skip_identifier(StrView s, size_t i, bool* wide) {
  size_t len;
  if (!is_id_start(char_at(s, i, &len))) return i;
  // `skip_id_continue` starts after the first character, so its width is noted here. `*wide` is
  // only ever set, so the caller must start it at false.
  if (wide && len > 1) *wide = true;
  return skip_id_continue(s, i + len, wide);
}

}  // namespace wl
