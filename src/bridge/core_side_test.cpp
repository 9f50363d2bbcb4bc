// The C entry point: a well-formed buffer expands, a malformed one is
// refused with a message, and every result is freed by the core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/abi.h"
#include "model/lexer.h"

namespace wl {
namespace {

// The shim's side, written from lexed source: entries in pre-order, spans
// numbered like the tokens.
struct ShimInput {
  std::vector<wl_in_token> tokens;
  std::string text;
};

ShimInput from_source(const char* src) {
  TokenBuffer buf;
  LexResult lexed = lex(src, buf, LexOptions{});
  EXPECT_TRUE(lexed.ok);
  ShimInput in;
  in.text = buf.text;
  for (TokenIndex i = 0; i < buf.size(); ++i) {
    const Token& t = buf[i];
    wl_in_token e{};
    e.kind = static_cast<uint8_t>(t.kind);
    e.delim = static_cast<uint8_t>(t.delim);
    e.spacing = t.spacing == Spacing::Joint ? WL_JOINT : WL_ALONE;
    e.text_off = t.text_off;
    e.text_len = t.text_len;
    e.end = t.end;
    e.span = i;
    e.close_span = i;
    in.tokens.push_back(e);
  }
  return in;
}

struct Expansion {
  uint32_t status;
  size_t token_count;
  std::string text;
};

Expansion expand(uint32_t derive, const ShimInput& in) {
  wl_result r;
  wl_expand(derive, in.tokens.data(), in.tokens.size(), in.text.data(),
            in.text.size(), &r);
  Expansion e{r.status, r.token_count, std::string(r.text, r.text_len)};
  wl_result_free(&r);
  EXPECT_EQ(r.owner, nullptr);
  return e;
}

TEST(CEntry, ExpandsAbortsAndRefuses) {
  ShimInput ok = from_source("struct S { a: u8 }");
  Expansion e = expand(WL_DERIVE_WIPELET_ON_DROP, ok);
  EXPECT_EQ(e.status, uint32_t{WL_STATUS_TOKENS});
  EXPECT_GT(e.token_count, 20u);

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
