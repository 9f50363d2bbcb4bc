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

  // A group whose end lies past its parent's, a leaf claiming children, text
  // out of range: the buffer is refused before anything reads it.
  const char* malformed = "internal error: malformed token buffer";
  ShimInput past_parent = from_source("struct S { a: (u8) }");
  past_parent.tokens[5].end =
      static_cast<uint32_t>(past_parent.tokens.size() + 1);
  EXPECT_EQ(expand(WL_DERIVE_WIPELET_ON_DROP, past_parent).text, malformed);
  ShimInput fat_leaf = ok;
  fat_leaf.tokens[0].end = 2;
  EXPECT_EQ(expand(WL_DERIVE_WIPELET_ON_DROP, fat_leaf).text, malformed);
  ShimInput wild_text = ok;
  wild_text.tokens[1].text_off = 1u << 30;
  EXPECT_EQ(expand(WL_DERIVE_WIPELET_ON_DROP, wild_text).text, malformed);
}

}  // namespace
}  // namespace wl
