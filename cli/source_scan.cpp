// The scan walks sibling token trees: an item is its outer attributes, then
// tokens up to its end, which depends on its first words (a `;`, or a brace
// group outside angle brackets). Inline modules are entered with an
// explicit stack, so module nesting costs no native stack.
#include "cli/source_scan.h"

#include <string.h>

namespace wl {
namespace cli {

const char* derive_name(Derive d) {
  return d == Derive::Wipelet ? "Wipelet" : "WipeletOnDrop";
}

namespace {

bool is_punct(const TokenBuffer& b, TokenIndex i, TokenIndex end, char c) {
  return i < end && b[i].kind == TokenKind::Punct && b.punct_char(i) == c;
}
bool is_ident(const TokenBuffer& b, TokenIndex i, TokenIndex end,
              std::string_view w) {
  return i < end && b[i].kind == TokenKind::Ident &&
         wl::StrView(w) == b.text_of(i);
}
bool is_any_ident(const TokenBuffer& b, TokenIndex i, TokenIndex end) {
  return i < end && b[i].kind == TokenKind::Ident;
}
bool is_group(const TokenBuffer& b, TokenIndex i, TokenIndex end, Delimiter d) {
  return i < end && b[i].kind == TokenKind::Group && b[i].delim == d;
}
// `::` at `i`: a joint `:` then a `:`.
bool is_path_sep(const TokenBuffer& b, TokenIndex i, TokenIndex end) {
  return is_punct(b, i, end, ':') && b[i].spacing == Spacing::Joint &&
         is_punct(b, i + 1, end, ':');
}

// A path `a::b::c` (optional leading `::`) at `i`; returns the index past it
// and its last identifier in `last`, or `i` itself when there is none.
TokenIndex path(const TokenBuffer& b, TokenIndex i, TokenIndex end,
                TokenIndex& last) {
  TokenIndex p = i;
  if (is_path_sep(b, p, end)) p += 2;
  last = kNone;
  while (is_any_ident(b, p, end)) {
    last = p++;
    if (!is_path_sep(b, p, end)) break;
    p += 2;
  }
  return last == kNone ? i : p;
}

// The parenthesis group of `#[derive(...)]` (any path ending in `derive`),
// given the attribute's `#`; kNone for other attributes.
TokenIndex derive_list(const TokenBuffer& b, TokenIndex hash) {
  TokenIndex g = hash + 1, end = b[g].end, last;
  TokenIndex p = path(b, g + 1, end, last);
  if (last == kNone || b.text_of(last) != "derive" ||
      !is_group(b, p, end, Delimiter::Parenthesis) || b[p].end != end)
    return kNone;
  return p;
}

// Past the first `;` from `p`, or past the first brace group outside angle
// brackets when `brace_ends`.
TokenIndex to_end(const TokenBuffer& b, TokenIndex p, TokenIndex end,
                  bool brace_ends) {
  int angle = 0;
  TokenIndex prev = kNone;
  for (; p < end; prev = p, p = b.next(p)) {
    const Token& t = b[p];
    if (t.kind == TokenKind::Punct) {
      char c = b.punct_char(p);
      if (c == ';') return p + 1;
      bool after_joint = prev != kNone && b[prev].kind == TokenKind::Punct &&
                         b[prev].spacing == Spacing::Joint;
      char pc = after_joint ? b.punct_char(prev) : 0;
      if (c == '<') {
        ++angle;
      } else if (c == '>' && pc != '-' && pc != '=' && angle > 0) {
        --angle;  // `->` and `=>` close nothing
      }
    } else if (brace_ends && angle == 0 && t.kind == TokenKind::Group &&
               t.delim == Delimiter::Brace) {
      return t.end;
    }
  }
  return end;
}

class Scanner {
 public:
  explicit Scanner(ScannedFile& f) : f_(f), b_(f.buf) {}

  void run(TokenRange top) {
    stack_.push_back(Level{top.begin, top.end, kNone});
    while (!stack_.empty()) {
      Level& lv = stack_.back();
      if (lv.pos >= lv.end) {
        stack_.pop_back();
        continue;
      }
      TokenIndex body = kNone, name = kNone;
      lv.pos = item(lv.pos, lv.end, body, name);
      if (body != kNone) stack_.push_back(Level{body + 1, b_[body].end, name});
    }
  }

