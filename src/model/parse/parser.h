// The grammar of type definitions, as recursive descent over token trees.
//
// One member function per production, named after it. `parse_x` requires
// the syntax and fails with an error; `consume_x` takes optional syntax and
// consumes nothing when it is absent; `peek_x` looks without consuming.
// A failure stops the whole parse: `fail` records the error at the token
// where reading stopped and unwinds to the entry point, which returns it as
// a value. Every recursion cycle passes through a production that takes a
// `DepthGuard`, one per level of nesting.
#ifndef WIPELET_MODEL_PARSE_PARSER_H
#define WIPELET_MODEL_PARSE_PARSER_H

#include "model/parse/syntax.h"

namespace wl {

// A parse error: one message and the span range it points at.
struct SpannedError {
  Text message;
  SpanIndex start = kCallSite;
  SpanIndex end = kCallSite;
};

// An element of a `,`-separated list of meta items.
struct MetaEntry {
  NodeIndex meta = kNone;
  TokenIndex sep = kNone;
};

// ---- Entry points ---------------------------------------------------------

// The whole range must be one struct, enum or union definition.
bool parse_item_input(Ast& ast, TokenRange range, ItemInput& out,
                      SpannedError& err);
// The range must be exactly one where predicate.
bool parse_where_predicate(Ast& ast, TokenRange range, SpanIndex scope,
                           NodeIndex& out, SpannedError& err);
// The contents of a list-form attribute's group (a MetaList node's group):
// `,`-separated meta items, trailing `,` and empty list allowed.
bool parse_meta_list(Ast& ast, TokenIndex group, Vec<MetaEntry>& out,
                     SpannedError& err);
// `,`-separated where predicates, trailing `,` and empty list allowed.
bool parse_where_predicate_list(Ast& ast, TokenRange range, SpanIndex scope,
                                Vec<WherePredicate>& out, SpannedError& err);

// ---- Words ------------------------------------------------------------------

// Any keyword of any edition, reserved words included: never an identifier
// where the language wants one in its newest edition.
bool is_keyword(StrView word);
// Keywords since 2018 that crates of edition 2015 use as plain names.
bool is_edition_2015_name(StrView word);

// ---- The parser ---------------------------------------------------------

struct ParseFailure {};  // unwinds to the entry point; the error is stored

constexpr int kMaxDepth = 256;

class Parser {
 public:
  Parser(Ast& ast, TokenRange range, SpanIndex scope);

  Ast& ast;
  TokenIndex pos;   // the next token tree at the current group level
  TokenIndex end;   // one past the last token tree of this level
  SpanIndex scope;  // where "unexpected end of input" points
  int depth = 0;
  SpannedError error;

  // -- Cursor -----------------------------------------------------------------
  WL_INLINE const Token& tok(TokenIndex i) const { return ast.buf[i]; }
  WL_INLINE StrView text(TokenIndex i) const { return ast.buf.text_of(i); }
  WL_INLINE bool at_end() const { return pos >= end; }
  // The k-th token tree from the cursor, or kNone past the end.
  TokenIndex peek(uint32_t k = 0) const;
  bool peek_punct(char c, uint32_t k = 0) const;
  // `::`, `->`, `=>`, `..`, `&&`, `<=` ...: joint first char, then second.
  bool peek_punct2(const char* two, uint32_t k = 0) const;
  bool peek_punct3(const char* three, uint32_t k = 0) const;
  // An identifier with exactly this text (a raw identifier never matches).
  bool peek_keyword(StrView kw, uint32_t k = 0) const;
  // An identifier usable as a name: not a keyword, a raw identifier, or one
  // of the words edition 2015 allows as names.
  bool peek_ident(uint32_t k = 0) const;
  // Any identifier token, keywords included.
  bool peek_any_ident(uint32_t k = 0) const;
  // `'` joint followed by an identifier, or a macro's lifetime fragment.
  bool peek_lifetime(uint32_t k = 0) const;
  // Token trees the lifetime at the k-th takes: 2 for `'` and its name, 1
  // for a macro's `$l`, which arrives as an invisible group holding both;
  // 0 when no lifetime stands there.
  uint32_t lifetime_trees(uint32_t k = 0) const;
  bool peek_group(Delimiter d, uint32_t k = 0) const;
  bool peek_literal(uint32_t k = 0) const;
  // The token the k-th tree stands for where a single token is due: a
  // macro's one-token fragment arrives in an invisible group, which stands
  // for its token (TokenBuffer::single_token); kNone past the end. Every
  // single-token test above looks through such groups this way.
  TokenIndex peek_token(uint32_t k = 0) const;
  // The text of peek_token(k), which must not be kNone.
  StrView token_text(uint32_t k = 0) const { return text(peek_token(k)); }

  // Returns the token tree at the cursor and moves past it.
  TokenIndex bump();
  // Moves past the tree at the cursor and returns the token it stands for.
  TokenIndex bump_token();
  // Moves past `n` sibling token trees.
  void bump_n(uint32_t n);

