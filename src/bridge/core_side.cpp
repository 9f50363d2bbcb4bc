// The core's side of the bridge: the one C entry point. Nothing thrown
// inside the core crosses it.
#include <stdlib.h>
#include <string.h>

#include <new>

#include "base/abort.h"
#include "bridge/abi.h"
#include "expand/derive.h"

namespace wl {
namespace {

// What a result hands out; freed by wl_result_free.
struct ResultOwner {
  // A successful reply's token and text pointers point into this stream, so it must stay unchanged
  // until the result is freed.
  TokenStream stream;
  Text message;
};

// A refused buffer, with the shape rule it broke.
struct MalformedInput {
  // Only the pointer is kept, so it must outlive the throw; load_input passes string literals.
  const char* rule;
};

[[noreturn]] void refuse_input(const char* rule) { throw MalformedInput{rule}; }

// Copies the shim's entries into a token buffer, checking the tree shape so
// that no later walk can step outside it.
void load_input(const wl_in_token* in, size_t count, const char* text,
                size_t text_len, Ast& ast) {
  // Both size checks come before any entry or text is read, so an oversized count is refused
  // without touching the buffers.
  if (count >= kNoneValue) refuse_input("too many entries");
  if (text_len >= kNoneValue) refuse_input("text too long");
  ast.buf.text.assign(text, text_len);
  ast.buf.tokens.resize(count);
  // The innermost group is last. A group may not end past its parent, so the ends never increase
  // towards the back and popping from the back is enough.
  Vec<TokenIndex> open;  // ends of the groups entered
  for (size_t k = 0; k < count; ++k) {
    const wl_in_token& s = in[k];
    TokenIndex i = TokenIndex::at(k);
    while (!open.empty() && i >= open.back()) open.pop_back();
    // In `struct S { a: (u8) } ;` the parentheses at entry 5 get limit 7, the end of the braces;
    // entry 7 pops both groups and gets the buffer's end, 8.
    TokenIndex limit = open.empty() ? TokenIndex::at(count) : open.back();
    bool leaf = s.kind != WL_GROUP;
    TokenIndex end(s.end);
    if (s.kind > WL_LITERAL) refuse_input("unknown kind");
    if (s.text_off > text_len) refuse_input("text starts past the text");
    // Subtracting cannot wrap after the check above, while adding offset and length could. With 10
    // bytes of text and offset 8, a length of at most 2 passes.
    if (s.text_len > text_len - s.text_off)
      refuse_input("text runs past the text");
    // Leaves need no parent check: every group that ends at or before i is already popped, so i +
    // 1 is within the limit.
    if (leaf && end != i + 1) refuse_input("leaf not ending at the next entry");
    if (!leaf && s.delim > WL_NONE) refuse_input("unknown delimiter");
    if (!leaf && end <= i) refuse_input("group ending at itself or before");
    // The limit never exceeds the count, so the next check would also catch this; testing it first
    // gives the more exact message.
    if (!leaf && end > TokenIndex::at(count))
      refuse_input("group ending past the buffer");
    if (!leaf && end > limit) refuse_input("group ending past its parent");
    if (s.kind == WL_PUNCT && s.text_len != 1)
      refuse_input("punctuation not one character");
    if (s.kind == WL_IDENT && s.text_len == 0) refuse_input("empty identifier");
    Token& t = ast.buf.tokens[k];
    t.kind = static_cast<TokenKind>(s.kind);
    // A leaf's delimiter byte is not checked above, so it is replaced by 0 rather than cast to the
    // enum.
    t.delim = static_cast<Delimiter>(s.kind == WL_GROUP ? s.delim : 0);
    // A spacing byte other than WL_JOINT is read as Alone, not refused.
    t.spacing = s.spacing == WL_JOINT ? Spacing::Joint : Spacing::Alone;
    t.reserved = 0;
    t.text_off = s.text_off;
    t.text_len = s.text_len;
    t.end = end;
    t.span = SpanIndex(s.span);
    t.close_span = SpanIndex(s.kind == WL_GROUP ? s.close_span : s.span);
    t.origin = i;
    // An empty group ends at i + 1, so the next entry pops it at once.
    if (!leaf) open.push_back(end);
  }
  ast.input = TokenRange{TokenIndex(0), TokenIndex::at(count)};
}

// The stream's records are handed out as the reply's: the two layouts are
// one, field by field, and the codes stored in them are the ABI's.
static_assert(sizeof(OutToken) == sizeof(wl_out_token), "reply record size");
static_assert(alignof(OutToken) == alignof(wl_out_token), "reply alignment");
static_assert(offsetof(OutToken, op) == offsetof(wl_out_token, op), "op");
static_assert(offsetof(OutToken, delim) == offsetof(wl_out_token, delim),
              "delim");
static_assert(offsetof(OutToken, spacing) == offsetof(wl_out_token, spacing),
              "spacing");
static_assert(offsetof(OutToken, text_off) == offsetof(wl_out_token, text_off),
              "text_off");
static_assert(offsetof(OutToken, text_len) == offsetof(wl_out_token, text_len),
              "text_len");
static_assert(offsetof(OutToken, span) == offsetof(wl_out_token, span), "span");
static_assert(offsetof(OutToken, end) == offsetof(wl_out_token, end), "end");
static_assert(static_cast<int>(OutOp::Copy) == WL_OUT_COPY &&
                  static_cast<int>(OutOp::Ident) == WL_OUT_IDENT &&
                  static_cast<int>(OutOp::Punct) == WL_OUT_PUNCT &&
                  static_cast<int>(OutOp::Literal) == WL_OUT_LITERAL &&
                  static_cast<int>(OutOp::String) == WL_OUT_STRING &&
                  static_cast<int>(OutOp::Group) == WL_OUT_GROUP,
              "output operation codes");
// The input side relies on this too, since load_input casts the delimiter byte straight to the
// enum.
static_assert(static_cast<int>(Delimiter::Parenthesis) == WL_PARENTHESIS &&
                  static_cast<int>(Delimiter::Brace) == WL_BRACE &&
                  static_cast<int>(Delimiter::Bracket) == WL_BRACKET &&
                  static_cast<int>(Delimiter::None) == WL_NONE,
              "delimiter codes");
static_assert(static_cast<int>(Spacing::Alone) == WL_ALONE &&
                  static_cast<int>(Spacing::Joint) == WL_JOINT,
              "spacing codes");

// Only the shim reads the reply, through the C layout.
const wl_out_token* reply_tokens(const Vec<OutToken>& toks) {
  return reinterpret_cast<const wl_out_token*>(toks.data());
}

// The reply borrows the message's bytes, so the message must be complete before this call.
void set_abort(wl_result* out, ResultOwner* owner) {
  out->status = WL_STATUS_ABORT;
  out->tokens = nullptr;
  out->token_count = 0;
  out->text = owner->message.data();
  out->text_len = owner->message.size();
  out->owner = owner;
}

// Nothing is copied or allocated, so this works when memory has run out; the message must have
// static storage.
void set_static_abort(wl_result* out, const char* message) {
  out->status = WL_STATUS_ABORT;
  out->tokens = nullptr;
  out->token_count = 0;
  out->text = message;
  out->text_len = strlen(message);
  out->owner = nullptr;
}

}  // namespace
}  // namespace wl

