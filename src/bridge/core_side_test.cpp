// The C entry point: a well-formed buffer expands, a malformed one is
// refused with a message, and every result is freed by the core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_test_util.h"
#include "bridge/abi.h"
#include "bridge/shim_input_test_util.h"

namespace wl {
namespace {

ShimInput from_source(const char* src) {
  ShimInput in;
  EXPECT_TRUE(shim_input_from_source(src, in)) << src;
  return in;
}

Expansion expand(uint32_t derive, const ShimInput& in) {
  Expansion e = expand_buffer(derive, in);
  EXPECT_TRUE(e.freed);
  return e;
}

TEST(CEntry, ExpandsAbortsAndRefuses) {
  ShimInput ok = from_source("struct S { a: u8 }");
  Expansion e = expand(WL_DERIVE_WIPELET_ON_DROP, ok);
  EXPECT_EQ(e.status, uint32_t{WL_STATUS_TOKENS});
  EXPECT_GT(e.tokens.size(), 20u);

  Expansion bad_parse = expand(WL_DERIVE_WIPELET_ON_DROP, from_source("fn"));
  EXPECT_EQ(bad_parse.status, uint32_t{WL_STATUS_TOKENS});  // compile_error!

  Expansion aborted =
      expand(WL_DERIVE_WIPELET_ON_DROP, from_source("union U { a: u8 }"));
  EXPECT_EQ(aborted.status, uint32_t{WL_STATUS_ABORT});
  EXPECT_EQ(aborted.text.rfind("Cannot generate fields for untagged union", 0),
            0u);

  EXPECT_EQ(expand(99, ok).text, "unknown derive");
}

// Each row breaks one rule of the buffer's shape and keeps every other, and
// the refusal, which comes before anything reads the buffer, names that
// rule. "struct S { a: (u8) } ;" is entries 0 `struct`,
// 1 `S`, 2 the braces (to 7), 3 `a`, 4 `:`, 5 the parentheses (to 7), 6
// `u8`, 7 `;`.
TEST(CEntry, RefusesEveryMalformedShape) {
  const ShimInput good = from_source("struct S { a: (u8) } ;");
  ASSERT_EQ(good.tokens.size(), 8u);
  ASSERT_EQ(good.tokens[5].end, 7u);
  ASSERT_EQ(expand(WL_DERIVE_WIPELET_ON_DROP, good).status,
            uint32_t{WL_STATUS_TOKENS});
  const uint32_t text_len = static_cast<uint32_t>(good.text.size());
  const std::string refused = "internal error: malformed token buffer: ";
  struct Row {
    const char* rule;
    void (*mutate)(ShimInput&, uint32_t text_len);
  } rows[] = {
      {"unknown kind",
       [](ShimInput& in, uint32_t) { in.tokens[3].kind = WL_LITERAL + 1; }},
      {"unknown delimiter",
       [](ShimInput& in, uint32_t) { in.tokens[5].delim = WL_NONE + 1; }},
      {"group ending at itself or before",
       [](ShimInput& in, uint32_t) { in.tokens[5].end = 5; }},
      {"group ending past its parent",
       [](ShimInput& in, uint32_t) { in.tokens[5].end = 8; }},
      {"group ending past the buffer",
       [](ShimInput& in, uint32_t) { in.tokens[2].end = 9; }},
      {"leaf not ending at the next entry",
       [](ShimInput& in, uint32_t) { in.tokens[0].end = 2; }},
      {"text starts past the text",
       [](ShimInput& in, uint32_t n) {
         in.tokens[5].text_off = n + 1;
         in.tokens[5].text_len = 0;
       }},
      {"text runs past the text",
       [](ShimInput& in, uint32_t n) { in.tokens[3].text_len = n; }},
      {"punctuation not one character",
       [](ShimInput& in, uint32_t) { in.tokens[4].text_len = 2; }},
      {"empty identifier",
       [](ShimInput& in, uint32_t) { in.tokens[3].text_len = 0; }},
  };
  for (const Row& row : rows) {
    ShimInput bad = good;
    row.mutate(bad, text_len);
    EXPECT_EQ(expand(WL_DERIVE_WIPELET_ON_DROP, bad).text, refused + row.rule);
  }
  // Counts the core's indexes cannot hold, refused before the entries or the
  // text are read.
  wl_result r;
  wl_expand(WL_DERIVE_WIPELET_ON_DROP, good.tokens.data(), size_t{0xFFFFFFFFu},
            good.text.data(), good.text.size(), &r);
  EXPECT_EQ(std::string(r.text, r.text_len), refused + "too many entries");
  wl_result_free(&r);
  wl_expand(WL_DERIVE_WIPELET_ON_DROP, good.tokens.data(), good.tokens.size(),
            good.text.data(), size_t{0xFFFFFFFFu}, &r);
  EXPECT_EQ(std::string(r.text, r.text_len), refused + "text too long");
  wl_result_free(&r);
}

}  // namespace
}  // namespace wl
