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

}  // namespace
}  // namespace wl
