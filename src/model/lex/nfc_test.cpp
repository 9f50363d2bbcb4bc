/*
 * Checks append_nfc against fixed strings, one rule per table row: decomposition, ordering of
 * marks, blocking and Hangul arithmetic. A second test feeds it a run of 3000 marks.
 */
#include "model/lex/nfc.h"

#include <gtest/gtest.h>

#include <string>

namespace wl {
namespace {

// Text starts empty because append_nfc adds to what its output already holds.
std::string nfc(const std::string& s) {
  Text out;
  append_nfc(StrView(s.data(), s.size()), out);
  return std::string(out.data(), out.size());
}

TEST(NfcTest, Forms) {
  struct Case {
    const char* what;
    const char* in;
    const char* out;
  };
  // For Hangul, U+11A8 is the first trail, so U+AC00 + 1 gives U+AC01, while U+11A7 lies just
  // before the trails and stays separate.
  const Case cases[] = {
      {"ASCII", "abc_1", "abc_1"},
      {"a letter and its mark", "a\u0301", "\u00E1"},
      {"two steps", "C\u0327\u0301", "\u1E08"},
      {"a singleton", "\u212B", "\u00C5"},
      {"an excluded composite", "\u0958", "\u0915\u093C"},
      {"a nonstarter's decomposition", "\u0344", "\u0308\u0301"},
      {"the longest decomposition", "\u1F82", "\u1F82"},
      {"an excluded composite of three", "\U0001D160",
       "\U0001D158\U0001D165\U0001D16E"},
      {"marks in class order", "q\u0301\u0316", "q\u0316\u0301"},
      {"a lower class does not block", "a\u0316\u0301", "\u00E1\u0316"},
      {"an equal class blocks", "a\u0301\u0301", "\u00E1\u0301"},
      {"a leading mark", "\u0301a", "\u0301a"},
      {"Hangul lead, vowel, trail", "\u1100\u1161\u11A8", "\uAC01"},
      {"Hangul syllable and trail", "\uAC00\u11A8", "\uAC01"},
      {"not a Hangul trail", "\uAC00\u11A7", "\uAC00\u11A7"},
      {"a composition added in 16.0", "x\U000105D2\u0307", "x\U000105C9"},
      {"a mark added in 17.0", "q\u1ACF\u0316", "q\u0316\u1ACF"},
      {"two starters that compose", "\u00E9\u0BC6\u0BBE", "\u00E9\u0BCA"},
      {"its own form beyond U+0300", "\u65E5\u672C\uAC00",
       "\u65E5\u672C\uAC00"},
  };
  for (const Case& c : cases) EXPECT_EQ(nfc(c.in), c.out) << c.what;
}

// A run of marks past the short-run sort: sorted by class, and marks of one
// class keep their order.
TEST(NfcTest, LongRunsOfMarks) {
  std::string in = "a";
  for (int i = 0; i < 1000; ++i) in += "\u0301\u0316\u0300";
  // After sorting, the 1000 U+0316 come first and do not block the first U+0301, which composes
  // with the letter. Its partner U+0300 is then left alone, followed by the 999 remaining pairs.
  std::string want = "\u00E1";
  for (int i = 0; i < 1000; ++i) want += "\u0316";
  want += "\u0300";
  for (int i = 1; i < 1000; ++i) want += "\u0301\u0300";
  EXPECT_EQ(nfc(in), want);
}

}  // namespace
}  // namespace wl
