/*
 * Turns token buffers, output streams and model nodes into text. A single writer decides spacing
 * by remembering after each token whether the next one needs a space. The stream walk hands copied
 * entries to the buffer walk with the same writer, so spacing carries over the join. Groups are
 * flat entries with an end index, so each walk keeps a stack of open groups instead of recursing.
 * The debug functions put struct-like text around these renderings.
 */
#include "model/emit/render_text.h"

namespace wl {

namespace {

class TextWriter {
 public:
  Text out;

  void leaf(StrView s, bool joint) {
    space();
    out.append(s.data(), s.size());
    pending_space_ = !joint;
  }
  void open(Delimiter d) {
    // A None group has no visible marks, so it must leave the pending space as it was.
    if (d == Delimiter::None) return;
    space();
    out += d == Delimiter::Parenthesis ? '('
           : d == Delimiter::Brace     ? '{'
                                       : '[';
    // Braces are padded inside, also when empty, as the compiler prints
    // them.
    pending_space_ = d == Delimiter::Brace;
  }
  void close(Delimiter d) {
    if (d == Delimiter::None) return;
    if (d == Delimiter::Brace) {
      // Writes its own space instead of using the pending one, so an empty group gives `{ }` and a
      // joint mark before the brace is still set apart.
      out += " }";
    } else {
      out += d == Delimiter::Parenthesis ? ')' : ']';
    }
    pending_space_ = true;
  }

 private:
  void space() {
    if (pending_space_) out += ' ';
    pending_space_ = false;
  }
  bool pending_space_ = false;
};

// Renders token trees of `buf` into `w`, iteratively.
void render_buffer(const TokenBuffer& buf, TokenRange r, TextWriter& w) {
  Vec<TokenIndex> open;  // the groups entered, innermost last
  TokenIndex i = r.begin;
  while (true) {
    // Closing comes before the range check so that groups ending at `r.end` get their closing
    // mark; it loops because in `((a))` both groups end at the same index.
    while (!open.empty() && i >= buf[open.back()].end) {
      w.close(buf[open.back()].delim);
      open.pop_back();
    }
    if (i >= r.end) break;
    const Token& t = buf[i];
    if (t.kind == TokenKind::Group) {
      w.open(t.delim);
      open.push_back(i);
    } else {
      w.leaf(buf.text_of(i),
             t.kind == TokenKind::Punct && t.spacing == Spacing::Joint);
    }
    ++i;
  }
}

}  // namespace

Text render_tokens(const TokenBuffer& buf, TokenRange r) {
  TextWriter w;
  render_buffer(buf, r, w);
  return w.out;
}

Text render_stream(const TokenStream& s, const TokenBuffer& input) {
  TextWriter w;
  Vec<uint32_t> open;
  uint32_t i = 0;
  uint32_t n = static_cast<uint32_t>(s.toks.size());
  while (true) {
    while (!open.empty() && i >= s.toks[open.back()].end) {
      w.close(s.toks[open.back()].delim);
      open.pop_back();
    }
    if (i >= n) break;
    const OutToken& t = s.toks[i];
    StrView text(s.text.data() + t.text_off, t.text_len);
    // The meaning of `text_off` depends on the op: an offset into `s.text` for Ident, Literal and
    // String, a token index in `input` for Copy, the character itself for Punct.
    switch (t.op) {
      case OutOp::Copy: {
        TokenIndex copied(t.text_off);
        render_buffer(input, TokenRange{copied, input.next(copied)}, w);
        break;
      }
      case OutOp::Ident:
      case OutOp::Literal:
        w.leaf(text, false);
        break;
      case OutOp::Punct: {
        char c = static_cast<char>(t.text_off);
        w.leaf(StrView(&c, 1), t.spacing == Spacing::Joint);
        break;
      }
      case OutOp::String: {
        // Quotes and backslashes get a backslash and a newline becomes `\n`, so `a"b` is shown as
        // `"a\"b"`; other characters pass unchanged.
        Text lit = "\"";
        for (char c : text) {
          if (c == '"' || c == '\\') lit += '\\';
          if (c == '\n') {
            lit += "\\n";
            continue;
          }
          lit += c;
        }
        lit += '"';
        w.leaf(lit, false);
        break;
      }
      case OutOp::Group:
        w.open(t.delim);
        open.push_back(i);
        break;
    }
    ++i;
  }
  return w.out;
}

// ---- Debug renderings ---------------------------------------------------

Text debug_path(const Ast& ast, NodeIndex path) {
  const Node& p = ast[path];
  Text s = "Path { leading_colon: ";
  s += (p.flags & kFlagLeadingColon) ? "true" : "false";
  s += ", segments: [";
  for (NodeIndex seg = p.child; seg != kNone; seg = ast[seg].next) {
    if (seg != p.child) s += ", ";
    s += "PathSegment { ident: ";
    s += ast.buf.text_of(ast.buf.single_token(ast[seg].first));
    s += ", arguments: ";
    // Arguments hang off the segment as its child node: the segments of `a::b` have none, while
    // `Vec<u8>` gives `AngleBracketed(...)` around the argument tokens.
    NodeIndex args = ast[seg].child;
    if (args == kNone) {
      s += "None";
    } else {
      s += ast[args].kind == NodeKind::AngleArgs ? "AngleBracketed("
                                                 : "Parenthesized(";
      s += render_tokens(ast.buf, TokenRange{ast[args].first, ast[args].end});
      s += ')';
    }
    s += " }";
  }
  s += "] }";
  return s;
}

// The body kind is not checked and `Union` is fixed text, so the caller must pass a union's body.
Text debug_union_body(const Ast& ast, const ItemBody& body) {
  Text s = "Union { union_token: union, fields: FieldsNamed { named: [";
  bool first = true;
  for (const FieldDef& f : body.fields.fields) {
    if (!first) s += ", ";
    first = false;
    s += "Field { ident: ";
    s += f.ident != kNone ? ast.buf.text_of(f.ident) : StrView("None");
    s += ", ty: ";
    s += render_tokens(ast.buf, TokenRange{ast[f.ty].first, ast[f.ty].end});
    s += " }";
  }
  s += "] } }";
  return s;
}

Text debug_meta_list(const Ast& ast, NodeIndex meta) {
  // Needs a meta in list form, whose `aux_token` is the group; for `doc(hidden)` the `+ 1` below
  // steps past the group token, so only `hidden` is shown.
  const Token& g = ast.buf[ast[meta].aux_token()];
  Text s = "MetaList { path: ";
  s += debug_path(ast, meta_path(ast, meta));
  s += ", delimiter: ";
  s += g.delim == Delimiter::Parenthesis ? "Parenthesis"
       : g.delim == Delimiter::Brace     ? "Brace"
                                         : "Bracket";
  s += ", tokens: ";
  s += render_tokens(ast.buf, TokenRange{ast[meta].aux_token() + 1, g.end});
  s += " }";
  return s;
}

Text debug_attribute(const Ast& ast, NodeIndex attr) {
  Text s = "Attribute { style: ";
  s += (ast[attr].flags & kFlagInner) ? "Inner" : "Outer";
  s += ", meta: ";
  s += debug_meta_list(ast, attr_meta(ast, attr));
  s += " }";
  return s;
}

}  // namespace wl
