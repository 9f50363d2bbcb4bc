/*
 * Builds generated code as a flat list of entries, with their text in one shared string. A new
 * entry ends right after itself; a group gets its true end when closed, so whatever is pushed
 * between opening and closing becomes its content. Parsed tokens enter through `tokens`, which
 * either copies a tree by reference or rebuilds it.
 */
#include "model/emit/stream.h"

namespace wl {

// The returned reference is good only until the next push, which may move the entries, so callers
// fill it in at once.
OutToken& TokenStream::push(OutOp op, SpanIndex span) {
  OutToken t{};
  t.op = op;
  t.span = span;
  t.end = static_cast<uint32_t>(toks.size() + 1);
  toks.push_back(t);
  return toks.back();
}

uint32_t TokenStream::add_text(StrView s) {
  uint32_t off = static_cast<uint32_t>(text.size());
  text.append(s.data(), s.size());
  return off;
}

void TokenStream::ident(StrView s, SpanIndex span) {
  uint32_t off = add_text(s);
  OutToken& t = push(OutOp::Ident, span);
  t.text_off = off;
  t.text_len = static_cast<uint32_t>(s.size());
}

void TokenStream::punct(char c, Spacing spacing, SpanIndex span) {
  OutToken& t = push(OutOp::Punct, span);
  t.text_off = static_cast<unsigned char>(c);
  t.spacing = spacing;
}

void TokenStream::punct2(const char* two, SpanIndex span) {
  punct(two[0], Spacing::Joint, span);
  punct(two[1], Spacing::Alone, span);
}

void TokenStream::string_literal(StrView value, SpanIndex span) {
  uint32_t off = add_text(value);
  OutToken& t = push(OutOp::String, span);
  t.text_off = off;
  t.text_len = static_cast<uint32_t>(value.size());
}

void TokenStream::literal(StrView src, SpanIndex span) {
  uint32_t off = add_text(src);
  OutToken& t = push(OutOp::Literal, span);
  t.text_off = off;
  t.text_len = static_cast<uint32_t>(src.size());
}

size_t TokenStream::open_group(Delimiter d, SpanIndex span) {
  OutToken& t = push(OutOp::Group, span);
  t.delim = d;
  // An index, not a reference, since later pushes may move `toks`.
  return toks.size() - 1;
}

void TokenStream::close_group(size_t group) {
  toks[group].end = static_cast<uint32_t>(toks.size());
}

void TokenStream::append(const TokenStream& other) {
  uint32_t base = static_cast<uint32_t>(toks.size());
  uint32_t text_base = static_cast<uint32_t>(text.size());
  text += other.text;
  toks.reserve(toks.size() + other.toks.size());
  for (OutToken t : other.toks) {
    // With 5 entries and 12 bytes of text present, an Ident with end 1 and offset 0 becomes end 6,
    // offset 12. Copy and Punct keep a token index and a character code in `text_off`, so shifting
    // would corrupt them.
    t.end += base;
    if (t.op != OutOp::Copy && t.op != OutOp::Punct) t.text_off += text_base;
    toks.push_back(t);
  }
}

void TokenStream::token_tree(const TokenBuffer& buf, TokenIndex i) {
  tokens(buf, TokenRange{i, buf.next(i)});
}

// Iterative, so that deeply nested new groups cannot exhaust the stack.
void TokenStream::tokens(const TokenBuffer& buf, TokenRange r) {
  struct Open {
    size_t group;
    TokenIndex end;
  };
  Vec<Open> open;
  TokenIndex i = r.begin;
  while (true) {
    while (!open.empty() && i >= open.back().end) {
      close_group(open.back().group);
      open.pop_back();
    }
    if (i >= r.end) break;
    const Token& t = buf[i];
    // The entry records `origin`, not `i`, and jumping to `t.end` skips the children, which the
    // copy already covers.
    if (t.origin != kNone) {
      OutToken& o = push(OutOp::Copy, t.span);
      o.text_off = t.origin.value;
      i = t.end;
      continue;
    }
    switch (t.kind) {
      case TokenKind::Ident:
        ident(buf.text_of(i), t.span);
        break;
      case TokenKind::Punct:
        punct(buf.punct_char(i), t.spacing, t.span);
        break;
      case TokenKind::Literal:
        literal(buf.text_of(i), t.span);
        break;
      case TokenKind::Group:
        // The `++i` below enters the group's first child; the group is closed once `i` reaches
        // `t.end`, at once when it is empty.
        open.push_back(Open{open_group(t.delim, t.span), t.end});
        break;
    }
    ++i;
  }
}

}  // namespace wl
