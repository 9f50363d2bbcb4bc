// Fuzz target: arbitrary token buffers through the C entry point, as a
// faulty or hostile shim could hand them over. Every buffer whose shape is
// wrong (kinds, delimiters, group ends, text ranges) must be refused with
// the malformed-buffer abort, naming a rule that its counts or its first
// faulty entry break, before anything reads it; every other buffer expands
// or aborts cleanly, and what comes back must be something the shim can
// rebuild without stepping outside the input or the result.
//
// The first input byte picks the derive (bit 0) and how the rest is read
// (bits 1-2, modulo 3):
//   0  source: [edit count][edits: index:2 field value:4][Rust source]; the
//      source is lexed into a buffer as the shim would write it, then each
//      edit sets (or, for odd field bytes / 9, nudges) one field of one entry;
//   1  raw: [text length:2][text][entries as 24-byte records, as laid out];
//   2  trees: [text length:1][text][entries of 4 bytes: kind, delimiter and
//      spacing; text offset; text length; group size], made well formed.
//
//   fuzz/fuzz.sh abi SECONDS     (builds into build-fuzz/ and runs)
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/abi.h"
#include "bridge/shim_input_test_util.h"
#include "model/lex/lexer.h"

namespace {

using wl::ShimInput;

const char kMalformed[] = "internal error: malformed token buffer: ";

[[noreturn]] void fail(const char* what, size_t index) {
  fprintf(stderr, "fuzz_abi: %s (entry %zu)\n", what, index);
  abort();
}

struct Reader {
  const uint8_t* p;
  size_t n;
  bool take(void* out, size_t k) {
    if (n < k) return false;
    memcpy(out, p, k);
    p += k;
    n -= k;
    return true;
  }
  uint8_t byte() {
    uint8_t b = 0;
    take(&b, 1);
    return b;
  }
  std::string_view rest() const {
    return std::string_view(reinterpret_cast<const char*>(p), n);
  }
};

bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80                ? 1
                 : c >= 0xC2 && c < 0xE0 ? 2
                 : c >= 0xE0 && c < 0xF0 ? 3
                 : c >= 0xF0 && c < 0xF5 ? 4
                                         : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
        (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += len;
  }
  return true;
}

// The shape rules of the buffer, as `bridge/abi.h` states them: true when
// none is broken, else `broken` holds every rule that the counts or the
// first faulty entry break, any of which the refusal may name.
bool well_formed(const ShimInput& in, std::vector<const char*>& broken) {
  size_t count = in.tokens.size(), text = in.text.size();
  if (count >= WL_CALL_SITE) broken.push_back("too many entries");
  if (text >= WL_CALL_SITE) broken.push_back("text too long");
  std::vector<uint64_t> ends;  // of the groups entered
  for (size_t i = 0; i < count && broken.empty(); ++i) {
    const wl_in_token& t = in.tokens[i];
    while (!ends.empty() && i >= ends.back()) ends.pop_back();
    uint64_t limit = ends.empty() ? count : ends.back();
    auto check = [&](bool holds, const char* rule) {
      if (!holds) broken.push_back(rule);
    };
    check(t.kind <= WL_LITERAL, "unknown kind");
    check(t.text_off <= text, "text starts past the text");
    check(uint64_t{t.text_off} + t.text_len <= text, "text runs past the text");
    if (t.kind == WL_GROUP) {
      check(t.delim <= WL_NONE, "unknown delimiter");
      check(t.end > i, "group ending at itself or before");
      check(t.end <= count, "group ending past the buffer");
      check(t.end <= limit, "group ending past its parent");
      ends.push_back(t.end);
    } else {
      check(t.end == i + 1, "leaf not ending at the next entry");
    }
    check(t.kind != WL_PUNCT || t.text_len == 1,
          "punctuation not one character");
    check(t.kind != WL_IDENT || t.text_len != 0, "empty identifier");
  }
  return broken.empty();
}

// A single token of the given kind whose text is `s`, as the lexer reads it.
bool lexes_as(std::string_view s, wl::TokenKind kind) {
  wl::TokenBuffer buf;
  wl::LexResult r = wl::lex(s, buf, wl::LexOptions{});
  return r.ok && buf.size() == 1 && buf[wl::TokenIndex(0)].kind == kind &&
         buf.text == wl::StrView(s);
}

