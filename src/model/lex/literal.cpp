// The contents of quoted literals: checked as the compiler's lexer checks
// them, and the value of a string literal.
#include "model/lex/literal.h"

#include "model/lex/chars.h"

namespace wl {

namespace {

// One character or escape of a quoted literal's contents.
struct Unit {
  size_t next;     // where the following unit starts
  uint32_t value;  // the character, or the byte of `\x` in byte and C kinds
  bool skipped;    // a line continuation or the CR of CRLF: no value
};

// `\u{...}`: up to six hex digits, underscores after the first, a Unicode
// scalar value. `i` is just past the `u`.
bool scan_unicode_escape(StrView s, size_t i, size_t e, Unit& u) {
  if (i >= e || s[i] != '{') return false;
  ++i;
  if (i >= e) return false;
  int first = hex_value(static_cast<unsigned char>(s[i]));
  if (first < 0) return false;
  uint32_t value = static_cast<uint32_t>(first);
  int digits = 1;
  for (++i; i < e; ++i) {
    char c = s[i];
    if (c == '_') continue;
    if (c == '}') {
      if (digits > 6 || value > 0x10FFFF ||
          (value >= 0xD800 && value <= 0xDFFF))
        return false;
      u.next = i + 1;
      u.value = value;
      return true;
    }
    int d = hex_value(static_cast<unsigned char>(c));
    if (d < 0) return false;
    // Digits past the sixth are counted but not added: `value` stays within 24 bits and cannot
    // wrap, and the count makes the closing brace fail.
    if (++digits <= 6) value = value * 16 + static_cast<uint32_t>(d);
  }
  return false;
}

// Scans the unit at `s[i]`, `i < e`, of contents ending at `e`.
bool scan_unit(StrView s, size_t i, size_t e, Quoted q, Unit& u) {
  // `value` is left unset for a skipped unit, so callers must test `skipped` before reading it.
  u.skipped = false;
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (b == '\r') {
    // The CR of CRLF is not there; a bare CR is not allowed.
    if (!is_string(q) || i + 1 >= e || s[i + 1] != '\n') return false;
    // Steps over the CR alone; the LF is then scanned as an ordinary character, so CRLF yields one
    // LF.
    u.next = i + 1;
    u.skipped = true;
    return true;
  }
  if (b != '\\') {
    size_t len;
    uint32_t c = char_at(s, i, &len);
    if (q == Quoted::Char || q == Quoted::Byte) {
      // These three are accepted in a character or byte literal only when written as escapes.
      if (c == '\n' || c == '\t' || c == '\'') return false;
    }
    if (is_bytes(q) && c >= 0x80) return false;
    if (q == Quoted::CStr && c == 0) return false;
    u.next = i + len;
    u.value = c;
    return true;
  }
  if (i + 1 >= e) return false;
  char k = s[i + 1];
  u.next = i + 2;
  switch (k) {
    case 'n':
      u.value = '\n';
      return true;
    case 'r':
      u.value = '\r';
      return true;
    case 't':
      u.value = '\t';
      return true;
    case '\\':
    case '\'':
    case '"':
      u.value = static_cast<unsigned char>(k);
      return true;
    case '0':
      u.value = 0;
      return q != Quoted::CStr;
    case 'x': {
      // Both digits must lie before `e`: with contents `\x4`, `i + 3` equals `e` and the escape is
      // refused.
      if (i + 3 >= e) return false;
      int hi = hex_value(static_cast<unsigned char>(s[i + 2]));
      int lo = hex_value(static_cast<unsigned char>(s[i + 3]));
      if (hi < 0 || lo < 0) return false;
      u.value = static_cast<uint32_t>(hi * 16 + lo);
      u.next = i + 4;
      if (q == Quoted::CStr) return u.value != 0;
      // Byte kinds take the full range up to 0xFF, while `Str` and `Char` stop at 0x7F.
      return is_bytes(q) || u.value < 0x80;
    }
    case 'u':
      // On success this replaces the `next` set above with the offset past the closing brace.
      if (!scan_unicode_escape(s, i + 2, e, u) || is_bytes(q)) return false;
      return q != Quoted::CStr || u.value != 0;
    case '\r':
    case '\n': {
      if (!is_string(q)) return false;
      size_t j = i + 1;
      if (k == '\r' && (j + 1 >= e || s[j + 1] != '\n')) return false;
      // A continuation skips the line break and the blanks after it.
      while (j < e &&
             (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r'))
        ++j;
      // May equal `e`, when the continuation is the last thing in the contents.
      u.next = j;
      u.skipped = true;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

// `CStr` is not counted here: it takes characters above 0x7F as well as `\x` bytes up to 0xFF, so
// its ban on NUL is tested separately.
bool is_bytes(Quoted q) { return q == Quoted::ByteStr || q == Quoted::Byte; }
bool is_string(Quoted q) { return q != Quoted::Char && q != Quoted::Byte; }

size_t check_quoted(StrView s, size_t b, size_t e, Quoted q, Text* out) {
  if (q == Quoted::Char || q == Quoted::Byte) {
    // Exactly one character or escape.
    Unit u;
    // Empty contents are a fault, and scan_unit must not be called with `i` at `e`.
    if (b >= e) return b;
    if (!scan_unit(s, b, e, q, u)) return b;
    // With contents `ab` the first unit is fine, and the fault is the offset of `b`, where a
    // second unit starts.
    return u.next == e ? kNoFault : u.next;
  }
  size_t i = b;
  while (i < e) {
    Unit u;
    if (!scan_unit(s, i, e, q, u)) return i;
    // Units before a fault have already been appended when it is found, so a caller that gets a
    // fault must discard `out`.
    if (out && !u.skipped) append_utf8(*out, u.value);
    i = u.next;
  }
  return kNoFault;
}

size_t check_raw(StrView s, size_t b, size_t e, Quoted q, Text* out) {
  for (size_t i = b; i < e; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r') {
      if (i + 1 >= e || s[i + 1] != '\n') return i;
      continue;
    }
    if ((is_bytes(q) && c >= 0x80) || (q == Quoted::CStr && c == 0)) return i;
    // Copies byte by byte, so multi-byte characters pass through unchanged.
    if (out) *out += static_cast<char>(c);
  }
  return kNoFault;
}

size_t quoted_end(StrView s, size_t q) {
  size_t n = s.size();
  for (size_t i = q + 1; i < n; ++i) {
    if (s[i] == '"') return i + 1;
    // Only these two escapes can mislead the search for the closing quote. In `"a\\"` the
    // backslashes are passed as a pair, so the quote after them closes the literal. Other escapes
    // are stepped through here and judged later by check_quoted.
    if (s[i] == '\\' && i + 1 < n && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
  }
  return kNoFault;
}

bool raw_span(StrView s, size_t h, RawSpan& r) {
  size_t n = s.size();
  size_t i = h;
  while (i < n && s[i] == '#') ++i;
  size_t hashes = i - h;
  if (i >= n || s[i] != '"' || hashes > 255) return false;
  // Set before the closing delimiter is found, so `r` is complete only when the result is true.
  r.body = i + 1;
  for (size_t j = r.body; j < n; ++j) {
    if (s[j] != '"') continue;
    size_t k = j + 1;
    while (k < n && k - j - 1 < hashes && s[k] == '#') ++k;
    // A quote with too few `#`s belongs to the contents: in `r##"a"#b"##` the quote after `a` is
    // followed by one where two are needed, and the search goes on. Counting stops at `hashes`, so
    // surplus `#`s stay outside the span.
    if (k - j - 1 == hashes) {
      r.stop = j;
      r.end = k;
      return true;
    }
  }
  return false;
}

bool is_suffix(StrView s, size_t i) {
  return i == s.size() || skip_identifier(s, i) == s.size();
}

void append_escaped(Text& out, uint32_t c) {
  const char* esc = nullptr;
  switch (c) {
    case 0:
      esc = "\\0";
      break;
    case '\t':
      esc = "\\t";
      break;
    case '\r':
      esc = "\\r";
      break;
    case '\n':
      esc = "\\n";
      break;
    case '\\':
      esc = "\\\\";
      break;
    case '"':
      esc = "\\\"";
      break;
    case '\'':
      esc = "\\'";
      break;
    default:
      break;
  }
  if (esc) {
    out += esc;
  } else if (is_debug_escaped(c)) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\u{";
    int shift = 20;
    while (shift > 0 && (c >> shift) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out += kHex[c >> shift & 0xF];
    out += '}';
  } else {
    append_utf8(out, c);
  }
}

bool string_literal_value(StrView lit, Text& value, StrView& suffix) {
  value.clear();
  // The encoding is checked first because the scanning below decodes characters from `lit`.
  if (lit.empty() || utf8_fault(lit) != kNoFault) return false;
  size_t end;
  size_t fault;
  if (lit[0] == '"') {
    end = quoted_end(lit, 0);
    if (end == kNoFault || !is_suffix(lit, end)) return false;
    // For `"ab"x`, `end` is 4: the contents are [1, 3) and the suffix is `x`.
    fault = check_quoted(lit, 1, end - 1, Quoted::Str, &value);
  } else if (lit[0] == 'r' && lit.size() > 1 &&
             (lit[1] == '"' || lit[1] == '#')) {
    RawSpan r;
    if (!raw_span(lit, 1, r) || !is_suffix(lit, r.end)) return false;
    end = r.end;
    fault = check_raw(lit, r.body, r.stop, Quoted::Str, &value);
  } else {
    return false;
  }
  if (fault != kNoFault) {
    // Drops what was appended before the fault, so a false result leaves `value` empty; `suffix`
    // is written only on success.
    value.clear();
    return false;
  }
  suffix = lit.substr(end);
  return true;
}

}  // namespace wl
