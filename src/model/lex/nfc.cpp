// Normalization Form C: full canonical decomposition, canonical ordering of
// the combining marks, canonical composition (Unicode Standard Annex #15).
#include "model/lex/nfc.h"

#include "model/lex/chars.h"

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

// Room for the characters of a decomposition still to expand: the longest
// decompositions need four (the longest rows of nfc_test.cpp).
constexpr size_t kMaxDecomposition = 8;
// Runs of marks up to this long are sorted in place; longer ones by count,
// so that a long run costs linear time.
constexpr size_t kShortRun = 8;
// Ranks fit six bits.
constexpr size_t kRanks = 64;

// A character with the rank of its combining class above it: one word, in
// the array type the rest of the core already instantiates.
constexpr unsigned kRankShift = 21;
constexpr uint32_t kCodeBits = (uint32_t{1} << kRankShift) - 1;

WL_INLINE uint32_t with_rank(uint32_t c, uint32_t rank) {
  return c | rank << kRankShift;
}
WL_INLINE uint32_t code_of(uint32_t m) { return m & kCodeBits; }
WL_INLINE uint32_t rank_of(uint32_t m) { return m >> kRankShift; }

// Appends the full canonical decomposition of `c`.
void decompose(uint32_t c, Vec<uint32_t>& out) {
  if (c - kSyllableBase < kSyllableCount) {
    uint32_t s = c - kSyllableBase;
    out.push_back(kLeadBase + s / (kVowelCount * kTrailCount));
    out.push_back(kVowelBase + s % (kVowelCount * kTrailCount) / kTrailCount);
    if (s % kTrailCount != 0) out.push_back(kTrailBase + s % kTrailCount);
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
      out.push_back(with_rank(x, combining_rank(x)));
    }
  }
}

// Stable sort of a run of marks by rank.
void order_run(uint32_t* run, size_t n, Vec<uint32_t>& scratch) {
  if (n <= kShortRun) {
    for (size_t i = 1; i < n; ++i) {
      uint32_t m = run[i];
      size_t j = i;
      for (; j > 0 && rank_of(run[j - 1]) > rank_of(m); --j)
        run[j] = run[j - 1];
      run[j] = m;
    }
    return;
  }
  size_t starts[kRanks + 1] = {};
  for (size_t i = 0; i < n; ++i) ++starts[rank_of(run[i]) + 1];
  for (size_t r = 1; r <= kRanks; ++r) starts[r] += starts[r - 1];
  scratch.resize(n);
  for (size_t i = 0; i < n; ++i) scratch[starts[rank_of(run[i])]++] = run[i];
  memcpy(run, scratch.data(), n * sizeof(uint32_t));
}

// Canonical ordering: every run of nonstarters sorted by rank.
void order_marks(Vec<uint32_t>& s) {
  Vec<uint32_t> scratch;
  size_t n = s.size();
  for (size_t i = 0; i < n;) {
    if (rank_of(s[i]) == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && rank_of(s[j]) != 0) ++j;
    if (j - i > 1) order_run(s.data() + i, j - i, scratch);
    i = j;
  }
}

// Characters below U+0300 are starters that NFC keeps as they are, and none
// joins the character before it.
constexpr uint32_t kFirstMark = 0x300;

uint32_t composite(uint32_t a, uint32_t b) {
  if (b < kFirstMark) return 0;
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
void compose(Vec<uint32_t>& s) {
  size_t n = s.size();
  if (n == 0) return;
  size_t starter = 0;
  // Above every rank: a leading nonstarter has no starter to join.
  constexpr uint32_t kBlocked = 0x100;
  uint32_t last = rank_of(s[0]) == 0 ? 0 : kBlocked;
  size_t kept = 1;
  for (size_t i = 1; i < n; ++i) {
    uint32_t m = s[i];
    if (last < rank_of(m) || last == 0) {
      uint32_t joined = composite(code_of(s[starter]), code_of(m));
      if (joined != 0) {
        s[starter] = joined;  // a composite is a starter
        continue;
      }
    }
    if (rank_of(m) == 0) starter = kept;
    last = rank_of(m);
    s[kept++] = m;
  }
  s.resize(kept);
}

// Whether `s` is its own NFC form by what the tables show at once: text
// below U+0300 is; beyond it no character decomposes or is a mark, so that
// ordering has nothing to do, and no two neighbours compose. (A Hangul
// syllable decomposes and composes back; one that takes a trail composes
// with it.)
bool stays_nfc(StrView s) {
  uint32_t prev = 0;
  for (size_t i = 0, len = 0; i < s.size(); i += len) {
    uint32_t c = char_at(s, i, &len);
    uint32_t first;
    uint32_t second;
    if (c >= kFirstMark &&
        (combining_rank(c) != 0 || canonical_step(c, first, second) ||
         (prev != 0 && composite(prev, c) != 0)))
      return false;
    prev = c;
  }
  return true;
}

}  // namespace

void append_nfc(StrView s, Text& out) {
  if (stays_nfc(s)) {
    out.append(s);
    return;
  }
  Vec<uint32_t> chars;
  chars.reserve(s.size());
  for (size_t i = 0, len = 0; i < s.size(); i += len)
    decompose(char_at(s, i, &len), chars);
  order_marks(chars);
  compose(chars);
  for (size_t i = 0; i < chars.size(); ++i) append_utf8(out, code_of(chars[i]));
}

}  // namespace wl