// What the shim relies on when it rebuilds the result. `strict`: the input
// came from the lexer untouched, so new tokens must be valid Rust tokens.
void check_output(const ShimInput& in, const wl::Expansion& e, bool strict) {
  std::vector<uint32_t> spans;
  for (const wl_in_token& t : in.tokens) {
    spans.push_back(t.span);
    if (t.kind == WL_GROUP) spans.push_back(t.close_span);
  }
  std::sort(spans.begin(), spans.end());
  bool utf8_input = true;
  for (const wl_in_token& t : in.tokens)
    utf8_input = utf8_input && valid_utf8(std::string_view(in.text).substr(
                                   t.text_off, t.text_len));

  std::vector<uint32_t> ends;
  for (size_t j = 0; j < e.tokens.size(); ++j) {
    const wl_out_token& t = e.tokens[j];
    while (!ends.empty() && j >= ends.back()) ends.pop_back();
    size_t limit = ends.empty() ? e.tokens.size() : ends.back();
    if (t.span != WL_CALL_SITE &&
        !std::binary_search(spans.begin(), spans.end(), t.span))
      fail("output span that no input token has", j);
    if (t.op == WL_OUT_GROUP) {
      if (t.delim > WL_NONE) fail("output group delimiter", j);
      if (t.end <= j || t.end > limit) fail("output group end", j);
      ends.push_back(t.end);
      continue;
    }
    if (t.end != j + 1) fail("output leaf end", j);
    if (t.op == WL_OUT_COPY) {
      if (t.text_off >= in.tokens.size()) fail("copy of no input token", j);
      continue;
    }
    if (t.op == WL_OUT_PUNCT) {
      if (t.text_off > 0x10FFFF ||
          (t.text_off >= 0xD800 && t.text_off < 0xE000))
        fail("punctuation is not a char", j);
      if (strict && (t.text_off == 0 || strchr("=<>!~+-*/%^&|@.,;:#$?'",
                                               int(t.text_off)) == nullptr))
        fail("punctuation char", j);
      continue;
    }
    if (t.op > WL_OUT_GROUP) fail("output operation", j);
    if (uint64_t{t.text_off} + t.text_len > e.text.size())
      fail("output text outside the result", j);
    std::string_view s =
        std::string_view(e.text).substr(t.text_off, t.text_len);
    if (utf8_input && !valid_utf8(s)) fail("output text is not UTF-8", j);
    if (!strict) continue;
    std::string_view word = s.substr(0, 2) == "r#" ? s.substr(2) : s;
    if (t.op == WL_OUT_IDENT && !lexes_as(word, wl::TokenKind::Ident))
      fail("output identifier", j);
    if (t.op == WL_OUT_LITERAL && !lexes_as(s, wl::TokenKind::Literal))
      fail("output literal", j);
  }
}

// Mode 0: lexed source, then edits.
bool from_source(Reader& r, ShimInput& in, bool& edited) {
  size_t edits = r.byte();
  struct Edit {
    uint16_t index;
    uint8_t field;
    uint32_t value;
  };
  std::vector<Edit> list;
  for (size_t k = 0; k < edits; ++k) {
    Edit e{};
    if (!r.take(&e.index, 2) || !r.take(&e.field, 1) || !r.take(&e.value, 4))
      break;
    list.push_back(e);
  }
  if (!wl::shim_input_from_source(r.rest(), in)) return false;
  edited = !list.empty() && !in.tokens.empty();
  if (in.tokens.empty()) return true;
  for (const Edit& e : list) {
    wl_in_token& t = in.tokens[e.index % in.tokens.size()];
    bool nudge = (e.field / 9) % 2 == 1;
    auto delta = static_cast<uint32_t>(static_cast<int8_t>(e.value));
    auto set8 = [&](uint8_t& f) {
      f = static_cast<uint8_t>(nudge ? f + delta : e.value);
    };
    auto set32 = [&](uint32_t& f) { f = nudge ? f + delta : e.value; };
    switch (e.field % 9) {
      case 0:
        set8(t.kind);
        break;
      case 1:
        set8(t.delim);
        break;
      case 2:
        set8(t.spacing);
        break;
      case 3:
        set8(t.reserved);
        break;
      case 4:
        set32(t.text_off);
        break;
      case 5:
        set32(t.text_len);
        break;
      case 6:
        set32(t.end);
        break;
      case 7:
        set32(t.span);
        break;
      default:
        set32(t.close_span);
        break;
    }
  }
  return true;
}

