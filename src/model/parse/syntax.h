// The syntax model of one type definition.
//
// Item-level parts (fields, variants, generics, where clause) are plain
// structs so that a copy of `GenericsDef` is a deep copy. Everything below
// them (types, paths, bounds, attributes, expressions, patterns, statements)
// lives in one node arena: a node is a tagged record naming the run of
// tokens it covers and its children in source order. Nodes never own tokens;
// printing a node emits the token trees it covers.
#ifndef WIPELET_MODEL_PARSE_SYNTAX_H
#define WIPELET_MODEL_PARSE_SYNTAX_H

#include <stdint.h>

#include "model/lex/token.h"

namespace wl {

using NodeIndex = Index<struct NodeIndexTag>;

// clang-format off
#define WL_NODE_KINDS(X)                                                      \
  /* Types */                                                                 \
  X(TypeArray) X(TypeBareFn) X(TypeGroup) X(TypeImplTrait) X(TypeInfer)       \
  X(TypeMacro) X(TypeNever) X(TypeParen) X(TypePath) X(TypePtr)               \
  X(TypeReference) X(TypeSlice) X(TypeTraitObject) X(TypeTuple)               \
  X(TypeUnsafeBinder) X(TypeVerbatim)                                         \
  /* Paths */                                                                 \
  X(Path) X(PathSegment) X(QSelf) X(AngleArgs) X(ParenArgs) X(ReturnType)     \
  X(ArgLifetime) X(ArgType) X(ArgConst) X(AssocType) X(AssocConst)            \
  X(AssocConstraint)                                                          \
  /* Bounds, lifetimes, binders */                                            \
  X(Lifetime) X(BoundTrait) X(BoundLifetime) X(BoundUse) X(BoundVerbatim)     \
  X(BoundLifetimes) X(LifetimeParam) X(BareFnArg) X(BareVariadic) X(Abi)      \
  /* Where predicates */                                                      \
  X(PredLifetime) X(PredType)                                                 \
  /* Attributes */                                                            \
  X(Attribute) X(MetaWord) X(MetaList) X(MetaNameValue)                       \
  /* Expressions */                                                           \
  X(ExprArray) X(ExprAssign) X(ExprAsync) X(ExprAwait) X(ExprBinary)          \
  X(ExprBlock) X(ExprBreak) X(ExprCall) X(ExprCast) X(ExprClosure)            \
  X(ExprConst) X(ExprContinue) X(ExprField) X(ExprForLoop) X(ExprGroup)       \
  X(ExprIf) X(ExprIndex) X(ExprInfer) X(ExprLet) X(ExprLit) X(ExprLoop)       \
  X(ExprMacro) X(ExprMatch) X(ExprMethodCall) X(ExprParen) X(ExprPath)        \
  X(ExprRange) X(ExprRawAddr) X(ExprReference) X(ExprRepeat) X(ExprReturn)    \
  X(ExprStruct) X(ExprTry) X(ExprTryBlock) X(ExprTuple) X(ExprUnary)          \
  X(ExprUnsafe) X(ExprWhile) X(ExprYield) X(ExprBecome) X(ExprBuiltin)        \
  X(ExprYeet) X(ExprUse) X(ExprVerbatim)                                      \
  /* Parts of expressions */                                                  \
  X(Block) X(Label) X(FieldValue) X(Arm) X(ClosureParam) X(MethodTurbofish)   \
  /* Statements */                                                            \
  X(StmtLocal) X(StmtItem) X(StmtExpr) X(StmtMacro) X(StmtEmpty)              \
  /* Patterns */                                                              \
  X(PatIdent) X(PatLit) X(PatMacro) X(PatOr) X(PatParen) X(PatPath)           \
  X(PatRange) X(PatReference) X(PatRest) X(PatSlice) X(PatStruct)             \
  X(PatTuple) X(PatTupleStruct) X(PatType) X(PatWild) X(PatConst)             \
  X(PatBox) X(PatNever) X(PatVerbatim) X(FieldPat)
// clang-format on

enum class NodeKind : uint8_t {
#define WL_NODE_ENUM(name) name,
  WL_NODE_KINDS(WL_NODE_ENUM)
#undef WL_NODE_ENUM
};

const char* node_kind_name(NodeKind k);

// Node flags; which apply depends on the kind.
enum : uint8_t {
  kFlagLeadingColon = 1,   // Path: `::a`; AngleArgs: turbofish `::<`
  kFlagMut = 2,            // TypeReference, TypePtr (`*mut`), patterns
  kFlagInner = 4,          // Attribute: `#![...]`
  kFlagParenthesized = 8,  // BoundTrait: `(Trait)`
  kFlagMaybe = 16,         // BoundTrait: `?Trait`
  kFlagDyn = 32,           // TypeTraitObject written with `dyn`
  kFlagTrailingSep = 64,   // a list whose last element has its separator
};

struct Node {
  NodeKind kind;
  uint8_t flags;
  uint16_t reserved;
  TokenIndex first;  // the node covers sibling token trees [first, end)
  TokenIndex end;
  NodeIndex child;       // first child, or kNone
  NodeIndex last_child;  // last child, or kNone
  NodeIndex next;        // next sibling, or kNone
  // Kind-specific: TypePath/ExprPath/PatPath with a qualified self: the
  // number of leading path segments inside `<...>`; MetaList and the macro
  // invocations (ExprMacro, PatMacro, TypeMacro, StmtMacro): the group
  // token; ExprLit, PatLit: the literal token.
  uint32_t aux;

