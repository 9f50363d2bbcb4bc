/*
 * Turns the parsed model of a Rust item back into tokens, writes the generics and where clause of
 * impl headers, and renders tokens as text. The printers walk a model struct in source order and
 * append to the caller's TokenStream; the model holds token and node indexes into `ast`, with
 * kNone for an absent part. ensure_where_clause and append_predicates change the model instead and
 * add new tokens to `ast.buf`, so they must run before the clause is printed. Text rendering
 * starts from a buffer range or from an output stream, and both feed a TextWriter, which decides
 * the spacing. The debug functions build on that text.
 */
#include "model/print.h"

namespace wl {

// ---- Elements as written --------------------------------------------------

void print_node(const Ast& ast, NodeIndex n, TokenStream& out) {
  // A node covers the tokens [first, end). Unlike print_token, this has no kNone check, so callers
  // test an optional node first.
  out.tokens(ast.buf, TokenRange{ast[n].first, ast[n].end});
}

void print_attributes(const Ast& ast, const AttributeList& attrs,
                      TokenStream& out) {
  for (NodeIndex a : attrs) print_node(ast, a, out);
}

namespace {

void print_token(const Ast& ast, TokenIndex t, TokenStream& out) {
  // An absent token prints nothing, which lets the printers below pass optional separators and
  // keywords without testing them.
  if (t != kNone) out.token_tree(ast.buf, t);
}

void print_bounds(const Ast& ast, const Vec<Bound>& bounds, TokenStream& out) {
  for (const Bound& b : bounds) {
    print_node(ast, b.node, out);
    print_token(ast, b.sep, out);
  }
}

// A lifetime parameter's `: 'b + 'c` or a type parameter's `: Bounds`, only
// when there are bounds.
void print_colon_bounds(const Ast& ast, const GenericParamDef& p,
                        TokenStream& out) {
  // With no bounds even a written colon is dropped, so `T:` adds nothing here. Bounds on a
  // parameter that has no colon token get a new one.
  if (p.bounds.empty()) return;
  if (p.colon != kNone)
    print_token(ast, p.colon, out);
  else
    out.punct(':');
  print_bounds(ast, p.bounds, out);
}

}  // namespace

// Prints a parameter complete with its default. One order serves all kinds because parts a kind
// lacks are absent: `const N: usize = 3` goes const_tok, ident, colon, ty, eq, default_value,
// while `'a: 'b` goes lifetime, colon, bounds.
void print_generic_param(const Ast& ast, const GenericParamDef& p,
                         TokenStream& out) {
  print_attributes(ast, p.attrs, out);
  if (p.kind == GenericParamKind::Lifetime) {
    print_node(ast, p.lifetime, out);
  } else {
    print_token(ast, p.const_tok, out);
    print_token(ast, p.ident, out);
  }
  print_token(ast, p.colon, out);
  print_bounds(ast, p.bounds, out);
  if (p.ty != kNone) print_node(ast, p.ty, out);
  print_token(ast, p.eq, out);
  if (p.default_value != kNone) print_node(ast, p.default_value, out);
  print_token(ast, p.sep, out);
}

void print_generics(const Ast& ast, const GenericsDef& g, TokenStream& out) {
  print_token(ast, g.lt, out);
  for (const GenericParamDef& p : g.params) print_generic_param(ast, p, out);
  print_token(ast, g.gt, out);
}

// Prints the keyword even when there are no predicates, so a bare `where` is kept;
// print_where_clause drops it.
void print_where_clause_as_written(const Ast& ast, const WhereClauseDef& w,
                                   TokenStream& out) {
  print_token(ast, w.where_tok, out);
  for (const WherePredicate& p : w.predicates) {
    print_node(ast, p.node, out);
    print_token(ast, p.sep, out);
  }
}

// A field without a name, as in a tuple, has kNone for ident and colon, and both print nothing.
// The separator belongs to the field, so the last field carries its own trailing comma if it has
// one.
void print_field(const Ast& ast, const FieldDef& f, TokenStream& out) {
  print_attributes(ast, f.attrs, out);
  out.tokens(ast.buf, f.vis);
  print_token(ast, f.ident, out);
  print_token(ast, f.colon, out);
  print_node(ast, f.ty, out);
  print_token(ast, f.sep, out);
}

void print_field_set(const Ast& ast, const FieldSet& set, TokenStream& out) {
  // A unit set has no delimiters, so this returns before `set.group` is used as an index.
  if (set.kind == FieldSetKind::Unit) return;
  const Token& g = ast.buf[set.group];
  // The group is rebuilt around its fields so that what is printed is the
  // model, not the input's token tree.
  size_t group = out.open_group(g.delim, g.span);
  for (const FieldDef& f : set.fields) print_field(ast, f, out);
  out.close_group(group);
}

void print_variant(const Ast& ast, const VariantDef& v, TokenStream& out) {
  print_attributes(ast, v.attrs, out);
  out.tokens(ast.buf, v.vis);
  print_token(ast, v.ident, out);
  print_field_set(ast, v.fields, out);
  print_token(ast, v.eq, out);
  // print_node must not be given kNone, so a variant without `= value` is tested for here.
  if (v.discriminant != kNone) print_node(ast, v.discriminant, out);
  print_token(ast, v.sep, out);
}

void print_item(const Ast& ast, const ItemInput& item, TokenStream& out) {
  print_attributes(ast, item.attrs, out);
  out.tokens(ast.buf, item.vis);
  print_token(ast, item.body.keyword, out);
  print_token(ast, item.ident, out);
  print_generics(ast, item.generics, out);
  const ItemBody& body = item.body;
  const GenericsDef& g = item.generics;
  // Rust puts the clause before a braced body but after a tuple body: `struct S<T> where T: A { ..
  // }` against `struct S<T>(T) where T: A;`. The flag selects one of the two places, so the clause
  // is printed once.
  bool where_first = g.has_where_clause && !body.where_after_fields;
  if (where_first) print_where_clause_as_written(ast, g.where_clause, out);
  if (body.kind == BodyKind::Enum) {
    const Token& brace = ast.buf[body.brace];
    size_t group = out.open_group(brace.delim, brace.span);
    for (const VariantDef& v : body.variants) print_variant(ast, v, out);
    out.close_group(group);
  } else {
    print_field_set(ast, body.fields, out);
  }
  if (g.has_where_clause && body.where_after_fields)
    print_where_clause_as_written(ast, g.where_clause, out);
  print_token(ast, body.semi, out);
}

// ---- Implementation headers ----------------------------------------------

namespace {

// The five steps shared by both header forms; `whole` prints each parameter
// as an impl header needs it, otherwise only its name.
void print_header_generics(const Ast& ast, const GenericsDef& g, bool whole,
                           TokenStream& out) {
  // Without parameters nothing is printed, not even a written `<>`.
  if (g.params.empty()) return;
  if (g.lt != kNone)
    print_token(ast, g.lt, out);
  else
    out.punct('<');
  // Lifetimes are printed ahead of the other parameters, so the last of them may lack a separator.
  // For `<T, 'a>` the first loop prints `'a` without a comma and the second adds one before `T`,
  // giving `<'a, T,>`. Starting at true keeps a list without lifetimes from opening with a comma.
  bool ends_with_sep = true;
  for (const GenericParamDef& p : g.params) {
    if (p.kind != GenericParamKind::Lifetime) continue;
    if (whole) print_attributes(ast, p.attrs, out);
    print_node(ast, p.lifetime, out);
    if (whole) print_colon_bounds(ast, p, out);
    print_token(ast, p.sep, out);
    ends_with_sep = p.sep != kNone;
  }
  bool first = true;
  for (const GenericParamDef& p : g.params) {
    if (p.kind == GenericParamKind::Lifetime) continue;
    if (first && !ends_with_sep) out.punct(',');
    first = false;
    if (whole) {
      print_attributes(ast, p.attrs, out);
      print_token(ast, p.const_tok, out);
      print_token(ast, p.ident, out);
      // A const parameter has a type after its colon, not bounds. Defaults are left out for both
      // kinds, since Rust does not allow them in impl generics.
      if (p.kind == GenericParamKind::Const) {
        print_token(ast, p.colon, out);
        print_node(ast, p.ty, out);
      } else {
        print_colon_bounds(ast, p, out);
      }
    } else {
      print_token(ast, p.ident, out);
    }
    print_token(ast, p.sep, out);
  }
  if (g.gt != kNone)
    print_token(ast, g.gt, out);
  else
    out.punct('>');
}

}  // namespace

void print_impl_generics(const Ast& ast, const GenericsDef& g,
                         TokenStream& out) {
  print_header_generics(ast, g, true, out);
}

void print_type_generics(const Ast& ast, const GenericsDef& g,
                         TokenStream& out) {
  print_header_generics(ast, g, false, out);
}

void print_where_clause(const Ast& ast, const GenericsDef& g,
                        TokenStream& out) {
  if (!g.has_where_clause || g.where_clause.predicates.empty()) return;
  print_where_clause_as_written(ast, g.where_clause, out);
}

// Creates an empty clause with a new `where` token if `g` has none; a later call returns that same
// clause. The reference points into `g` itself, so it stays valid while tokens are added to
// `ast.buf`, but not if `g` is moved.
WhereClauseDef& ensure_where_clause(Ast& ast, GenericsDef& g) {
  if (!g.has_where_clause) {
    g.has_where_clause = true;
    g.where_clause = WhereClauseDef{};
    g.where_clause.where_tok = ast.buf.add_ident("where", kCallSite);
  }
  return g.where_clause;
}

// Predicates are added by node index, so they must belong to this `ast`. `predicates` must not be
// the clause's own list, which grows during the loop.
void append_predicates(Ast& ast, WhereClauseDef& clause,
                       const Vec<WherePredicate>& predicates) {
  for (const WherePredicate& p : predicates) {
    // The comma is added just before a push, to a predecessor that has none. Appending `B` and `C`
    // to `where A` gives `A, B, C` without a trailing comma, and a clause already ending in a
    // comma gets no second one.
    if (!clause.predicates.empty() && clause.predicates.back().sep == kNone)
      clause.predicates.back().sep =
          ast.buf.add_punct(',', Spacing::Alone, kCallSite);
    clause.predicates.push_back(WherePredicate{p.node, kNone});
  }
}

// ---- Text ------------------------------------------------------------------

namespace {

// Joins tokens with single spaces. A space is not written after a token but remembered in
// pending_space_, so what follows decides whether it appears: `(a)` gets none before `)`, and the
// joint first half of `::` asks for none after it.
class TextWriter {
 public:
  Text out;