// Mode 1: entries as laid out in memory.
void from_records(Reader& r, ShimInput& in) {
  uint16_t text_len = 0;
  r.take(&text_len, 2);
  size_t k = std::min<size_t>(text_len, r.n);
  in.text.assign(r.rest().substr(0, k));
  r.p += k;
  r.n -= k;
  wl_in_token t;
  while (r.take(&t, sizeof t)) in.tokens.push_back(t);
}

// Mode 2: well-formed trees of arbitrary tokens.
void from_shapes(Reader& r, ShimInput& in) {
  size_t k = std::min<size_t>(r.byte(), r.n);
  in.text.assign(r.rest().substr(0, k));
  r.p += k;
  r.n -= k;
  size_t count = r.n / 4;
  uint32_t text = static_cast<uint32_t>(in.text.size());
  std::vector<uint32_t> ends;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t b[4];
    r.take(b, 4);
    while (!ends.empty() && i >= ends.back()) ends.pop_back();
    uint32_t limit = ends.empty() ? static_cast<uint32_t>(count) : ends.back();
    wl_in_token t{};
    t.kind = b[0] & 3;
    t.delim = (b[0] >> 2) & 3;
    t.spacing = (b[0] >> 4) & 1;
    t.text_off = b[1] % (text + 1);
    t.text_len = std::min<uint32_t>(b[2], text - t.text_off);
    t.span = i;
    t.close_span = i + 1000;
    if (t.kind == WL_PUNCT) t.text_len = 1;
    if ((t.kind == WL_PUNCT || t.kind == WL_IDENT) && t.text_off == text) {
      t.kind = WL_LITERAL;  // no text left to point at
      t.text_len = 0;
    }
    if (t.kind == WL_IDENT && t.text_len == 0) t.text_len = 1;
    t.end = t.kind == WL_GROUP ? i + 1 + b[3] % (limit - i) : i + 1;
    if (t.kind == WL_GROUP) ends.push_back(t.end);
    in.tokens.push_back(t);
  }
}

// The entry point over exact-size copies of the buffer and its text, so that
// any read past either end is an out-of-bounds read for the sanitizer.
wl::Expansion expand_exact(uint32_t derive, const ShimInput& in) {
  size_t count = in.tokens.size(), text_len = in.text.size();
  auto* tokens = static_cast<wl_in_token*>(malloc(count * sizeof(wl_in_token)));
  auto* text = static_cast<char*>(malloc(text_len));
  if (count != 0) memcpy(tokens, in.tokens.data(), count * sizeof(wl_in_token));
  if (text_len != 0) memcpy(text, in.text.data(), text_len);
  wl_result r;
  wl_expand(derive, tokens, count, text, text_len, &r);
  free(tokens);
  free(text);
  wl::Expansion e;
  e.status = r.status;
  if (r.token_count != 0) e.tokens.assign(r.tokens, r.tokens + r.token_count);
  if (r.text_len != 0) e.text.assign(r.text, r.text_len);
  wl_result_free(&r);
  e.freed = r.owner == nullptr;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r{data, size};
  uint8_t head = r.byte();
  uint32_t derive = head & 1 ? WL_DERIVE_WIPELET_ON_DROP : WL_DERIVE_WIPELET;
  ShimInput in;
  bool strict = false, built_well_formed = false;
  switch ((head >> 1) % 3) {
    case 0: {
      bool edited = false;
      if (!from_source(r, in, edited)) return 0;
      strict = !edited;
      break;
    }
    case 1:
      from_records(r, in);
      break;
    default:
      from_shapes(r, in);
      built_well_formed = true;
      break;
  }
  std::vector<const char*> broken;
  bool well = well_formed(in, broken);
  if (!well && built_well_formed)
    fail("tree builder made a malformed buffer", 0);

  wl::Expansion e = expand_exact(derive, in);
  if (!e.freed) fail("result owner not cleared", 0);
  std::string_view prefix = kMalformed;
  bool refused = e.status == WL_STATUS_ABORT &&
                 std::string_view(e.text).substr(0, prefix.size()) == prefix;
  if (well) {
    if (refused) fail("well-formed buffer refused", 0);
    if (e.status == WL_STATUS_TOKENS)
      check_output(in, e, strict);
    else if (e.status != WL_STATUS_ABORT)
      fail("result status", 0);
    else if (!e.tokens.empty())
      fail("tokens with an abort", 0);
  } else if (!refused) {
    fail("malformed buffer not refused", 0);
  } else if (std::none_of(broken.begin(), broken.end(), [&](const char* rule) {
               return std::string_view(e.text).substr(prefix.size()) == rule;
             })) {
    fail("refusal names a rule the buffer keeps", 0);
  }
  return 0;
}
