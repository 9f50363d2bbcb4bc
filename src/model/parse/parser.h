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

#include "model/parse/keywords.h"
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
  // The token array read directly: unoptimised, as the crate builds the
  // core, each inlined accessor adds its own copies to every look-ahead.
  WL_INLINE const Token& tok(TokenIndex i) const {
    return ast.buf.tokens.data()[i.value];
  }
  WL_INLINE StrView text(TokenIndex i) const {
    const Token& t = ast.buf.tokens.data()[i.value];
    return StrView(ast.buf.text.data() + t.text_off, t.text_len);
  }
  WL_INLINE bool at_end() const { return pos.value >= end.value; }
  // The k-th token tree from the cursor, or kNone past the end.
  TokenIndex peek(uint32_t k = 0) const;
  bool peek_punct(char c, uint32_t k = 0) const;
  // `::`, `->`, `=>`, `..`, `&&`, `<=` ...: joint first char, then second.
  bool peek_punct2(const char* two, uint32_t k = 0) const;
  bool peek_punct3(const char* three, uint32_t k = 0) const;
  // `=` at the cursor that is not the start of `==` or `=>`.
  bool peek_lone_eq() const;
  // An identifier with exactly this text (a raw identifier never matches).
  bool peek_keyword(const char* kw, uint32_t k = 0) const;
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
  bool consume_keyword(const char* kw);

  // A missing punctuation mark or keyword is "expected `c`", without the
  // end-of-input prefix of `fail`: only look-ahead errors carry it.
  TokenIndex parse_punct(char c);            // "expected `c`"
  TokenIndex parse_punct2(const char* two);  // "expected `::`"; first index
  TokenIndex parse_keyword(const char* kw);  // "expected `kw`"
  // A name: "expected identifier", or "expected identifier, found keyword
  // `kw`" when the token is a keyword.
  TokenIndex parse_ident();
  // Any identifier, keywords included (attribute paths, raw positions).
  TokenIndex parse_any_ident();
  TokenIndex parse_group(Delimiter d);  // "expected parentheses" etc.

  // The enclosing level's bounds while a group's contents are read; its
  // cursor goes on after the group.
  struct GroupCursor {
    TokenIndex end;
    SpanIndex scope;
  };
  // Parses the contents of group `g` with `f`, which must consume them all
  // ("unexpected token" otherwise); the cursor then stands after `g`. The
  // work is out of line and the three calls inlined: this is instantiated
  // for every production that reads a group.
  template <class F>
  WL_INLINE void in_group(TokenIndex g, F&& f) {
    GroupCursor outer = enter_group(g);
    f();
    leave_group(g, outer);
  }
  // Puts the cursor on the first tree inside `g`; returns the outer one.
  GroupCursor enter_group(TokenIndex g);
  // Fails unless the group is read to its end, then puts the cursor after
  // `g` in the `outer` level.
  void leave_group(TokenIndex g, GroupCursor outer);

  // -- Errors -----------------------------------------------------------------
  // At the cursor's token; at the end of a group, the message gets
  // "unexpected end of input, " in front and points at the closing span.
  [[noreturn]] void fail(StrView message);
  [[noreturn]] void fail_at(TokenIndex t, StrView message);
  // Every parse error is raised here: the message as given, at `span`.
  [[noreturn]] void fail_at_span(SpanIndex span, StrView message);
  [[noreturn]] void fail_expected(const char* what);  // "expected {what}"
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
    WL_INLINE ~DepthGuard() { --p.depth; }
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

  // -- Types (parse_type.cpp), paths and bounds (parse_path.cpp) ------------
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
  NodeIndex parse_type_unsafe_binder();
  // `mut`, `pin mut`, `pin const` or nothing; `mut` sets kFlagMut.
  void consume_reference_mutability(NodeIndex reference);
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
  // `!` and a delimited group at the k-th tree: a macro invocation's
  // arguments after its path (an invisible group holds a fragment, never
  // the arguments).
  bool peek_macro_args(uint32_t k = 0) const;
  // After the path that `n` holds: the arguments of a macro invocation,
  // which make `n` a finished node of `kind` whose aux is their group;
  // false, consuming nothing, when none follow.
  bool consume_macro_args(NodeIndex n, NodeKind kind);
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
  // `[const]`: a bracket group holding only `const`.
  bool peek_const_brackets(uint32_t k = 0) const;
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
  // `<'a, 'b>` into the binder node `n`.
  void parse_lifetime_param_list(NodeIndex n);
  // `+`-separated lifetimes, as `parse_bounds`.
  void parse_lifetime_bounds(NodeIndex parent, Vec<Bound>* out);
  NodeIndex parse_bare_fn(NodeIndex binder);
  NodeIndex parse_bare_fn_arg();

  // -- Expressions without blocks (parse_expr.cpp) -------------------------
  // `no_struct` leaves struct literals out at the top (conditions, match
  // scrutinees). A form that the dispatch of `parse_expr_primary` chose
  // gets the node begun there and gives it its kind.
  NodeIndex parse_expr();
  NodeIndex parse_expr_no_struct();
  NodeIndex parse_expr_full(bool no_struct);
  // An operand a caller has begun (defined in parse_expr.cpp).
  struct OperandStart;
  NodeIndex parse_expr_assign(bool no_struct, const OperandStart* s);
  NodeIndex parse_expr_range(bool no_struct, const OperandStart* s);
  // Binary operators binding at least as strongly as `min_level`.
  NodeIndex parse_expr_binary(uint8_t min_level, bool no_struct,
                              const OperandStart* s);
  NodeIndex parse_expr_operand(bool no_struct, const OperandStart* s);
  NodeIndex parse_expr_unary(bool no_struct, const OperandStart* s);
  NodeIndex parse_expr_postfix(NodeIndex e);
  NodeIndex parse_tuple_index(NodeIndex e);
  NodeIndex parse_method_turbofish();
  void parse_call_args(NodeIndex n);
  // Whether the token at the cursor can begin an expression.
  bool peek_expr_start(bool no_struct) const;
  // `let` and a scrutinee that stops before `&&` and `||`.
  NodeIndex parse_expr_let(NodeIndex n, bool no_struct);

  // -- Primary expressions (parse_expr_primary.cpp) ------------------------
  NodeIndex parse_expr_primary(TokenIndex first, const AttributeList& attrs,
                               bool no_struct);
  NodeIndex parse_expr_lit(NodeIndex n);
  NodeIndex parse_expr_infer(NodeIndex n);
  NodeIndex parse_expr_delimited(NodeIndex n);
  NodeIndex parse_expr_paren(NodeIndex n);
  NodeIndex parse_expr_array(NodeIndex n);
  NodeIndex parse_expr_path_like(NodeIndex n, bool no_struct);
  void parse_struct_literal_fields(NodeIndex n);
  NodeIndex parse_expr_builtin(NodeIndex n);
  NodeIndex parse_expr_yeet(NodeIndex n, bool no_struct);
  NodeIndex parse_expr_return(NodeIndex n, bool no_struct);
  NodeIndex parse_expr_break(NodeIndex n, bool no_struct);
  // An expression in statement position (a statement, a match arm's body)
  // after its outer attributes; `complete` when it is block-like and ends
  // there.
  NodeIndex parse_expr_stmt(TokenIndex first, const AttributeList& attrs,
                            bool& complete);
  // Wraps the finished `inner` in a new node of `kind` that starts where it
  // does (left-recursive forms).
  NodeIndex wrap_node(NodeKind kind, NodeIndex inner);
  // A one-segment path node over `ident`, without arguments.
  NodeIndex ident_path(NodeKind kind, TokenIndex ident);

  // -- Expressions with blocks, blocks, statements (parse_block.cpp) -------
  NodeIndex parse_expr_closure(NodeIndex n, bool no_struct);
  NodeIndex parse_expr_if(NodeIndex n);
  NodeIndex parse_expr_match(NodeIndex n);
  NodeIndex parse_expr_loop(NodeIndex n, bool labeled);
  NodeIndex parse_label();
  // `unsafe`, `async`, `async move`, `const`, `try` (`words` tokens) and a
  // block.
  NodeIndex parse_expr_keyword_block(NodeIndex n, NodeKind kind,
                                     uint32_t words);
  NodeIndex parse_block();  // `{ Stmts }` at the cursor
  NodeIndex parse_stmt();
  // A `let` or an item after its attributes; kNone when neither starts
  // there. A macro's `$s:stmt` holds no `;` (`fragment`).
  NodeIndex consume_stmt_local_or_item(TokenIndex first,
                                       const AttributeList& attrs,
                                       bool fragment);
  NodeIndex parse_stmt_local(NodeIndex n, bool fragment);
  // An item in a block, held as its tokens.
  void parse_stmt_item_tokens();

  // -- Patterns (parse_pat.cpp) --------------------------------------------
  NodeIndex parse_pat();  // top-level pattern, `|` alternatives allowed
  NodeIndex parse_pat_no_top_alt();
  NodeIndex parse_pat_lit(TokenIndex first, const AttributeList& attrs);
  NodeIndex parse_pat_ident(TokenIndex first, const AttributeList& attrs);
  NodeIndex parse_pat_path_like(TokenIndex first, const AttributeList& attrs);
  // `( ... )` or `[ ... ]` elements into `n`: their count, and whether a
  // `,` ends them.
  size_t parse_pat_list(NodeIndex n, bool& trailing);
  void parse_field_patterns(NodeIndex n);
  NodeIndex parse_range_pat_bound();
  NodeIndex parse_range_pat_rest(NodeIndex start);

  // -- Const arguments (parse_expr.cpp) -------------------------------------
  // A const generic argument or const default: literal, block, `-lit`, path,
  // or a macro's expression, literal or block in an invisible group.
  NodeIndex parse_const_arg();
  // Whether a generic argument at the cursor is a const one: it starts with
  // a literal, `-` or a block, looking into invisible groups.
  bool peek_const_arg() const;
};

}  // namespace wl

#endif
