// The shim's side of the C entry point, for the tests and the fuzz targets:
// an input buffer written from lexed source, entries in pre-order and spans
// numbered like the tokens, as the Rust shim writes the compiler's tokens.
#ifndef WIPELET_BRIDGE_SHIM_INPUT_TEST_UTIL_H
#define WIPELET_BRIDGE_SHIM_INPUT_TEST_UTIL_H

#include <string>
#include <string_view>
#include <vector>

#include "bridge/abi.h"
#include "model/lex/lexer.h"

namespace wl {

struct ShimInput {
  std::vector<wl_in_token> tokens;
  std::string text;
};

// False when `src` does not lex.
inline bool shim_input_from_source(std::string_view src, ShimInput& in) {
  TokenBuffer buf;
  if (!lex(src, buf, LexOptions{}).ok) return false;
  in.text = buf.text;
  in.tokens.clear();
  for (TokenIndex i{0}; i.value < buf.size(); ++i) {
    const Token& t = buf[i];
    wl_in_token e{};
    e.kind = static_cast<uint8_t>(t.kind);
    e.delim = static_cast<uint8_t>(t.delim);
    e.spacing = t.spacing == Spacing::Joint ? WL_JOINT : WL_ALONE;
    e.text_off = t.text_off;
    e.text_len = t.text_len;
    e.end = t.end.value;
    e.span = i.value;
    e.close_span = i.value;
    in.tokens.push_back(e);
  }
  return true;
}

// One result of the entry point, copied out before it is freed.
struct Expansion {
  uint32_t status = 0;
  std::vector<wl_out_token> tokens;
  std::string text;
  bool freed = false;  // wl_result_free cleared the owner
};

inline Expansion expand_buffer(uint32_t derive, const ShimInput& in) {
  wl_result r;
  wl_expand(derive, in.tokens.data(), in.tokens.size(), in.text.data(),
            in.text.size(), &r);
  Expansion e;
  e.status = r.status;
  e.tokens.assign(r.tokens, r.tokens + r.token_count);
  e.text.assign(r.text, r.text_len);
  wl_result_free(&r);
  e.freed = r.owner == nullptr;
  return e;
}

}  // namespace wl

#endif