 private:
  // An open module: where its items continue, where they end, and its name
  // token (kNone at the top level).
  struct Level {
    TokenIndex pos, end, name;
  };
  ScannedFile& f_;
  const TokenBuffer& b_;
  std::vector<Level> stack_;  // innermost last

  // `a::b` for the open modules; built only for a derived item, so deep
  // nesting costs no more than the names written out.
  std::string module_path() const {
    std::string s;
    for (const Level& lv : stack_) {
      if (lv.name == kNone) continue;
      if (!s.empty()) s += "::";
      s += b_.text_of(lv.name);
    }
    return s;
  }

  // Our derives named in the derive list of attribute `attr` of `item`.
  void derives_in(size_t attr, ScannedItem& item) const {
    TokenIndex list = derive_list(b_, item.attrs[attr]);
    if (list == kNone) return;
    TokenIndex end = b_[list].end, last;
    TokenIndex q = list + 1;
    while (q < end) {
      TokenIndex start = q;
      q = path(b_, q, end, last);
      if (q != start && (q == end || is_punct(b_, q, end, ','))) {
        std::string_view name = b_.text_of(last);
        if (name == "Wipelet")
          item.derives.push_back(DeriveUse{Derive::Wipelet, start, attr});
        else if (name == "WipeletOnDrop")
          item.derives.push_back(DeriveUse{Derive::WipeletOnDrop, start, attr});
      }
      while (q < end && !is_punct(b_, q, end, ',')) q = b_.next(q);
      if (q < end) ++q;
    }
  }

  // A word before a function's `fn` (or an impl's `impl`): `unsafe`,
  // `async`, `default`, `safe`, and `const` when a function follows; a
  // `const` item starts with `const NAME:` instead.
  bool qualifier(TokenIndex kw, TokenIndex end) const {
    if (!is_any_ident(b_, kw, end)) return false;
    std::string_view w = b_.text_of(kw);
    if (w == "unsafe" || w == "async" || w == "default" || w == "safe")
      return true;
    return w == "const" && (is_ident(b_, kw + 1, end, "fn") ||
                            is_ident(b_, kw + 1, end, "unsafe") ||
                            is_ident(b_, kw + 1, end, "async") ||
                            is_ident(b_, kw + 1, end, "extern"));
  }