  // `aux` where it names a token.
  WL_INLINE TokenIndex aux_token() const { return TokenIndex(aux); }
  WL_INLINE void set_aux_token(TokenIndex t) { aux = t.value; }
};
static_assert(sizeof(Node) == 28, "Node grows with every syntax node");

// ---- Item-level model --------------------------------------------------

// The attributes before an element, in source order: Attribute nodes.
using AttributeList = Vec<NodeIndex>;

// An element of a separated list with the separator that follows it.
struct Bound {
  NodeIndex node = kNone;  // a Bound* node, or a Lifetime
  TokenIndex sep = kNone;  // `+`
};

enum class GenericParamKind : uint8_t { Lifetime, Type, Const };

struct GenericParamDef {
  GenericParamKind kind = GenericParamKind::Type;
  AttributeList attrs;
  NodeIndex lifetime = kNone;    // Lifetime: the Lifetime node
  TokenIndex const_tok = kNone;  // Const: `const`
  TokenIndex ident = kNone;      // Type, Const: the name
  TokenIndex colon = kNone;
  Vec<Bound> bounds;     // Lifetime: Lifetime nodes; Type: Bound* nodes
  NodeIndex ty = kNone;  // Const: the parameter's type
  TokenIndex eq = kNone;
  NodeIndex default_value = kNone;  // Type: a type; Const: an expression
  TokenIndex sep = kNone;           // `,`
};

struct WherePredicate {
  NodeIndex node = kNone;  // PredLifetime or PredType
  TokenIndex sep = kNone;  // `,`
};

struct WhereClauseDef {
  TokenIndex where_tok = kNone;
  Vec<WherePredicate> predicates;
};

struct GenericsDef {
  TokenIndex lt = kNone;  // `<`, when written
  TokenIndex gt = kNone;  // `>`
  Vec<GenericParamDef> params;
  bool has_where_clause = false;
  WhereClauseDef where_clause;
};

struct FieldDef {
  AttributeList attrs;
  TokenRange vis;                 // empty when there is no visibility
  TokenIndex unsafe_tok = kNone;  // `unsafe a: u8` (named fields only)
  TokenIndex ident = kNone;       // named fields
  TokenIndex colon = kNone;
  NodeIndex ty = kNone;
  TokenIndex eq = kNone;            // a default value's `=`
  NodeIndex default_value = kNone;  // `a: u8 = 5`: an expression
  TokenIndex sep = kNone;           // `,`
};

enum class FieldSetKind : uint8_t { Named, Unnamed, Unit };

struct FieldSet {
  FieldSetKind kind = FieldSetKind::Unit;
  TokenIndex group = kNone;  // the brace or parenthesis group
  Vec<FieldDef> fields;
};

struct VariantDef {
  AttributeList attrs;
  TokenRange vis;  // accepted syntactically, rejected by the compiler later
  TokenIndex ident = kNone;
  FieldSet fields;
  TokenIndex eq = kNone;
  NodeIndex discriminant = kNone;
  TokenIndex sep = kNone;
};

enum class BodyKind : uint8_t { Struct, Enum, Union };

struct ItemBody {
  BodyKind kind = BodyKind::Struct;
  TokenIndex keyword = kNone;  // `struct`, `enum`, `union`
  FieldSet fields;             // struct, union
  TokenIndex brace = kNone;    // enum: the variants' group
  Vec<VariantDef> variants;
  TokenIndex semi = kNone;  // struct: the closing `;`
  // A tuple struct's where clause stands after its fields in the source.
  bool where_after_fields = false;
};

struct ItemInput {
  AttributeList attrs;
  TokenRange vis;
  TokenIndex ident = kNone;
  GenericsDef generics;
  ItemBody body;
};

// ---- The arena ----------------------------------------------------------

// Tokens and nodes of one invocation. Input tokens come first; tokens the
// expansion makes (a lexed bound string, a built predicate) are appended.
struct Ast {
  TokenBuffer buf;
  Vec<Node> nodes;
  TokenRange input;  // the tokens handed in

  const Node& operator[](NodeIndex n) const { return nodes[n.value]; }
  Node& operator[](NodeIndex n) { return nodes[n.value]; }

  NodeIndex add_node(NodeKind kind, TokenIndex first);
  void add_child(NodeIndex parent, NodeIndex child);
  // The first child of `n` of the given kind, or kNone.
  NodeIndex child_of_kind(NodeIndex n, NodeKind kind) const;
};

// ---- Queries ------------------------------------------------------------

// The `FieldDef`s of a named or unnamed set; nothing for a unit set.
const Vec<FieldDef>& field_list(const FieldSet& set);

// True when `path` (a Path node) is exactly the one plain identifier `text`.
bool is_word(const Ast& ast, NodeIndex path, const char* text);

// The path of a MetaWord, MetaList or MetaNameValue node.
NodeIndex meta_path(const Ast& ast, NodeIndex meta);

// The meta item of an Attribute node.
NodeIndex attr_meta(const Ast& ast, NodeIndex attr);

// Whether an expression is a string-literal expression; its literal token.
TokenIndex string_literal_of(const Ast& ast, NodeIndex expr);

}  // namespace wl

#endif