extern "C" void wl_expand(uint32_t derive, const wl_in_token* tokens,
                          size_t token_count, const char* text, size_t text_len,
                          wl_result* out) {
  using namespace wl;
  // Declared outside the try so that the handlers can delete it; it is still null if its own
  // allocation fails.
  ResultOwner* owner = nullptr;
  try {
    owner = new ResultOwner;
    // The inner handlers need a live owner for their message. If building that message throws, the
    // outer handlers take over.
    try {
      if (derive != WL_DERIVE_WIPELET && derive != WL_DERIVE_WIPELET_ON_DROP)
        abort_expansion("unknown derive");
      Ast ast;
      load_input(tokens, token_count, text, text_len, ast);
      // The stream is stored in the owner before its pointers are taken, because the assignment
      // may replace its storage.
      owner->stream = expand_derive(ast, derive == WL_DERIVE_WIPELET
                                             ? Derive::Wipelet
                                             : Derive::WipeletOnDrop);
      out->status = WL_STATUS_TOKENS;
      out->tokens = reply_tokens(owner->stream.toks);
      out->token_count = owner->stream.toks.size();
      out->text = owner->stream.text.data();
      out->text_len = owner->stream.text.size();
      out->owner = owner;
    } catch (Abort& a) {
      owner->message = wl::move(a.message);
      set_abort(out, owner);
    } catch (const MalformedInput& m) {
      owner->message = "internal error: malformed token buffer: ";
      owner->message += m.rule;
      set_abort(out, owner);
    }
  } catch (const std::bad_alloc&) {
    delete owner;
    set_static_abort(out, "out of memory while expanding the derive");
  } catch (...) {
    delete owner;
    set_static_abort(out, "internal error while expanding the derive");
  }
}

extern "C" void wl_result_free(wl_result* out) {
  if (out == nullptr) return;
  // The cast restores the type that wl_expand allocated, so its destructor runs. A static abort
  // has a null owner, and deleting null does nothing.
  delete static_cast<wl::ResultOwner*>(out->owner);
  // Clearing the owner makes a second call on the same result harmless.
  out->owner = nullptr;
  out->tokens = nullptr;
  out->text = nullptr;
}
