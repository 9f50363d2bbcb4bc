/*
 * Checks the keyword table and its lookup through `is_keyword`, `find_keyword` and
 * `keyword_has_role`. The first test compares the set of words with a list written out by hand,
 * and the second checks edition and role flags for a selection of words. A keyword added to the
 * table does not fail the first test by itself, so the list has to be extended with it.
 */
#include <gtest/gtest.h>

#include "base/text_test_util.h"
#include "model/parse/parser.h"

namespace wl {
namespace {

TEST(Keywords, EveryEditionsWordsAndNoOthers) {
  const char* keywords[] = {
      "Self",    "abstract", "as",     "async",    "await",   "become",
      "box",     "break",    "const",  "continue", "crate",   "do",
      "dyn",     "else",     "enum",   "extern",   "false",   "final",
      "fn",      "for",      "gen",    "if",       "impl",    "in",
      "let",     "loop",     "macro",  "match",    "mod",     "move",
      "mut",     "override", "priv",   "pub",      "ref",     "return",
      "self",    "static",   "struct", "super",    "trait",   "true",
      "try",     "type",     "typeof", "unsafe",   "unsized", "use",
      "virtual", "where",    "while",  "yield"};
  for (const char* k : keywords) EXPECT_TRUE(is_keyword(k)) << k;
  // Near misses for each step of the lookup: "" and "a" are too short, "macro_rules" is too long,
  // "Selfie" takes the branch for capitals, and "asy" is compared with the words in `a`.
  const char* names[] = {"",     "a",       "S",    "self_",       "Selfie",
                         "r#fn", "union",   "auto", "default",     "_",
                         "i",    "structs", "asy",  "macro_rules", "raw",
                         "safe", "ab"};
  for (const char* n : names) EXPECT_FALSE(is_keyword(n)) << n;
}

TEST(Keywords, EditionsAndRoles) {
  struct Case {
    const char* word;
    bool edition_2015_name;
    bool path_segment;
    bool starts_expr;
    bool starts_item;
  } cases[] = {
      {"async", true, false, true, false},
      {"await", true, false, false, false},
      {"dyn", true, false, false, false},
      {"try", true, false, true, false},
      {"gen", true, false, false, false},
      {"fn", false, false, false, true},
      {"self", false, true, true, false},
      {"Self", false, true, true, false},
      {"super", false, true, true, false},
      {"crate", false, true, true, false},
      {"return", false, false, true, false},
      {"mod", false, false, false, true},
      {"pub", false, false, false, true},
      {"extern", false, false, false, true},
      {"const", false, false, true, false},
      {"union", false, false, false, false},
      {"selfie", false, false, false, false},
  };
  // The last two rows are not keywords and expect false in each column.
  for (const Case& c : cases) {
    // A keyword only since 2018, which edition 2015 takes as a name.
    const KeywordRow* row = find_keyword(c.word);
    // The null check is needed because `names_in_some_edition` accepts a null row as an ordinary
    // name, which would make `union` count here.
    EXPECT_EQ(row != nullptr && names_in_some_edition(row), c.edition_2015_name)
        << c.word;
    EXPECT_EQ(keyword_has_role(c.word, kKeywordPathSegment), c.path_segment)
        << c.word;
    EXPECT_EQ(keyword_has_role(c.word, kKeywordStartsExpr), c.starts_expr)
        << c.word;
    EXPECT_EQ(keyword_has_role(c.word, kKeywordStartsItem), c.starts_item)
        << c.word;
  }
}

}  // namespace
}  // namespace wl