  bool consume_punct(char c);
  bool consume_punct2(const char* two);
  bool consume_keyword(StrView kw);

  // A missing punctuation mark or keyword is "expected `c`", without the
  // end-of-input prefix of `fail`: only look-ahead errors carry it.
  TokenIndex parse_punct(char c);            // "expected `c`"
  TokenIndex parse_punct2(const char* two);  // "expected `::`"; first index
  TokenIndex parse_keyword(StrView kw);      // "expected `kw`"
  // A name: "expected identifier", or "expected identifier, found keyword
  // `kw`" when the token is a keyword.
  TokenIndex parse_ident();
  // Any identifier, keywords included (attribute paths, raw positions).
  TokenIndex parse_any_ident();
  TokenIndex parse_group(Delimiter d);  // "expected parentheses" etc.

  // Parses the contents of group `g` with `f`, which must consume them all
  // ("unexpected token" otherwise); the cursor then stands after `g`.
  template <class F>
  void in_group(TokenIndex g, F&& f) {
    TokenIndex saved_pos = pos, saved_end = end;
    SpanIndex saved_scope = scope;
    pos = g + 1;
    end = tok(g).end;
    scope = tok(g).close_span;
    f();
    if (!at_end()) fail("unexpected token");
    pos = saved_pos;
    end = saved_end;
    scope = saved_scope;
    pos = tok(g).end;
  }

  // -- Errors -----------------------------------------------------------------
  // At the cursor's token; at the end of a group, the message gets
  // "unexpected end of input, " in front and points at the closing span.
  [[noreturn]] void fail(StrView message);
  [[noreturn]] void fail_at(TokenIndex t, StrView message);
  // Every parse error is raised here: the message as given, at `span`.
  [[noreturn]] void fail_at_span(SpanIndex span, StrView message);
  [[noreturn]] void fail_expected(StrView what);  // "expected {what}"
  // "expected `{token}`" at the cursor's token, or at the scope at the end
  // of a group, never with the end-of-input prefix.
  [[noreturn]] void fail_missing(StrView token);
  // "expected identifier", or "..., found keyword `kw`" at a keyword.
  [[noreturn]] void fail_expected_ident();

  // -- Nodes ------------------------------------------------------------------
  NodeIndex start_node(NodeKind kind) { return ast.add_node(kind, pos); }
  // Starts a node whose first token is `first` (for left-recursive forms).
  NodeIndex start_node_at(NodeKind kind, TokenIndex first) {
    return ast.add_node(kind, first);
  }
  NodeIndex finish(NodeIndex n) {
    ast[n].end = pos;
    return n;
  }
  void add_child(NodeIndex parent, NodeIndex child) {
    if (child != kNone) ast.add_child(parent, child);
  }
  // Starts a node at `first` whose first children are the outer attributes
  // read before it.
  NodeIndex start_node_with_attrs(NodeKind kind, TokenIndex first,
                                  const AttributeList& attrs);
  // An expression-style path, qualified (`<T as Tr>::f`) or not, as children
  // of `owner`.
  void parse_expr_path_into(NodeIndex owner);

  struct DepthGuard {
    explicit DepthGuard(Parser& p);
    ~DepthGuard() { --p.depth; }
    Parser& p;
  };

  // -- Items (parse_item.cpp) ------------------------------------------------
  void parse_item(ItemInput& item);
  void parse_struct(ItemInput& item);
  void parse_enum(ItemInput& item);
  void parse_union(ItemInput& item);
  void parse_item_head(ItemInput& item, BodyKind kind);
  // `#` `[` or `#` `!` `[` at the cursor.
  bool peek_attribute() const;
  // Outer attributes; inner ones (`#![...]`) are taken as the element's too.
  void parse_outer_attributes(AttributeList& out);
  // Attribute: `#` `!`? [ Meta ]
  NodeIndex parse_attribute();
  // Meta: SimplePath ( DelimGroup | `=` Expr )?  (any identifier as segment)
  NodeIndex parse_meta();
  // The option list form: names must be plain identifiers.
  NodeIndex parse_meta_strict();
  NodeIndex parse_option_path();
  // The group or `= Expr` after a meta item's path.
  NodeIndex parse_meta_rest(NodeIndex path);
  // SimplePath whose segments may be any identifier, keywords included.
  NodeIndex parse_simple_path();
  // SimplePath whose segments are names or `self`, `super`, `crate`, `Self`.
  NodeIndex parse_mod_path();
  TokenRange parse_visibility();
  // `(crate)`, `(self)`, `(super)` or `(in ...)` at the cursor.
  bool peek_vis_restriction() const;
  void parse_generics(GenericsDef& g);
  void parse_generic_param(GenericParamDef& p);
  // An optional where clause, stored in `g`; true when there was one.
  bool consume_where_clause(GenericsDef& g);
  void parse_where_clause(WhereClauseDef& w);
  // WherePredicate: Lifetime `:` Lifetimes | ForLifetimes? Type `:` Bounds
  NodeIndex parse_where_predicate();
  void parse_fields_named(FieldSet& set);
  void parse_fields_unnamed(FieldSet& set);
  void parse_field_list(FieldSet& set, FieldSetKind kind, Delimiter delim);
  void parse_field(FieldDef& f, bool named);
  void parse_variants(ItemBody& body);
  void parse_variant(VariantDef& v);