  void leaf(StrView s, bool joint) {
    space();
    out.append(s.data(), s.size());
    pending_space_ = !joint;
  }
  void open(Delimiter d) {
    // An invisible group writes nothing and leaves the pending space as it was, so its contents
    // read as if ungrouped.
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
      // The space is written without looking at pending_space_, so an empty pair of braces gives
      // `{ }` with one space, not two.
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
    // Groups end by index, not by a closing token, so one position may close several: for `((a))`
    // in tokens 0 to 2, i = 3 closes both. This must run before the range check, or groups ending
    // at r.end would stay open.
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

// The same walk as render_buffer, over output tokens, whose groups also record their end. `input`
// must be the buffer that the stream's copies refer to.
Text render_stream(const TokenStream& s, const TokenBuffer& input) {
  TextWriter w;
  Vec<uint32_t> open;
  uint32_t i = 0;
  uint32_t n = static_cast<uint32_t>(s.toks.size());
  while (true) {
    while (!open.empty() && i >= s.toks[open.back()].end) {
      w.close(static_cast<Delimiter>(s.toks[open.back()].delim));
      open.pop_back();
    }
    if (i >= n) break;
    const wl_out_token& t = s.toks[i];
    StrView text(s.text.data() + t.text_off, t.text_len);
    switch (t.op) {
      case WL_OUT_COPY:
        // For a copy, text_off is a token index in `input`, and next() extends the range over the
        // contents when that token is a group.
        render_buffer(input, TokenRange{t.text_off, input.next(t.text_off)}, w);
        break;
      case WL_OUT_IDENT:
      case WL_OUT_LITERAL:
        w.leaf(text, false);
        break;
      case WL_OUT_PUNCT: {
        char c = static_cast<char>(t.text_off);
        w.leaf(StrView(&c, 1), t.spacing == WL_JOINT);
        break;
      }
      case WL_OUT_STRING: {
        // The token holds the string's value, not its source, so the quotes are added here and
        // inner quotes, backslashes and newlines are escaped: `a"b` becomes `"a\"b"`.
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
      case WL_OUT_GROUP:
        w.open(static_cast<Delimiter>(t.delim));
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
  // Segments form a linked list: p.child is the first, `next` leads on and kNone ends it. A
  // segment's own child, if present, holds its arguments.
  for (NodeIndex seg = p.child; seg != kNone; seg = ast[seg].next) {
    if (seg != p.child) s += ", ";
    s += "PathSegment { ident: ";
    s += ast.buf.text_of(ast[seg].first);
    s += ", arguments: ";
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
  const Token& g = ast.buf[ast[meta].aux];
  Text s = "MetaList { path: ";
  s += debug_path(ast, meta_path(ast, meta));
  s += ", delimiter: ";
  s += g.delim == Delimiter::Parenthesis ? "Parenthesis"
       : g.delim == Delimiter::Brace     ? "Brace"
                                         : "Bracket";
  s += ", tokens: ";
  // `aux` is the index of the delimiter group, so the contents run from aux + 1 to the group's
  // end; starting at aux would render the delimiters too.
  s += render_tokens(ast.buf, TokenRange{ast[meta].aux + 1, g.end});
  s += " }";
  return s;
}

Text debug_attribute(const Ast& ast, NodeIndex attr) {
  Text s = "Attribute { style: ";
  s += (ast[attr].flags & kFlagInner) ? "Inner" : "Outer";
  s += ", meta: ";
  // The meta is handled as a list, so it must be one that has a delimiter group.
  s += debug_meta_list(ast, attr_meta(ast, attr));
  s += " }";
  return s;
}

}  // namespace wl
