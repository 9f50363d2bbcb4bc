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
  } cases[] = {
      {"async", true, false, true},   {"await", true, false, false},
      {"dyn", true, false, false},    {"try", true, false, true},
      {"gen", true, false, false},    {"fn", false, false, false},
      {"self", false, true, true},    {"Self", false, true, true},
      {"super", false, true, true},   {"crate", false, true, true},
      {"return", false, false, true}, {"mod", false, false, false},
      {"union", false, false, false}, {"selfie", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_edition_2015_name(c.word), c.edition_2015_name) << c.word;
    EXPECT_EQ(keyword_has_role(c.word, kKeywordPathSegment), c.path_segment)
        << c.word;
    EXPECT_EQ(keyword_has_role(c.word, kKeywordStartsExpr), c.starts_expr)
        << c.word;
  }
}

}  // namespace
}  // namespace wl