  // One item from `p`; returns the index past it. An inline module's brace
  // group is returned in `body` with the module's name token.
  TokenIndex item(TokenIndex p, TokenIndex end, TokenIndex& body,
                  TokenIndex& name) {
    ScannedItem it;
    while (is_punct(b_, p, end, '#')) {
      if (is_group(b_, p + 1, end, Delimiter::Bracket)) {
        it.attrs.push_back(p);
        derives_in(it.attrs.size() - 1, it);
        p = b_.next(p + 1);
      } else if (is_punct(b_, p + 1, end, '!') &&
                 is_group(b_, p + 2, end, Delimiter::Bracket)) {
        p = b_.next(p + 2);  // an inner attribute of the module
      } else {
        break;
      }
    }
    if (p >= end) return end;
    TokenIndex start = p;
    // Visibility and qualifiers before the item's keyword.
    if (is_ident(b_, p, end, "pub")) {
      ++p;
      if (is_group(b_, p, end, Delimiter::Parenthesis)) p = b_.next(p);
    }
    TokenIndex kw = p;
    while (qualifier(kw, end)) ++kw;
    if (is_ident(b_, kw, end, "extern") && b_.next(kw) < end &&
        b_[kw + 1].kind == TokenKind::Literal)
      kw += 2;

    TokenIndex stop;
    std::string_view word = is_any_ident(b_, kw, end)
                                ? std::string_view(b_.text_of(kw))
                                : std::string_view();
    TokenIndex after_kw = kw < end ? b_.next(kw) : end;
    bool named = is_any_ident(b_, after_kw, end);
    TokenIndex path_last;
    TokenIndex after_path = path(b_, kw, end, path_last);
    if ((word == "struct" || word == "enum" || word == "union") && named) {
      it.is_type = true;
      it.ident = after_kw;
      stop = to_end(b_, after_kw + 1, end, true);
    } else if (word == "mod" && named) {
      TokenIndex q = after_kw + 1;
      it.ident = after_kw;
      if (is_group(b_, q, end, Delimiter::Brace)) {
        body = q;
        name = after_kw;
        stop = b_.next(q);
      } else {
        stop = to_end(b_, q, end, false);
      }
    } else if (path_last != kNone && is_punct(b_, after_path, end, '!')) {
      // A macro invocation or `macro_rules! name { ... }`.
      TokenIndex q = after_path + 1;
      if (is_any_ident(b_, q, end)) it.ident = q++;
      if (is_group(b_, q, end, Delimiter::Brace))
        stop = b_.next(q);
      else
        stop = to_end(b_, q, end, false);
    } else {
      // Items that end with `;` whatever braces they hold, then the rest:
      // functions, impls, traits, extern blocks end at their brace group.
      bool semi_only =
          word == "use" || word == "static" || word == "type" ||
          word == "const" ||
          (word == "extern" && is_ident(b_, after_kw, end, "crate"));
      if (named) it.ident = after_kw;
      stop = to_end(b_, kw, end, !semi_only);
    }
    if (stop <= start) stop = b_.next(start);
    it.keyword = kw < end ? kw : kNone;
    it.rest = TokenRange{start, stop};
    if (!it.derives.empty()) {
      it.module = module_path();
      f_.items.push_back(std::move(it));
    }
    return stop;
  }
};

// Appends copies of the sibling trees [begin, end) of `from` to `to`.
void copy_trees(const TokenBuffer& from, TokenIndex begin, TokenIndex end,
                TokenBuffer& to) {
  TokenIndex first = static_cast<TokenIndex>(to.tokens.size());
  for (TokenIndex k = begin; k < end; ++k) {
    Token t = from[k];
    std::string_view text = from.text_of(k);
    t.text_off = static_cast<uint32_t>(to.text.size());
    to.text.append(text.data(), text.size());
    t.end = t.end - begin + first;
    to.tokens.push_back(t);
  }
}

}  // namespace

void scan_source(std::string_view src, ScannedFile& out) {
  // A first line `#!...` that does not open an inner attribute is a shebang,
  // which the compiler passes over: blanked, so positions stay.
  std::string blanked;
  if (src.substr(0, 2) == "#!") {
    size_t k = src.find_first_not_of(" \t\r\n", 2);
    if (k == std::string_view::npos || src[k] != '[') {
      blanked.assign(src.data(), src.size());
      for (size_t i = 0; i < blanked.size() && blanked[i] != '\n'; ++i)
        blanked[i] = ' ';
      src = blanked;
    }
  }
  LexOptions opts;
  opts.positions = &out.positions;
  LexResult lexed = lex(src, out.buf, opts);
  out.lexed = lexed.ok;
  if (!lexed.ok) {
    out.lex_error = lexed.error_pos;
    return;
  }
  Scanner(out).run(lexed.range);
}

void derive_input(const ScannedFile& file, const ScannedItem& item, size_t k,
                  Ast& ast) {
  // Derive attributes up to the one naming this derive are gone by now.
  size_t drop_upto = item.derives[k].attr;
  std::vector<bool> is_derive(item.attrs.size(), false);
  for (const DeriveUse& d : item.derives) is_derive[d.attr] = true;
  TokenIndex begin = static_cast<TokenIndex>(ast.buf.size());
  for (size_t a = 0; a < item.attrs.size(); ++a) {
    bool derive_attr =
        is_derive[a] || derive_list(file.buf, item.attrs[a]) != kNone;
    if (derive_attr && a <= drop_upto) continue;
    TokenIndex hash = item.attrs[a];
    copy_trees(file.buf, hash, file.buf.next(hash + 1), ast.buf);
  }
  copy_trees(file.buf, item.rest.begin, item.rest.end, ast.buf);
  ast.input = TokenRange{begin, static_cast<TokenIndex>(ast.buf.size())};
  ast.buf.mark_as_input(ast.input);
}

SourcePos span_position(const ScannedFile& file, SpanIndex span,
                        TokenIndex fallback) {
  if (span == kCallSite || span >= file.positions.size())
    span = file.buf[fallback].span;
  SourcePos p = file.positions[span];
  return SourcePos{p.line, p.column + 1};
}

}  // namespace cli
}  // namespace wl
