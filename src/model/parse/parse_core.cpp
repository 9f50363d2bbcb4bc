// Cursor, errors and entry points of the parser.
#include <string.h>

#include "model/parse/parser.h"

namespace wl {

namespace {

// Each row stringizes its word, and `sizeof #word - 1` leaves out the terminating zero, so `as`
// gets a view of length 2.
constexpr KeywordRow kKeywords[] = {
#define WL_KEYWORD_ROW(word, edition, roles) \
  {StrView(#word, sizeof #word - 1), edition, roles},
    WL_KEYWORDS(WL_KEYWORD_ROW)
#undef WL_KEYWORD_ROW
};
constexpr size_t kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];

// Compares neighbours for strictly ascending order, so a duplicate word fails as well. For `as`
// and `async` the common prefix is k = 2, which is all of the first word but not of the second, so
// the pair is in order.
constexpr bool keywords_in_byte_order() {
  for (size_t i = 1; i < kKeywordCount; ++i) {
    StrView a = kKeywords[i - 1].word, b = kKeywords[i].word;
    size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    bool less =
        k < b.size() && (k == a.size() || static_cast<unsigned char>(a[k]) <
                                              static_cast<unsigned char>(b[k]));
    if (!less) return false;
  }
  return true;
}
static_assert(keywords_in_byte_order(),
              "WL_KEYWORDS must be in byte order: the lookup by first letter "
              "relies on it");

// Most identifiers the parser meets are looked up, so a word is only
// compared with the keywords of its length range and first letter:
// `first[c]` is the first row whose word starts at or after 'a' + c.
struct KeywordIndex {
  size_t shortest = 255, longest = 0;
  // One entry for each letter and one more, so that `first[c + 1]` also exists as the end of the
  // range for `z`.
  uint8_t first[27] = {};
};

constexpr KeywordIndex index_keywords() {
  KeywordIndex x;
  size_t row = 0;
  // `row` never moves back, which works because the table is sorted. A letter without keywords
  // gets the same value as the next letter and so an empty range.
  for (int c = 0; c <= 26; ++c) {
    while (row < kKeywordCount && kKeywords[row].word[0] < 'a' + c) ++row;
    // The row number has to fit in a byte, so the table may hold at most 255 rows.
    x.first[c] = static_cast<uint8_t>(row);
  }
  for (const KeywordRow& k : kKeywords) {
    if (k.word.size() < x.shortest) x.shortest = k.word.size();
    if (k.word.size() > x.longest) x.longest = k.word.size();
  }
  return x;
}

constexpr KeywordIndex kKeywordIndex = index_keywords();

}  // namespace

const KeywordRow* find_keyword(StrView word) {
  const KeywordIndex& x = kKeywordIndex;
  // This also turns away the empty word, so `word[0]` below has a character to read.
  if (word.size() < x.shortest || word.size() > x.longest) return nullptr;
  char c = word[0];
  // Where `char` is signed, the first byte of a non-ASCII name is negative and passes this test;
  // it is then compared with the rows before 'a' and matches none.
  if (c > 'z') return nullptr;
  // Words before 'a' (`Self`) come first.
  size_t begin = c < 'a' ? 0 : x.first[c - 'a'];
  size_t end = c < 'a' ? x.first[0] : x.first[c - 'a' + 1];
  // For `match`, c - 'a' is 12, so the rows from `first[12]` up to `first[13]` are compared, which
  // are the words in `m`.
  for (size_t i = begin; i < end; ++i)
    if (kKeywords[i].word == word) return &kKeywords[i];
  return nullptr;
}

// ---- Arena --------------------------------------------------------------

NodeIndex Ast::add_node(NodeKind kind, TokenIndex first) {
  Node n{};
  n.kind = kind;
  n.first = first;
  // A new node covers no tokens; whoever builds it sets `end` once its last token has been read.
  n.end = first;
  n.child = kNone;
  n.last_child = kNone;
  n.next = kNone;
  n.aux = kNoneValue;
  nodes.push_back(n);
  return NodeIndex::at(nodes.size() - 1);
}

// Appends in constant time through `last_child`, keeping children in the order they are added.
// Siblings are linked through the child's own `next`, so a node can be in one child list at a
// time.
void Ast::add_child(NodeIndex parent, NodeIndex child) {
  Node& p = nodes[parent.value];
  if (p.last_child == kNone)
    p.child = child;
  else
    nodes[p.last_child.value].next = child;
  p.last_child = child;
}

NodeIndex Ast::child_of_kind(NodeIndex n, NodeKind kind) const {
  for (NodeIndex c = nodes[n.value].child; c != kNone; c = nodes[c.value].next)
    if (nodes[c.value].kind == kind) return c;
  return kNone;
}

const char* node_kind_name(NodeKind k) {
  static const char* const names[] = {
#define WL_NODE_NAME(name) #name,
      WL_NODE_KINDS(WL_NODE_NAME)
#undef WL_NODE_NAME
  };
  // Relies on the enumerators counting up from 0 in the order of WL_NODE_KINDS.
  return names[static_cast<int>(k)];
}

// ---- Cursor -------------------------------------------------------------

Parser::Parser(Ast& a, TokenRange range, SpanIndex s)
    : ast(a), pos(range.begin), end(range.end), scope(s) {}

Parser::DepthGuard::DepthGuard(Parser& parser) : p(parser) {
  if (++p.depth > kMaxDepth) {
    // A constructor that throws gets no destructor call, so the count is taken back here before
    // `fail` throws.
    --p.depth;
    p.fail("nesting is too deep");
  }
}

// Steps over k trees with `ast.buf.next`, not over k raw tokens, and gives kNone when that reaches
// the end of the current range. The cursor stays where it is.
TokenIndex Parser::peek(uint32_t k) const {
  TokenIndex i = pos;
  while (k > 0 && i < end) {
    i = ast.buf.next(i);
    --k;
  }
  return i < end ? i : kNone;
}

// The predicates built on this judge the token that `single_token` finds for the tree, whereas
// `peek_group` and `lifetime_trees` start from the tree itself.
TokenIndex Parser::peek_token(uint32_t k) const {
  TokenIndex i = peek(k);
  return i == kNone ? kNone : ast.buf.single_token(i);
}

bool Parser::peek_punct(char c, uint32_t k) const {
  TokenIndex i = peek_token(k);
  return i != kNone && tok(i).kind == TokenKind::Punct &&
         ast.buf.punct_char(i) == c;
}

// The first character must be joined to the second, so `= =` is not `==`. What follows the second
// is not checked: `..` also matches at the start of `..=`, and a caller that must tell them apart
// tests the longer one first.
bool Parser::peek_punct2(const char* two, uint32_t k) const {
  TokenIndex i = peek_token(k);
  return i != kNone && tok(i).kind == TokenKind::Punct &&
         tok(i).spacing == Spacing::Joint && ast.buf.punct_char(i) == two[0] &&
         peek_punct(two[1], k + 1);
}

bool Parser::peek_punct3(const char* three, uint32_t k) const {
  // The two-character test has to come first: it proves that the token at k + 1 exists before its
  // spacing is read.
  return peek_punct2(three, k) &&
         tok(peek_token(k + 1)).spacing == Spacing::Joint &&
         peek_punct(three[2], k + 2);
}

bool Parser::peek_lone_eq() const {
  return peek_punct('=') && !peek_punct2("==") && !peek_punct2("=>");
}

bool Parser::peek_keyword(const char* kw, uint32_t k) const {
  TokenIndex i = peek_token(k);
  // Compares the text without asking `find_keyword`, so contextual words such as `raw` can be
  // tested too.
  return i != kNone && tok(i).kind == TokenKind::Ident && text(i) == kw;
}

bool Parser::peek_any_ident(uint32_t k) const {
  TokenIndex i = peek_token(k);
  return i != kNone && tok(i).kind == TokenKind::Ident;
}

bool Parser::peek_ident(uint32_t k) const {
  TokenIndex i = peek_token(k);
  if (i == kNone || tok(i).kind != TokenKind::Ident) return false;
  return names_in_some_edition(find_keyword(text(i)));
}

bool Parser::peek_lifetime(uint32_t k) const { return lifetime_trees(k) != 0; }

// Returns how many trees the lifetime takes up: 2 for a quote followed by a name, 1 for an
// invisible group holding both, 0 when there is none.
uint32_t Parser::lifetime_trees(uint32_t k) const {
  auto is_quote = [&](TokenIndex i) {
    return tok(i).kind == TokenKind::Punct && ast.buf.punct_char(i) == '\'' &&
           tok(i).spacing == Spacing::Joint;
  };
  TokenIndex i = peek(k);
  if (i == kNone) return 0;
  if (is_quote(i)) return peek_any_ident(k + 1) ? 2 : 0;
  // A group, out of any around it alone, that holds `'` and a name and
  // nothing else.
  TokenIndex g = ast.buf.unwrap_invisible(i);
  const Token& group = tok(g);
  if (group.kind != TokenKind::Group || group.delim != Delimiter::None)
    return 0;
  TokenIndex quote = g + 1;
  // The size test runs first and keeps both reads inside the group. With the group at 10, the
  // quote is 11, the name 12 and `end` must be 13.
  return quote + 2 == group.end && is_quote(quote) &&
                 tok(quote + 1).kind == TokenKind::Ident
             ? 1
             : 0;
}

bool Parser::peek_group(Delimiter d, uint32_t k) const {
  TokenIndex i = peek(k);
  if (i == kNone) return false;
  const Token& t = tok(i);
  return t.kind == TokenKind::Group && t.delim == d;
}

bool Parser::peek_literal(uint32_t k) const {
  TokenIndex i = peek_token(k);
  return i != kNone && tok(i).kind == TokenKind::Literal;
}

// Narrows the cursor to the contents of the group. `scope` becomes the closing delimiter, where
// errors at the end of the contents are then reported. The old position is not saved, as
// `leave_group` derives it from the group token.
Parser::GroupCursor Parser::enter_group(TokenIndex g) {
  GroupCursor outer{end, scope};
  pos = g + 1;
  end = tok(g).end;
  scope = tok(g).close_span;
  return outer;
}

void Parser::leave_group(TokenIndex g, GroupCursor outer) {
  // Must run while `end` is still that of the group, since leftovers are measured against it.
  if (!at_end()) fail("unexpected token");
  pos = tok(g).end;
  end = outer.end;
  scope = outer.scope;
}

// At the end of the range the cursor stays put and the index returned is not a token of the range,
// so callers peek first.
TokenIndex Parser::bump() {
  TokenIndex i = pos;
  if (i < end) pos = ast.buf.next(i);
  return i;
}

TokenIndex Parser::bump_token() { return ast.buf.single_token(bump()); }

void Parser::bump_n(uint32_t n) {
  while (n-- > 0) bump();
}

bool Parser::consume_punct(char c) {
  if (!peek_punct(c)) return false;
  bump();
  return true;
}

bool Parser::consume_punct2(const char* two) {
  if (!peek_punct2(two)) return false;
  bump_n(2);
  return true;
}

bool Parser::consume_keyword(const char* kw) {
  if (!peek_keyword(kw)) return false;
  bump();
  return true;
}

TokenIndex Parser::parse_punct(char c) {
  // `fail_missing` throws, so the bump below is reached on a match alone.
  if (!peek_punct(c)) fail_missing(StrView(&c, 1));
  return bump_token();
}

// Returns the first of the two tokens; the second is the one after it.
TokenIndex Parser::parse_punct2(const char* two) {
  if (!peek_punct2(two)) fail_missing(StrView(two, 2));
  TokenIndex first = bump_token();
  bump();
  return first;
}

TokenIndex Parser::parse_keyword(const char* kw) {
  if (!peek_keyword(kw)) fail_missing(kw);
  return bump_token();
}

TokenIndex Parser::parse_ident() {
  if (peek_ident()) return bump_token();
  // Needs no return after it: the failure functions all end in `fail_at_span`, which throws.
  fail_expected_ident();
}

void Parser::fail_expected_ident() {
  // An identifier that `peek_ident` refused is a keyword, so at `fn` the message names it. `_`
  // gets the plain message.
  if (peek_any_ident() && token_text() != "_") {
    Text m = "expected identifier, found keyword `";
    m += token_text();
    m += '`';
    fail(m);
  }
  fail("expected identifier");
}

TokenIndex Parser::parse_any_ident() {
  if (!peek_any_ident()) fail("expected identifier");
  return bump_token();
}

TokenIndex Parser::parse_group(Delimiter d) {
  if (!peek_group(d)) {
    // The cases need no `break` because `fail` throws.
    switch (d) {
      case Delimiter::Parenthesis:
        fail("expected parentheses");
      case Delimiter::Brace:
        fail("expected curly braces");
      case Delimiter::Bracket:
        fail("expected square brackets");
      case Delimiter::None:
        fail("expected invisible group");
    }
  }
  return bump();
}

NodeIndex Parser::start_node_with_attrs(NodeKind kind, TokenIndex first,
                                        const AttributeList& attrs) {
  // `first` is passed in because the cursor already stands behind the attributes, which the node
  // should cover and hold as its first children.
  NodeIndex n = start_node_at(kind, first);
  for (NodeIndex a : attrs) add_child(n, a);
  return n;
}

void Parser::parse_expr_path_into(NodeIndex owner) {
  if (peek_punct('<'))
    parse_qualified_path(owner, true);
  else
    add_child(owner, parse_expr_path());
}

// ---- Errors -------------------------------------------------------------

void Parser::fail(StrView message) {
  if (!at_end()) fail_at(pos, message);
  Text m = "unexpected end of input, ";
  m.append(message.data(), message.size());
  fail_at_span(scope, m);
}

void Parser::fail_at(TokenIndex t, StrView message) {
  fail_at_span(tok(t).span, message);
}

void Parser::fail_at_span(SpanIndex span, StrView message) {
  // The text is copied before the throw because the view may point into a caller's local `Text`,
  // which unwinding destroys. The exception itself carries nothing; `run_parser` picks up `error`.
  error.message.assign(message.data(), message.size());
  error.start = error.end = span;
  throw ParseFailure{};
}

void Parser::fail_expected(const char* what) {
  Text m = "expected ";
  m += what;
  fail(m);
}

// Differs from `fail` at the end of the range: the message keeps its form "expected `,`" without
// the prefix about the end of input.
void Parser::fail_missing(StrView token) {
  Text m = "expected `";
  m.append(token.data(), token.size());
  m += '`';
  if (!at_end()) fail_at(pos, m);
  fail_at_span(scope, m);
}

// ---- Entry points -------------------------------------------------------

namespace {

// Runs one production over a whole range; leftovers are "unexpected token".
template <class F>
bool run_parser(Parser& p, SpannedError& err, F&& f) {
  try {
    f();
    // Thrown inside the `try`, so leftovers reach the caller through `err` like other failures.
    // `err` is written on failure alone, and nodes already added to the arena stay there.
    if (!p.at_end()) p.fail("unexpected token");
    return true;
  } catch (const ParseFailure&) {
    err = p.error;
    return false;
  }
}

}  // namespace

bool parse_item_input(Ast& ast, TokenRange range, ItemInput& out,
                      SpannedError& err) {
  Parser p(ast, range, kCallSite);
  return run_parser(p, err, [&] { p.parse_item(out); });
}

bool parse_where_predicate(Ast& ast, TokenRange range, SpanIndex scope,
                           NodeIndex& out, SpannedError& err) {
  Parser p(ast, range, scope);
  return run_parser(p, err, [&] { out = p.parse_where_predicate(); });
}

bool parse_meta_list(Ast& ast, TokenIndex group, Vec<MetaEntry>& out,
                     SpannedError& err) {
  const Token& g = ast.buf[group];
  // The range is the contents of the group without the group token, and errors at its end point to
  // the closing delimiter.
  Parser p(ast, TokenRange{group + 1, g.end}, g.close_span);
  return run_parser(p, err, [&] {
    while (!p.at_end()) {
      MetaEntry e;
      e.meta = p.parse_meta_strict();
      // A trailing comma is optional: `a, b` leaves the last `sep` unset, `a, b,` sets both, and
      // an empty list gives no entries. If a later entry fails, the earlier ones remain in `out`.
      if (!p.at_end()) e.sep = p.parse_punct(',');
      out.push_back(e);
    }
  });
}

bool parse_where_predicate_list(Ast& ast, TokenRange range, SpanIndex scope,
                                Vec<WherePredicate>& out, SpannedError& err) {
  Parser p(ast, range, scope);
  return run_parser(p, err, [&] {
    while (!p.at_end()) {
      WherePredicate w;
      w.node = p.parse_where_predicate();
      // Between predicates the comma is required; after the last one it may be absent, and `sep`
      // then keeps its default.
      if (!p.at_end()) w.sep = p.parse_punct(',');
      out.push_back(w);
    }
  });
}

// ---- Queries ------------------------------------------------------------

const Vec<FieldDef>& field_list(const FieldSet& set) {
  // A unit set holds no fields, so its (empty) vector serves as "nothing".
  return set.fields;
}

// True for a path of exactly one segment without arguments or a leading `::`, so for the word `a`
// neither `::a`, `a::b` nor `a<T>` matches.
bool is_word(const Ast& ast, NodeIndex path, const char* word) {
  const Node& p = ast[path];
  if (p.kind != NodeKind::Path || (p.flags & kFlagLeadingColon)) return false;
  NodeIndex seg = p.child;
  if (seg == kNone || ast[seg].next != kNone) return false;
  if (ast[seg].child != kNone) return false;  // has arguments
  return ast.buf.text_of(ast.buf.single_token(ast[seg].first)) == word;
}

NodeIndex meta_path(const Ast& ast, NodeIndex meta) {
  return ast.child_of_kind(meta, NodeKind::Path);
}

NodeIndex attr_meta(const Ast& ast, NodeIndex attr) { return ast[attr].child; }

// Returns the literal token with its quotes and escapes as written, not its value.
TokenIndex string_literal_of(const Ast& ast, NodeIndex expr) {
  const Node& n = ast[expr];
  if (n.kind != NodeKind::ExprLit) return kNone;
  TokenIndex t = n.aux_token();
  StrView s = ast.buf.text_of(t);
  // Accepts `"x"`, `r"x"` and `r#"x"#`. Byte strings such as `b"x"` start with another letter and
  // give kNone, as do numbers and `true`.
  if (!s.empty() && (s[0] == '"' || (s[0] == 'r' && s.size() > 1 &&
                                     (s[1] == '"' || s[1] == '#'))))
    return t;
  return kNone;
}

}  // namespace wl
