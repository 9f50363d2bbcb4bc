// Normalization Form C: full canonical decomposition, canonical ordering of
// the combining marks, canonical composition (Unicode Standard Annex #15).
#include "model/lex/nfc.h"

namespace wl {

namespace {

// Hangul syllables decompose and compose by arithmetic.
constexpr uint32_t kSyllableBase = 0xAC00;
constexpr uint32_t kLeadBase = 0x1100;
constexpr uint32_t kVowelBase = 0x1161;
constexpr uint32_t kTrailBase = 0x11A7;
constexpr uint32_t kLeadCount = 19;
constexpr uint32_t kVowelCount = 21;
constexpr uint32_t kTrailCount = 28;
constexpr uint32_t kSyllableCount = kLeadCount * kVowelCount * kTrailCount;

// A canonical decomposition is at most this long (the tables' test checks).
constexpr size_t kMaxDecomposition = 8;
// Runs of marks up to this long are sorted in place; longer ones by count,
// so that a long run costs linear time.
constexpr size_t kShortRun = 8;
// Ranks fit six bits.
constexpr size_t kRanks = 64;

// The code point at `s[i]` of well-formed UTF-8; `i` moves past it.
uint32_t decode_utf8(StrView s, size_t& i) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  if (p[0] < 0x80) {
    i += 1;
    return p[0];
  }
  if (p[0] < 0xE0) {
    i += 2;
    return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
  }
  if (p[0] < 0xF0) {
    i += 3;
    return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  }
  i += 4;
  return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 |
         (p[3] & 0x3Fu);
}

void encode_utf8(uint32_t c, Text& out) {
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
  out.append(b, n);
}

// A character and the rank of its combining class.
struct Mark {
  uint32_t c;
  uint8_t rank;
};

// Appends the full canonical decomposition of `c`.
void decompose(uint32_t c, Vec<Mark>& out) {
  if (c - kSyllableBase < kSyllableCount) {
    uint32_t s = c - kSyllableBase;
    out.push_back(Mark{kLeadBase + s / (kVowelCount * kTrailCount), 0});
    out.push_back(
        Mark{kVowelBase + s % (kVowelCount * kTrailCount) / kTrailCount, 0});
    if (s % kTrailCount != 0)
      out.push_back(Mark{kTrailBase + s % kTrailCount, 0});
    return;
  }
  // Characters still to decompose, the next one last.
  uint32_t pending[kMaxDecomposition];
  size_t n = 0;
  pending[n++] = c;
  while (n > 0) {
    uint32_t x = pending[--n];
    uint32_t first;
    uint32_t second;
    if (n + 2 <= kMaxDecomposition && canonical_step(x, first, second)) {
      if (second != 0) pending[n++] = second;
      pending[n++] = first;
    } else {
      out.push_back(Mark{x, combining_rank(x)});
    }
  }
}

// Stable sort of a run of marks by rank.
void order_run(Mark* run, size_t n, Vec<Mark>& scratch) {
  if (n <= kShortRun) {
    for (size_t i = 1; i < n; ++i) {
      Mark m = run[i];
      size_t j = i;
      for (; j > 0 && run[j - 1].rank > m.rank; --j) run[j] = run[j - 1];
      run[j] = m;
    }
    return;
  }
  size_t starts[kRanks + 1] = {};
  for (size_t i = 0; i < n; ++i) ++starts[run[i].rank + 1];
  for (size_t r = 1; r <= kRanks; ++r) starts[r] += starts[r - 1];
  scratch.resize(n);
  for (size_t i = 0; i < n; ++i) scratch[starts[run[i].rank]++] = run[i];
  memcpy(run, scratch.data(), n * sizeof(Mark));
}

// Canonical ordering: every run of nonstarters sorted by rank.
void order_marks(Vec<Mark>& s) {
  Vec<Mark> scratch;
  size_t n = s.size();
  for (size_t i = 0; i < n;) {
    if (s[i].rank == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && s[j].rank != 0) ++j;
    if (j - i > 1) order_run(s.data() + i, j - i, scratch);
    i = j;
  }
}

uint32_t composite(uint32_t a, uint32_t b) {
  if (a - kLeadBase < kLeadCount && b - kVowelBase < kVowelCount)
    return kSyllableBase +
           ((a - kLeadBase) * kVowelCount + (b - kVowelBase)) * kTrailCount;
  if (a - kSyllableBase < kSyllableCount &&
      (a - kSyllableBase) % kTrailCount == 0 &&
      b - kTrailBase - 1 < kTrailCount - 1)
    return a + (b - kTrailBase);
  return primary_composite(a, b);
}

// Canonical composition in place: each character joins the last starter
// when nothing between them blocks it.
void compose(Vec<Mark>& s) {
  size_t n = s.size();
  if (n == 0) return;
  size_t starter = 0;
  // Above every rank: a leading nonstarter has no starter to join.
  constexpr unsigned kBlocked = 0x100;
  unsigned last = s[0].rank == 0 ? 0 : kBlocked;
  size_t kept = 1;
  for (size_t i = 1; i < n; ++i) {
    Mark m = s[i];
    if (last < m.rank || last == 0) {
      uint32_t joined = composite(s[starter].c, m.c);
      if (joined != 0) {
        s[starter].c = joined;
        continue;
      }
    }
    if (m.rank == 0) starter = kept;
    last = m.rank;
    s[kept++] = m;
  }
  s.resize(kept);
}

}  // namespace

void append_nfc(StrView s, Text& out) {
  Vec<Mark> chars;
  chars.reserve(s.size());
  for (size_t i = 0; i < s.size();) decompose(decode_utf8(s, i), chars);
  order_marks(chars);
  compose(chars);
  for (size_t i = 0; i < chars.size(); ++i) encode_utf8(chars[i].c, out);
}

}  // namespace wl