  // -- Types, paths, bounds (parse_type.cpp) ---------------------------------
  NodeIndex parse_type();
  // A type without a top-level `+` (after `&`, `*const`, in `as` casts).
  NodeIndex parse_type_no_bounds();
  NodeIndex parse_type_any(bool allow_plus);
  NodeIndex parse_type_keyword(bool allow_plus);
  NodeIndex parse_type_paren(bool allow_plus);
  NodeIndex parse_type_bracket();
  // A group's type; with `allow_plus`, a path in it may start a trait object.
  NodeIndex parse_type_group(bool allow_plus);
  NodeIndex parse_type_ptr();
  NodeIndex parse_type_reference();
  // Path types, macro types and bare trait objects that start with a path.
  NodeIndex parse_type_path_like(bool allow_plus);
  // `impl` or `dyn` followed by bounds.
  NodeIndex parse_type_bounded(NodeKind kind, bool allow_plus);
  // A trait object written without `dyn`, from its first bound on.
  NodeIndex parse_bare_trait_object(NodeIndex first_bound, bool allow_plus);
  // `+`-separated bounds after the first one of a trait object.
  void parse_more_bounds(NodeIndex object, bool allow_plus);
  // Types separated by `,` to the end of the group; true on a trailing `,`.
  bool parse_type_list(NodeIndex parent);
  // Path in type position (generic arguments without turbofish).
  NodeIndex parse_type_path();
  // Path in expression position (generic arguments need `::<`).
  NodeIndex parse_expr_path();
  NodeIndex parse_path(bool expr_style);
  // `::`-separated segments appended to `path`.
  void parse_path_segments(NodeIndex path, bool expr_style);
  // `<` QSelfType (`as` Path)? `>` `::` ...: adds the QSelf node and the Path
  // to `owner` and sets its `aux` to the number of segments inside `<...>`.
  void parse_qualified_path(NodeIndex owner, bool expr_style);
  NodeIndex parse_path_segment(bool expr_style);
  // An identifier that can be a path segment: a name, `self`, `super`,
  // `crate` or `Self` (not `_`).
  bool peek_path_segment(uint32_t k = 0) const;
  // A segment or a leading `::`.
  bool peek_path_start(uint32_t k = 0) const;
  bool peek_bound_start(uint32_t k = 0) const;
  NodeIndex parse_angle_args();
  NodeIndex parse_generic_arg();
  NodeIndex parse_paren_args();
  NodeIndex parse_return_type();  // `->` TypeNoBounds
  NodeIndex parse_lifetime();
  NodeIndex parse_lifetime_param();
  // `+`-separated bounds into `parent` (when set) and `out` (when set);
  // the list may be empty and may end with `+`.
  void parse_bounds(NodeIndex parent, Vec<Bound>* out);
  void add_bound(NodeIndex parent, Vec<Bound>* out, Bound b);
  NodeIndex parse_bound();
  // Modifiers, binder and path of a trait bound, into `bound`.
  void parse_trait_bound(NodeIndex bound);
  NodeIndex parse_bound_use();
  NodeIndex parse_bound_lifetimes();  // for<'a, 'b>
  // `+`-separated lifetimes, as `parse_bounds`.
  void parse_lifetime_bounds(NodeIndex parent, Vec<Bound>* out);
  NodeIndex parse_bare_fn(NodeIndex binder);
  NodeIndex parse_bare_fn_arg();

  // -- Expressions, blocks, statements, patterns ----------------------------
  // (parse_expr.cpp, parse_block.cpp, parse_pat.cpp)
  NodeIndex parse_expr();
  // Without struct literals at the top (conditions, match scrutinees).
  NodeIndex parse_expr_no_struct();
  NodeIndex parse_block();  // `{ Stmts }` at the cursor
  NodeIndex parse_stmt();
  NodeIndex parse_pat();  // top-level pattern, `|` alternatives allowed
  NodeIndex parse_pat_no_top_alt();
  // A const generic argument or const default: literal, block, `-lit`, path,
  // or a macro's expression, literal or block in an invisible group.
  NodeIndex parse_const_arg();
  // Whether a generic argument at the cursor is a const one: it starts with
  // a literal, `-` or a block, looking into invisible groups.
  bool peek_const_arg() const;
};

}  // namespace wl

#endif
