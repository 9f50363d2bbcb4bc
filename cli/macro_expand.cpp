// Matching follows the compiler's macro parser: the matcher is laid out as
// a sequence of positions, the input as a sequence of tokens with the opening
// and closing of each group, and every position the match could be at is
// carried along at once. A fragment is read by the core's own grammar when
// exactly one position wants one; two ways on at one token are the
// compiler's "local ambiguity". A rule that fails lets the next one try; an
// ambiguity or a fragment that does not parse ends the use.
#include "cli/macro_expand.h"

#include <stdio.h>

#include <memory>
#include <unordered_map>
#include <utility>

#include "cli/inputs.h"
#include "cli/source_scan.h"
#include "cli/token_layout.h"
#include "cli/token_queries.h"
#include "model/emit/render_text.h"
#include "model/parse/parser.h"

namespace wl {
namespace cli {

// Each definition's index doubles as a scope: `parent` links it to the definitions visible before
// it, and a negative value ends the chain. The exported entry is written first, while defs.size()
// is still the new index and `def.name` has not been moved away; a later export of the same name
// replaces the earlier one.
int MacroTable::define(MacroDef def, int scope) {
  if (def.exported) exported[def.name] = static_cast<int>(defs.size());
  defs.push_back(std::move(def));
  parent.push_back(scope);
  return static_cast<int>(defs.size()) - 1;
}

// Walks from the newest visible definition back through its parents, so a redefinition hides the
// older macro of that name. With `m` defined at 0 and again at 2, scope 2 finds 2 while scope 1
// still finds 0; -1 means no such macro is in scope.
int MacroTable::find(int scope, std::string_view name) const {
  for (int d = scope; d >= 0; d = parent[d])
    if (defs[d].name == name) return d;
  return -1;
}

namespace {

// Deep enough for any matcher or transcriber written by hand; refused past
// it, so that the recursive walks over them stay shallow.
constexpr int kMaxMacroNesting = 256;
// How many steps a match may take over all the ways it carries, beyond a
// few for each input token and matcher position.
constexpr size_t kMaxMatchSteps = size_t(1) << 20;

// fragment_name indexes its table by these values, so a kind added here needs its name at the same
// place there.
enum class Frag {
  Ident,
  Ty,
  Path,
  Expr,
  Expr2021,
  Pat,
  PatParam,
  Lifetime,
  Literal,
  Block,
  Stmt,
  Item,
  Meta,
  Vis,
  Tt
};

bool fragment_kind(std::string_view w, Frag& f) {
  static const std::pair<const char*, Frag> kKinds[] = {
      {"ident", Frag::Ident},
      {"ty", Frag::Ty},
      {"path", Frag::Path},
      {"expr", Frag::Expr},
      {"expr_2021", Frag::Expr2021},
      {"pat", Frag::Pat},
      {"pat_param", Frag::PatParam},
      {"lifetime", Frag::Lifetime},
      {"literal", Frag::Literal},
      {"block", Frag::Block},
      {"stmt", Frag::Stmt},
      {"item", Frag::Item},
      {"meta", Frag::Meta},
      {"vis", Frag::Vis},
      {"tt", Frag::Tt}};
  for (const auto& k : kKinds)
    if (w == k.first) {
      f = k.second;
      return true;
    }
  return false;
}

// Handed to a derive as written, not in an invisible group.
bool transparent(Frag f) {
  return f == Frag::Ident || f == Frag::Lifetime || f == Frag::Tt;
}

// The compiler's tokens are whole operators (`=>`, `::`, `..=`) and whole
// lifetimes; the buffer holds one character each. The number of buffer
// tokens the compiler's token at `i` takes.
uint32_t token_len(const TokenBuffer& b, TokenIndex i, TokenIndex end) {
  const Token& t = b[i];
  if (t.kind != TokenKind::Punct) return 1;
  char c = b.punct_char(i);
  // Characters make one operator only when nothing stands between them: `=>` has a joint `=` and
  // counts 2, while `= >` counts 1 and is read as two tokens.
  auto joint_then = [&](TokenIndex k, char next) {
    return b[k].spacing == Spacing::Joint && is_punct(b, k + 1, end, next);
  };
  if (c == '\'' && t.spacing == Spacing::Joint && i + 1 < end &&
      b[i + 1].kind == TokenKind::Ident)
    return 2;
  // Three characters are tried before two; otherwise `..=` would be taken as `..` with a stray `=`
  // after it. `>>=` gives 3, `>>` gives 2 and `>` gives 1.
  static const char* const kThree[] = {"<<=", ">>=", "...", "..="};
  for (const char* op : kThree)
    if (c == op[0] && joint_then(i, op[1]) && joint_then(i + 1, op[2]))
      return 3;
  static const char* const kTwo[] = {
      "==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=", "%=",
      "^=", "&=", "|=", "<<", ">>", "..", "::", "->", "=>", "<-"};
  for (const char* op : kTwo)
    if (c == op[0] && joint_then(i, op[1])) return 2;
  return 1;
}

// Two compiler tokens are the same: kind and text.
bool same_token(const TokenBuffer& a, TokenIndex i, uint32_t n,
                const TokenBuffer& b, TokenIndex j, uint32_t m) {
  // Lengths come first: a matcher's `=` must not match the first half of an input `==`, and with
  // equal lengths the loop can compare index by index.
  if (n != m) return false;
  for (uint32_t k = 0; k < n; ++k)
    if (a[i + k].kind != b[j + k].kind || text(a, i + k) != text(b, j + k))
      return false;
  return true;
}

// ---- The matcher ------------------------------------------------------------

enum class LocKind {
  Token,           // a literal token
  Open,            // a group's opening delimiter
  Close,           // and its closing one
  Sequence,        // `$(` ...
  SequenceSep,     // `) SEP` of a repetition with a separator
  KleeneAfterSep,  // its operator, after the separator
  KleeneNoSep,     // `) OP` of one without
  Var,             // `$name:kind`
  Eof
};

// One position of the laid-out matcher. `$($x:ident),*` becomes 0 Sequence, 1 Var, 2 SequenceSep,
// 3 KleeneAfterSep and, after the whole matcher, 4 Eof; the Sequence has `after` 4, and the two
// positions behind the body have `first` 1. Which fields hold a value depends on `kind`.
struct Loc {
  LocKind kind;
  TokenIndex tok = kNone;  // Token, SequenceSep: the (first) token
  uint32_t len = 1;
  Delimiter delim = Delimiter::None;
  char op = 0;       // `*`, `+` or `?`
  size_t first = 0;  // the first position of a repetition's body
  size_t after = 0;  // Sequence: the position past the repetition
  int next_var = 0;  // Sequence: its first variable, and how many
  int num_vars = 0;
  int depth = 0;  // repetitions around it
  int var = -1;
  Frag frag = Frag::Tt;
};

// `names` and `frags` run in parallel, indexed by Loc::var, and the match results use the same
// numbering. `error` is set only when the build fails.
struct Matcher {
  std::vector<Loc> locs;
  std::vector<std::string> names;  // by variable
  std::vector<Frag> frags;
  std::string error;
};

// Turns a rule's matcher group into the flat position list that MatchRun steps through, checking
// the rule's own syntax on the way. It needs an empty Matcher to start from, since positions and
// variable numbers are the current sizes of its vectors.
class MatcherBuilder {
 public:
  MatcherBuilder(const TokenBuffer& b, Matcher& m, int edition)
      : b_(b), m_(m), edition_(edition) {}

  bool build(TokenIndex group) {
    if (!seq(group + 1, b_[group].end, 0, 0)) return false;
    // A last position that matches only the end of the input, so tokens left over make the rule
    // fail.
    Loc eof{LocKind::Eof};
    m_.locs.push_back(eof);
    return true;
  }

 private:
  const TokenBuffer& b_;
  Matcher& m_;
  int edition_;

  bool fail(std::string message) {
    if (m_.error.empty()) m_.error = std::move(message);
    return false;
  }

  // Whether the positions [from, to) of a repetition's body can match no
  // tokens: only `vis` fragments and repetitions that may be empty.
  bool may_be_empty(size_t from, size_t to) const {
    for (size_t k = from; k < to;) {
      const Loc& l = m_.locs[k];
      if (l.kind == LocKind::Var && l.frag == Frag::Vis) {
        ++k;
      } else if (l.kind == LocKind::Sequence && l.op != '+') {
        // An inner repetition that may run zero times is stepped over whole through `after`, which
        // is already set because inner repetitions are finished before the outer one is checked.
        k = l.after;
      } else {
        return false;
      }
    }
    return true;
  }

  // Appends positions for [i, end). `depth` counts repetitions only and is kept in each variable
  // for push_match; `nesting` counts groups as well and serves to bound this recursion.
  bool seq(TokenIndex i, TokenIndex end, int depth, int nesting) {
    if (nesting > kMaxMacroNesting) return fail("the matcher nests too deep");
    while (i < end) {
      const Token& t = b_[i];
      if (t.kind == TokenKind::Group) {
        Loc open{LocKind::Open};
        open.delim = t.delim;
        m_.locs.push_back(open);
        if (!seq(i + 1, t.end, depth, nesting + 1)) return false;
        Loc close{LocKind::Close};
        close.delim = b_[i].delim;
        m_.locs.push_back(close);
        i = b_[i].end;
        continue;
      }
      if (is_punct(b_, i, end, '$') && i + 1 < end) {
        TokenIndex n = i + 1;
        if (b_[n].kind == TokenKind::Group &&
            b_[n].delim == Delimiter::Parenthesis) {
          if (!repetition(n, end, depth, nesting, i)) return false;
          continue;
        }
        // `$crate` is not a variable: it falls through to the literal tokens below, as `$` and
        // then `crate`.
        if (b_[n].kind == TokenKind::Ident && text(b_, n) != "crate") {
          std::string name(bare(text(b_, n)));
          if (!is_punct(b_, n + 1, end, ':') || n + 2 >= end ||
              b_[n + 2].kind != TokenKind::Ident)
            return fail("missing fragment specifier for `$" + name + "`");
          Frag f;
          std::string_view kind = text(b_, n + 2);
          if (!fragment_kind(kind, f))
            return fail("invalid fragment specifier `" + std::string(kind) +
                        "`");
          // What `pat` and `expr` take follows the definition's edition.
          if (f == Frag::Pat && edition_ < 2021) f = Frag::PatParam;
          if (f == Frag::Expr && edition_ < 2024) f = Frag::Expr2021;
          for (const std::string& seen : m_.names)
            if (seen == name)
              return fail("duplicate matcher binding `$" + name + "`");
          Loc v{LocKind::Var};
          v.var = static_cast<int>(m_.names.size());
          v.frag = f;
          v.depth = depth;
          m_.names.push_back(name);
          m_.frags.push_back(f);
          m_.locs.push_back(v);
          i = n + 3;
          continue;
        }
      }
      Loc tok{LocKind::Token};
      tok.tok = i;
      tok.len = token_len(b_, i, end);
      m_.locs.push_back(tok);
      i += tok.len;
    }
    return true;
  }

  // `$( ... ) SEP? OP` with the group at `g`; `i` ends past it.
  bool repetition(TokenIndex g, TokenIndex end, int depth, int nesting,
                  TokenIndex& i) {
    // Kept as an index, since the body's positions are appended to the same vector and may move
    // it; `op`, `num_vars` and `after` are filled in at this index once known.
    size_t at = m_.locs.size();
    Loc s{LocKind::Sequence};
    s.depth = depth;
    s.next_var = static_cast<int>(m_.names.size());
    m_.locs.push_back(s);
    if (!seq(g + 1, b_[g].end, depth + 1, nesting + 1)) return false;
    size_t body_end = m_.locs.size();
    TokenIndex q = b_[g].end;
    auto is_op = [&](TokenIndex k) {
      return is_punct(b_, k, end, '*') || is_punct(b_, k, end, '+') ||
             is_punct(b_, k, end, '?');
    };
    if (q >= end) return fail("expected one of: `*`, `+`, or `?`");
    char op = 0;
    TokenIndex sep = kNone;
    uint32_t sep_len = 0;
    // An operator right after the group is taken as the operator, not as a separator: in `$(a)+*`
    // the `+` ends the repetition and `*` is the next token.
    if (is_op(q)) {
      op = b_.punct_char(q);
      ++q;
    } else {
      if (b_[q].kind == TokenKind::Group || is_punct(b_, q, end, '$'))
        return fail("expected one of: `*`, `+`, or `?`");
      sep = q;
      sep_len = token_len(b_, q, end);
      q += sep_len;
      if (!is_op(q)) return fail("expected one of: `*`, `+`, or `?`");
      op = b_.punct_char(q);
      if (op == '?')
        return fail(
            "the `?` macro repetition operator does not take a separator");
      ++q;
    }
    m_.locs[at].op = op;
    // The body's variables were numbered one after another, so a first number and a count name
    // them all. A body with `$a` and `$b` after one earlier variable has next_var 1 and num_vars 3
    // - 1 = 2.
    m_.locs[at].num_vars =
        static_cast<int>(m_.names.size()) - m_.locs[at].next_var;
    // A body that takes no tokens could be started again and again at the same place in the input,
    // and the match would not move on.
    if (may_be_empty(at + 1, body_end))
      return fail("repetition matches empty token tree");
    if (sep != kNone) {
      // These two positions must stay side by side: MatchRun leaves the repetition by adding 2 to
      // the index of SequenceSep. The operator is not kept here, as `*` and `+` act alike once one
      // round is done and `?` was refused above.
      Loc ls{LocKind::SequenceSep};
      ls.tok = sep;
      ls.len = sep_len;
      ls.first = at + 1;
      m_.locs.push_back(ls);
      Loc k{LocKind::KleeneAfterSep};
      k.first = at + 1;
      m_.locs.push_back(k);
    } else {
      Loc k{LocKind::KleeneNoSep};
      k.op = op;
      k.first = at + 1;
      m_.locs.push_back(k);
    }
    m_.locs[at].after = m_.locs.size();
    i = q;
    return true;
  }
};

// ---- The input --------------------------------------------------------------

struct Event {
  enum Kind { Leaf, Open, Close, Eof } kind;
  TokenIndex tok;        // the token, or the group opened or closed
  TokenIndex level_end;  // Leaf, Open: the end of the trees around it
  size_t close = 0;      // Leaf, Open: the event that ends those trees
};

// The input's token trees as events; `at[k]` the event of buffer token
// `begin + k`.
void input_events(const TokenBuffer& b, TokenRange r, std::vector<Event>& ev,
                  std::vector<size_t>& at) {
  struct Open {
    TokenIndex end;
    std::vector<size_t> members;
  };
  // With the group at token 1 and its end at 3, `a (b) c` gives the events Leaf a, Open, Leaf b,
  // Close, Leaf c, Eof and `at` {0, 1, 2, 4, 5}. `close` is 3 for b, and 5 for a, the group and c.
  std::vector<Open> stack{Open{r.end, {}}};
  at.assign(r.end - r.begin + 1, 0);
  auto close_level = [&](Event::Kind kind, TokenIndex group) {
    size_t c = ev.size();
    ev.push_back(Event{kind, group, r.end, 0});
    for (size_t m : stack.back().members) ev[m].close = c;
    stack.pop_back();
  };
  std::vector<TokenIndex> groups;
  for (TokenIndex i = r.begin;; ++i) {
    while (stack.size() > 1 && i >= stack.back().end) {
      close_level(Event::Close, groups.back());
      groups.pop_back();
    }
    if (i >= r.end) break;
    at[i - r.begin] = ev.size();
    stack.back().members.push_back(ev.size());
    const Token& t = b[i];
    if (t.kind == TokenKind::Group) {
      ev.push_back(Event{Event::Open, i, stack.back().end, 0});
      stack.push_back(Open{t.end, {}});
      groups.push_back(i);
    } else {
      // An operator of several characters gets a Leaf for each of them; the match steps over them
      // together by token_len.
      ev.push_back(Event{Event::Leaf, i, stack.back().end, 0});
    }
  }
  at[r.end - r.begin] = ev.size();
  close_level(Event::Eof, kNone);
}

// ---- Matching ---------------------------------------------------------------

struct NamedMatch {
  // Set for a repeated variable, which holds one item per round, nested once more for each further
  // repetition around it; otherwise `range` is the match. For `$($x:ident),*` on `a, b` the items
  // are the ranges of `a` and `b`.
  bool seq = false;
  std::vector<NamedMatch> items;
  TokenRange range;  // in the input's buffer
};

// Where one way of the match is, and what it matched. Ways that split
// share their matches until one of them adds to them, so a way that ends
// at the next token costs no copy.
struct MatchPos {
  size_t idx;
  std::shared_ptr<std::vector<NamedMatch>> matches;  // by variable
};

void push_match(MatchPos& mp, int var, int depth, NamedMatch m) {
  // Copied before writing: another way may still share this vector and must not see the new match.
  if (mp.matches.use_count() > 1)
    mp.matches = std::make_shared<std::vector<NamedMatch>>(*mp.matches);
  NamedMatch* cur = &(*mp.matches)[static_cast<size_t>(var)];
  if (depth == 0) {
    *cur = std::move(m);
    return;
  }
  // Descends through the current round of each outer level, so those levels must already hold an
  // item; the Sequence step adds them. At depth 2 the loop takes `items.back()` once, and the
  // match joins that inner list.
  for (int k = 0; k + 1 < depth; ++k) cur = &cur->items.back();
  cur->items.push_back(std::move(m));
}

bool is_word(const TokenBuffer& b, TokenIndex i, const char* const* words,
             size_t n) {
  std::string_view w = text(b, i);
  for (size_t k = 0; k < n; ++k)
    if (w == words[k]) return true;
  return false;
}

// Words that begin no expression, or no type.
bool non_expr_word(const TokenBuffer& b, TokenIndex i) {
  static const char* const kWords[] = {
      "as",   "else", "enum",  "extern", "fn",     "impl",
      "in",   "let",  "mod",   "pub",    "struct", "trait",
      "type", "use",  "where", "union",  "dyn",    "static"};
  return is_word(b, i, kWords, sizeof kWords / sizeof kWords[0]);
}
bool non_type_word(const TokenBuffer& b, TokenIndex i) {
  static const char* const kWords[] = {
      "as",    "break",  "const",  "continue", "else",  "enum",       "if",
      "in",    "let",    "loop",   "match",    "mod",   "move",       "pub",
      "ref",   "return", "static", "struct",   "trait", "type",       "use",
      "where", "while",  "async",  "await",    "yield", "macro_rules"};
  return is_word(b, i, kWords, sizeof kWords / sizeof kWords[0]);
}

// Whether a fragment of kind `f` may start at `e`, as the compiler decides
// before it reads one; a fragment handed on (an invisible group) stands
// for what it holds.
bool may_begin(Frag f, const TokenBuffer& b, const Event& e) {
  // A false answer only drops this way through the matcher, whereas a fragment accepted here that
  // then fails to parse ends the whole use. These tests therefore decide whether a later rule
  // still gets its turn.
  if (e.kind == Event::Close || e.kind == Event::Eof) return false;
  if (e.kind == Event::Open) {
    Delimiter d = b[e.tok].delim;
    switch (f) {
      case Frag::Ident:
      case Frag::Lifetime:
      case Frag::Literal:
        return false;
      case Frag::Block:
        return d == Delimiter::Brace || d == Delimiter::None;
      case Frag::Path:
      case Frag::Meta:
        return d == Delimiter::None;
      case Frag::Pat:
      case Frag::PatParam:
      case Frag::Ty:
      case Frag::Vis:
        return d != Delimiter::Brace;
      default:
        return true;
    }
  }
  const Token& t = b[e.tok];
  // The whole operator's length keeps look-alikes apart: `-` may start a literal but `->` may not,
  // and `&&` is told from `&=` by its second character.
  uint32_t len = token_len(b, e.tok, e.level_end);
  char c = t.kind == TokenKind::Punct ? b.punct_char(e.tok) : 0;
  // The compiler's multi-character tokens that matter here.
  bool path_sep = c == ':' && len == 2;
  bool lifetime = c == '\'' && len == 2;
  bool and_and = c == '&' && len == 2 && b.punct_char(e.tok + 1) == '&';
  bool dots = c == '.' && len >= 2;
  bool shl = c == '<' && len == 2 && b.punct_char(e.tok + 1) == '<';
  bool lt = c == '<' && len == 1;
  bool minus = c == '-' && len == 1;
  bool type_start =
      (t.kind == TokenKind::Ident && !non_type_word(b, e.tok)) ||
      (len == 1 && (c == '!' || c == '*' || c == '&' || c == '?')) || and_and ||
      lifetime || lt || shl || path_sep;
  switch (f) {
    case Frag::Ident:
      // The buffer holds `_` as an identifier, but it is no `ident` fragment.
      return t.kind == TokenKind::Ident && text(b, e.tok) != "_";
    case Frag::Lifetime:
      return lifetime;
    case Frag::Literal:
      return t.kind == TokenKind::Literal || minus ||
             (t.kind == TokenKind::Ident &&
              (text(b, e.tok) == "true" || text(b, e.tok) == "false"));
    case Frag::Block:
      return false;
    case Frag::Expr:
    case Frag::Expr2021:
      if (t.kind == TokenKind::Literal) return true;
      if (t.kind == TokenKind::Ident)
        return !non_expr_word(b, e.tok) && text(b, e.tok) != "let" &&
               !(f == Frag::Expr2021 && text(b, e.tok) == "const");
      return (len == 1 && (c == '!' || c == '-' || c == '*' || c == '|' ||
                           c == '&' || c == '#' || c == '<')) ||
             (c == '|' && len == 2) || and_and || dots || shl || path_sep ||
             lifetime;
    case Frag::Ty:
      return type_start;
    case Frag::Vis:
      // A visibility may match nothing, so a token that could follow an empty one is accepted too.
      return c == ',' || t.kind == TokenKind::Ident || type_start;
    case Frag::Path:
    case Frag::Meta:
      return t.kind == TokenKind::Ident || path_sep;
    case Frag::Pat:
    case Frag::PatParam:
      if (t.kind != TokenKind::Punct) return true;
      return (len == 1 && (c == '&' || c == '-')) || and_and || dots ||
             path_sep || lt || shl || (f == Frag::Pat && c == '|' && len == 1);
    default:  // stmt, item, tt
      return true;
  }
}

// An item at the parser's cursor: attributes, visibility, then its tokens
// to its end as the scan finds it.
void parse_item_fragment(Parser& p) {
  AttributeList attrs;
  p.parse_outer_attributes(attrs);
  p.parse_visibility();
  if (p.at_end() || !p.peek_any_ident()) p.fail_expected("item");
  p.pos = item_tokens_end(p.ast.buf, p.pos, p.end);
}

// Reads one fragment of kind `f` (not one of the single-token kinds) from
// the parser's cursor up to `end`; false with `error` when it does not
// parse.
bool parse_fragment(Frag f, Parser& p, TokenIndex end, std::string& error) {
  const TokenBuffer& b = p.ast.buf;
  TokenIndex at = p.pos;
  try {
    switch (f) {
      case Frag::Ty:
        p.parse_type();
        break;
      case Frag::Path:
        p.parse_type_path();
        break;
      case Frag::Expr:
      case Frag::Expr2021:
        p.parse_expr();
        break;
      case Frag::Pat:
        p.parse_pat();
        break;
      case Frag::PatParam:
        p.parse_pat_no_top_alt();
        break;
      case Frag::Block:
        p.parse_block();
        break;
      case Frag::Meta:
        p.parse_meta();
        break;
      case Frag::Vis:
        p.parse_visibility();
        break;
      case Frag::Item:
        parse_item_fragment(p);
        break;
      case Frag::Stmt: {
        bool item =
            b[at].kind == TokenKind::Ident && starts_item_word(text(b, at));
        if (item) {
          parse_item_fragment(p);
        } else {
          p.parse_stmt();
          // The statement's `;` is not part of the fragment.
          TokenIndex last = at;
          // Steps tree by tree, so a `;` inside a trailing block is not mistaken for the
          // statement's own. For `let x = 1;` the cursor goes back to the `;`, which the matcher
          // then has to match itself.
          for (TokenIndex q = at; q < p.pos; q = b.next(q)) last = q;
          if (p.pos > at && is_punct(b, last, end, ';')) p.pos = last;
        }
        break;
      }
      default:
        break;
    }
  } catch (const ParseFailure&) {
    error = std::string(p.error.message.data(), p.error.message.size());
    return false;
  }
  return true;
}

// Reads one fragment from `e` on; false with `error` when it does not parse.
bool read_fragment(Frag f, Ast& ast, const Event& e, SpanIndex scope,
                   TokenIndex& stop, std::string& error) {
  const TokenBuffer& b = ast.buf;
  TokenIndex at =
      e.kind == Event::Close || e.kind == Event::Eof ? e.level_end : e.tok;
  switch (f) {
    case Frag::Ident:
      stop = at + 1;
      return true;
    case Frag::Lifetime:
      stop = at + 2;
      return true;
    case Frag::Tt:
      // One tree: a group with all it holds, or a whole operator, so `=>` is one `tt` of two
      // buffer tokens.
      stop = b[at].kind == TokenKind::Group
                 ? b.next(at)
                 : at + token_len(b, at, e.level_end);
      return true;
    case Frag::Literal:
      // A negative number is two tokens, `-` and the literal; may_begin accepted the `-` without
      // looking at what follows.
      if (is_punct(b, at, e.level_end, '-')) {
        if (at + 1 >= e.level_end || b[at + 1].kind != TokenKind::Literal) {
          error = "expected literal";
          return false;
        }
        stop = at + 2;
      } else {
        stop = at + 1;
      }
      return true;
    default:
      break;
  }
  // The parser is bounded by the end of the surrounding trees, so a fragment cannot run out of its
  // group; of what it builds, only the final cursor is used here.
  Parser p(ast, TokenRange{at, e.level_end}, scope);
  if (parse_fragment(f, p, e.level_end, error)) {
    stop = p.pos;
    return true;
  }
  // A fragment handed on by another macro arrives in an invisible group,
  // which the grammar does not take everywhere (an attribute's meta, an
  // item): it is one of this kind when its contents read as one whole.
  if (at < e.level_end && b[at].kind == TokenKind::Group &&
      b[at].delim == Delimiter::None) {
    Parser inner(ast, TokenRange{at + 1, b[at].end}, b[at].close_span);
    std::string ignored;
    if (parse_fragment(f, inner, b[at].end, ignored) && inner.at_end()) {
      stop = b.next(at);
      return true;
    }
  }
  return false;
}

enum class MatchResult { Matched, Failed, Error };

// Runs one matcher over the input's events. The ways in `cur` are worked off at the current event
// until each has taken it, waits for a fragment or has died; then the match moves on by plain
// tokens or by one parsed fragment. `matches` is filled after Matched, `error` after Error.
class MatchRun {
 public:
  MatchRun(const TokenBuffer& db, const Matcher& m, Ast& in,
           const std::vector<Event>& ev, const std::vector<size_t>& at,
           TokenIndex base, SpanIndex scope)
      : db_(db), m_(m), in_(in), ev_(ev), at_(at), base_(base), scope_(scope) {}

  std::vector<NamedMatch> matches;
  std::string error;

  MatchResult run(const std::string& macro) {
    std::vector<MatchPos> cur, next, bb, eof;
    cur.push_back(MatchPos{
        0, std::make_shared<std::vector<NamedMatch>>(m_.names.size())});
    size_t pos = 0;
    size_t steps = 0;
    // With 100 events and 20 positions this is 1,048,576 + 16 * 2,000 = 1,080,576 steps. The count
    // covers the whole run, not one event, and stops matchers whose ways multiply.
    size_t step_limit = kMaxMatchSteps + 16 * ev_.size() * m_.locs.size();
    while (true) {
      next.clear();
      bb.clear();
      eof.clear();
      const Event& e = ev_[pos];
      while (!cur.empty()) {
        if (++steps > step_limit) {
          error = "matching `" + macro + "!` takes too many steps";
          return MatchResult::Error;
        }
        MatchPos mp = std::move(cur.back());
        cur.pop_back();
        const Loc& l = m_.locs[mp.idx];
        switch (l.kind) {
          case LocKind::Token:
            if (token_here(l, e)) {
              // Put into `next`, as this way has used up the event; positions that take nothing go
              // back into `cur` and are tried at the same event.
              ++mp.idx;
              next.push_back(std::move(mp));
            }
            break;
          case LocKind::Open:
          case LocKind::Close:
            if (e.kind ==
                    (l.kind == LocKind::Open ? Event::Open : Event::Close) &&
                in_.buf[e.tok].delim == l.delim) {
              ++mp.idx;
              next.push_back(std::move(mp));
            }
            break;
          case LocKind::Sequence:
            // Each variable of the body gets an empty list before the ways split, so a repetition
            // that runs zero times still has a count of 0 for the transcriber.
            for (int v = l.next_var; v < l.next_var + l.num_vars; ++v) {
              NamedMatch s;
              s.seq = true;
              push_match(mp, v, l.depth, std::move(s));
            }
            if (l.op != '+') cur.push_back(MatchPos{l.after, mp.matches});
            ++mp.idx;
            cur.push_back(std::move(mp));
            break;
          case LocKind::SequenceSep:
            // Two ways on: past the operator position, taking nothing, or over the separator into
            // another round.
            cur.push_back(MatchPos{mp.idx + 2, mp.matches});
            if (token_here(l, e)) {
              ++mp.idx;
              next.push_back(std::move(mp));
            }
            break;
          case LocKind::KleeneAfterSep:
            mp.idx = l.first;
            cur.push_back(std::move(mp));
            break;
          case LocKind::KleeneNoSep:
            // After a round without a separator the way splits at the same event: out of the
            // repetition and, unless the operator is `?`, back to the body's start.
            cur.push_back(MatchPos{mp.idx + 1, mp.matches});
            if (l.op != '?') {
              mp.idx = l.first;
              cur.push_back(std::move(mp));
            }
            break;
          case LocKind::Var:
            // Parsing is put off until the other ways at this event are known, because a fragment
            // is read only when it is the sole way on.
            if (may_begin(l.frag, in_.buf, e)) bb.push_back(std::move(mp));
            break;
          case LocKind::Eof:
            if (e.kind == Event::Eof) eof.push_back(std::move(mp));
            break;
        }
      }
      if (e.kind == Event::Eof) {
        // Plain tokens and fragments cannot match the end event, so only finished ways count here;
        // two of them mean the input matched in two manners, with nothing to tell which bindings
        // hold.
        if (eof.size() == 1) {
          matches = *eof[0].matches;
          return MatchResult::Matched;
        }
        if (eof.size() > 1) {
          error = "local ambiguity when calling macro `" + macro + "`";
          return MatchResult::Error;
        }
        return MatchResult::Failed;
      }
      // `$($x:ident)* end` on `end` arrives here with `$x` ready to read `end` and the literal
      // `end` matching it too. It is refused although only the literal could lead to a full match,
      // since no way is followed ahead to find out.
      if (bb.size() > 1 || (!bb.empty() && !next.empty())) {
        error = "local ambiguity when calling macro `" + macro +
                "`: multiple parsing options";
        return MatchResult::Error;
      }
      if (!next.empty()) {
        // An operator spans several Leaf events; `=>` moves `pos` by 2.
        pos +=
            e.kind == Event::Leaf ? token_len(in_.buf, e.tok, e.level_end) : 1;
        std::swap(cur, next);
        continue;
      }
      if (bb.empty()) return MatchResult::Failed;
      MatchPos mp = std::move(bb[0]);
      const Loc& l = m_.locs[mp.idx];
      TokenIndex start =
          e.kind == Event::Leaf || e.kind == Event::Open ? e.tok : e.level_end;
      TokenIndex stop;
      std::string message;
      if (!read_fragment(l.frag, in_, e, scope_, stop, message)) {
        error = "`$" + m_.names[static_cast<size_t>(l.var)] + ":" +
                fragment_name(l.frag) + "` of `" + macro + "!`: " + message;
        return MatchResult::Error;
      }
      NamedMatch nm;
      nm.range = TokenRange{start, stop};
      push_match(mp, l.var, l.depth, std::move(nm));
      ++mp.idx;
      // The token index at a group's end is also that of the first token after it, so `at_` would
      // skip the Close event. In `(b) c`, `b` stops at token 2, for which `at_` gives the event of
      // `c`; `e.close` gives the group's Close.
      if (e.kind == Event::Leaf || e.kind == Event::Open)
        pos = stop >= e.level_end ? e.close : at_[stop - base_];
      cur.push_back(std::move(mp));
    }
  }

  static const char* fragment_name(Frag f) {
    static const char* const kNames[] = {
        "ident", "ty",        "path",     "expr",    "expr_2021",
        "pat",   "pat_param", "lifetime", "literal", "block",
        "stmt",  "item",      "meta",     "vis",     "tt"};
    return kNames[static_cast<int>(f)];
  }

 private:
  const TokenBuffer& db_;
  const Matcher& m_;
  Ast& in_;
  const std::vector<Event>& ev_;
  const std::vector<size_t>& at_;
  TokenIndex base_;
  SpanIndex scope_;

  bool token_here(const Loc& l, const Event& e) const {
    if (e.kind != Event::Leaf) return false;
    return same_token(db_, l.tok, l.len, in_.buf, e.tok,
                      token_len(in_.buf, e.tok, e.level_end));
  }
};

// ---- Transcribing -----------------------------------------------------------

class Transcriber {
 public:
  // `out` may be the very buffer `db` refers to, when the macro is defined in the file that uses
  // it; `in` is a separate copy of the use's argument and does not move. `max_tokens` bounds the
  // size of all of `out`, the tokens already in it included.
  Transcriber(const TokenBuffer& db, const Ast& in, TokenBuffer& out,
              const Matcher& m, const std::vector<NamedMatch>& binds,
              bool same_file, SpanIndex use_span, size_t max_tokens)
      : db_(db),
        in_(in),
        out_(out),
        m_(m),
        binds_(binds),
        same_file_(same_file),
        use_span_(use_span),
        max_tokens_(max_tokens) {}

  std::string error;

  // Copies [begin, end) of the transcriber to `out_`, filling in variables and repetitions. It
  // calls itself for a group's contents and, through repetition(), once per round, so `nesting`
  // grows with both.
  bool run(TokenIndex begin, TokenIndex end, int nesting = 0) {
    if (nesting > kMaxMacroNesting)
      return fail("the transcriber nests too deep");
    for (TokenIndex i = begin; i < end;) {
      if (out_.size() > max_tokens_) return fail("the expansion is too large");
      // By value: when the macro is in the same file, `out_` is `db_`, and
      // appending moves its tokens.
      const Token t = db_[i];
      if (is_punct(db_, i, end, '$') && i + 1 < end) {
        TokenIndex n = i + 1;
        if (db_[n].kind == TokenKind::Ident && text(db_, n) == "crate") {
          // The crate the macro is defined in: this one.
          out_.add_ident(wl::StrView("crate"), span(db_[n].span));
          i = n + 1;
          continue;
        }
        // A `$name` the matcher did not bind falls through and is copied as it stands, `$` and
        // name.
        int v = db_[n].kind == TokenKind::Ident ? var_of(n) : -1;
        if (v >= 0) {
          if (!fragment(v)) return false;
          i = n + 1;
          continue;
        }
        if (db_[n].kind == TokenKind::Group &&
            db_[n].delim == Delimiter::Parenthesis) {
          if (!repetition(n, end, nesting, i)) return false;
          continue;
        }
      }
      if (t.kind == TokenKind::Group) {
        TokenIndex g = out_.open_group(t.delim, span(t.span));
        if (!run(i + 1, t.end, nesting + 1)) return false;
        out_.close_group(g, span(db_[i].close_span));
        i = db_[i].end;
        continue;
      }
      copy_leaf(db_, i, same_file_ ? db_[i].span : use_span_);
      ++i;
    }
    return true;
  }

 private:
  const TokenBuffer& db_;
  const Ast& in_;
  TokenBuffer& out_;
  const Matcher& m_;
  const std::vector<NamedMatch>& binds_;
  bool same_file_;
  SpanIndex use_span_;
  size_t max_tokens_;
  std::vector<size_t> idx_;  // the iteration of each repetition open

  bool fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }

  SpanIndex span(SpanIndex s) const { return same_file_ ? s : use_span_; }

  int var_of(TokenIndex n) const {
    std::string_view name = bare(text(db_, n));
    for (size_t k = 0; k < m_.names.size(); ++k)
      if (m_.names[k] == name) return static_cast<int>(k);
    return -1;
  }

  // The match of variable `v` at the iterations open.
  const NamedMatch& lookup(int v) const {
    // Follows the open rounds inward and stops early at a match that does not repeat, so in `$($a
    // $b)*` an `$a` matched outside any repetition is the same in every round. The indices are in
    // range because repetition() first compares the counts of the repeating variables in its body.
    const NamedMatch* nm = &binds_[static_cast<size_t>(v)];
    for (size_t k = 0; k < idx_.size() && nm->seq; ++k)
      nm = &nm->items[idx_[k]];
    return *nm;
  }

  // `from` may be `out_`: the text is copied before anything is appended.
  void copy_leaf(const TokenBuffer& from, TokenIndex i, SpanIndex s) {
    const Token t = from[i];
    std::string tx(text(from, i));
    wl::StrView v(tx.data(), tx.size());
    switch (t.kind) {
      case TokenKind::Ident:
        out_.add_ident(v, s);
        break;
      case TokenKind::Punct:
        out_.add_punct(tx[0], t.spacing, s);
        break;
      case TokenKind::Literal:
        out_.add_literal(v, s);
        break;
      case TokenKind::Group:
        break;
    }
  }

  // A matched fragment's token trees, as written in the use.
  void copy_input(TokenRange r) {
    std::vector<std::pair<TokenIndex, TokenIndex>> open;  // (source, made)
    for (TokenIndex i = r.begin; i < r.end; ++i) {
      // Closes each copied group once its source has ended, before the next token is added, else
      // that token would land inside it.
      while (!open.empty() && i >= in_.buf[open.back().first].end) {
        out_.close_group(open.back().second,
                         in_.buf[open.back().first].close_span);
        open.pop_back();
      }
      const Token& t = in_.buf[i];
      if (t.kind == TokenKind::Group)
        open.emplace_back(i, out_.open_group(t.delim, t.span));
      else
        copy_leaf(in_.buf, i, t.span);
    }
    while (!open.empty()) {
      out_.close_group(open.back().second,
                       in_.buf[open.back().first].close_span);
      open.pop_back();
    }
  }

  bool fragment(int v) {
    const NamedMatch& nm = lookup(v);
    const std::string& name = m_.names[static_cast<size_t>(v)];
    if (nm.seq)
      return fail("variable `" + name + "` is still repeating at this depth");
    Frag f = m_.frags[static_cast<size_t>(v)];
    // A fragment that is one handed on whole keeps its one invisible group.
    bool handed_on = !nm.range.empty() &&
                     in_.buf.next(nm.range.begin) == nm.range.end &&
                     in_.buf[nm.range.begin].kind == TokenKind::Group &&
                     in_.buf[nm.range.begin].delim == Delimiter::None;
    if (transparent(f) || handed_on) {
      copy_input(nm.range);
      return true;
    }
    // An empty `vis` has no first token to take a span from.
    SpanIndex s = nm.range.empty() ? use_span_ : in_.buf[nm.range.begin].span;
    // The invisible group keeps the fragment one operand: `$e * 2` with `1 + 2` for `$e` is still
    // the sum times 2.
    TokenIndex g = out_.open_group(Delimiter::None, s);
    copy_input(nm.range);
    out_.close_group(g, s);
    return true;
  }

  // The variables used in [begin, end), nested groups included.
  void vars_in(TokenIndex begin, TokenIndex end, std::vector<int>& out) const {
    for (TokenIndex i = begin; i + 1 < end; ++i)
      if (is_punct(db_, i, end, '$') && db_[i + 1].kind == TokenKind::Ident) {
        int v = var_of(i + 1);
        if (v >= 0) out.push_back(v);
      }
  }

  bool repetition(TokenIndex g, TokenIndex end, int nesting, TokenIndex& i) {
    TokenIndex q = db_[g].end;
    auto is_op = [&](TokenIndex k) {
      return is_punct(db_, k, end, '*') || is_punct(db_, k, end, '+') ||
             is_punct(db_, k, end, '?');
    };
    TokenIndex sep = kNone;
    uint32_t sep_len = 0;
    if (q < end && !is_op(q)) {
      sep = q;
      sep_len = db_[q].kind == TokenKind::Group ? 0 : token_len(db_, q, end);
      if (sep_len == 0) return fail("expected one of: `*`, `+`, or `?`");
      q += sep_len;
    }
    if (!is_op(q)) return fail("expected one of: `*`, `+`, or `?`");
    char op = db_.punct_char(q);
    i = q + 1;
    std::vector<int> vars;
    vars_in(g + 1, db_[g].end, vars);
    size_t count = 0;
    // The variable that last gave `count`, or -1 until one is found. Variables that do not repeat
    // at this depth give no count; the others must agree.
    int counted = -1;
    for (int v : vars) {
      const NamedMatch& nm = lookup(v);
      if (!nm.seq) continue;
      if (counted >= 0 && nm.items.size() != count)
        return fail("meta-variable `" + m_.names[static_cast<size_t>(counted)] +
                    "` repeats " + std::to_string(count) + " times, but `" +
                    m_.names[static_cast<size_t>(v)] + "` repeats " +
                    std::to_string(nm.items.size()) + " times");
      counted = v;
      count = nm.items.size();
    }
    if (counted < 0)
      return fail(
          "attempted to repeat an expression containing no syntax variables "
          "matched as repeating at this depth");
    // The transcriber's operator may differ from the matcher's, so a variable matched zero times
    // under `*` can meet a `+` here.
    if (op == '+' && count == 0) return fail("this must repeat at least once");
    if (op == '?' && count > 1) return fail("this must repeat at most once");
    idx_.push_back(0);
    // Three matches of `$x` in `$($x),*` run the body with the innermost index at 0, 1 and 2 and
    // put the separator before the second and third, giving `a, b, c`.
    for (size_t k = 0; k < count; ++k) {
      if (k > 0 && sep != kNone)
        for (uint32_t s = 0; s < sep_len; ++s)
          copy_leaf(db_, sep + s, span(db_[sep + s].span));
      idx_.back() = k;
      if (!run(g + 1, db_[g].end, nesting + 1)) return false;
    }
    idx_.pop_back();
    return true;
  }
};

// Copies the contents of `group` of `from` into `to`, spans kept.
TokenRange copy_contents(const TokenBuffer& from, TokenIndex group,
                         TokenBuffer& to) {
  TokenIndex first = TokenIndex::at(to.size());
  for (TokenIndex k = group + 1; k < from[group].end; ++k) {
    Token t = from[k];
    wl::StrView tx = from.text_of(k);
    // Offsets are rebased on the new buffer: the text offset to where this token's text is
    // appended, and `end` by the shift of the tokens. With the group at 10 and `first` 0, an inner
    // group ending at 15 ends at 0 + (15 - 11) = 4.
    t.text_off = static_cast<uint32_t>(to.text.size());
    to.text.append(tx.data(), tx.size());
    t.end = first + (t.end - (group + 1));
    to.tokens.push_back(t);
  }
  return TokenRange{first, TokenIndex::at(to.size())};
}

}  // namespace

// Tries the rules in order and appends the output of the first that matches to `use.buf`,
// returning the range it made; on any other outcome `message` says why.
MacroExpansion expand_macro(const MacroDef& def, ScannedFile& use,
                            TokenIndex group, SpanIndex use_span,
                            size_t max_tokens) {
  MacroExpansion r;
  const TokenBuffer& db = def.source->buf;
  TokenIndex body = def.rules, body_end = db[body].end;
  Ast in;
  // A copy of the argument, because transcribing appends to `use.buf` and could move tokens still
  // being read, and because the fragment parser needs an Ast to work in. Its events are worked out
  // once and serve every rule.
  TokenRange input = copy_contents(use.buf, group, in.buf);
  std::vector<Event> ev;
  std::vector<size_t> at;
  input_events(in.buf, input, ev, at);
  SpanIndex scope = use.buf[group].close_span;
  bool same_file = def.source == &use;
  for (TokenIndex p = body + 1; p < body_end;) {
    // MATCHER `=>` TRANSCRIBER `;`?
    if (db[p].kind != TokenKind::Group ||
        !is_punct(db, db.next(p), body_end, '=') ||
        !is_punct(db, db.next(p) + 1, body_end, '>') ||
        db.next(p) + 2 >= body_end ||
        db[db.next(p) + 2].kind != TokenKind::Group) {
      r.message = "`" + def.name + "!` has a rule that is not `(...) => {...}`";
      return r;
    }
    TokenIndex matcher = p, transcriber = db.next(p) + 2;
    p = db.next(transcriber);
    if (is_punct(db, p, body_end, ';')) ++p;
    Matcher m;
    // A rule is laid out when its turn comes, so a mistake in one ends the use only if no earlier
    // rule matched.
    if (!MatcherBuilder(db, m, def.source->edition).build(matcher)) {
      r.message = "`" + def.name + "!`: " + m.error;
      return r;
    }
    MatchRun run(db, m, in, ev, at, input.begin, scope);
    MatchResult res = run.run(def.name);
    if (res == MatchResult::Failed) continue;
    if (res == MatchResult::Error) {
      r.message = run.error;
      return r;
    }
    TokenIndex first = TokenIndex::at(use.buf.size());
    Transcriber t(db, in, use.buf, m, run.matches, same_file, use_span,
                  max_tokens);
    if (!t.run(transcriber + 1, db[transcriber].end)) {
      // Drops the tokens of the unfinished output, so that the file's token list ends where it did
      // before.
      use.buf.tokens.resize(first.value);
      r.message = "`" + def.name + "!`: " + t.error;
      return r;
    }
    r.status = MacroExpansion::Status::Made;
    r.made = TokenRange{first, TokenIndex::at(use.buf.size())};
    return r;
  }
  r.status = MacroExpansion::Status::NoRule;
  r.message = "no rule of `" + def.name + "!` matches";
  return r;
}

std::string macro_expanded_source(const ScannedFile& file) {
  const TokenBuffer& b = file.buf;
  std::unordered_map<uint32_t, size_t> use_at;  // first token -> use
  for (size_t k = 0; k < file.macro_uses.size(); ++k)
    use_at.emplace(file.macro_uses[k].use.begin.value, k);
  std::unordered_map<uint32_t, size_t> edit_at;  // first token -> edit
  for (size_t k = 0; k < file.configured.size(); ++k)
    edit_at.emplace(file.configured[k].begin.value, k);
  // Each frame walks one range; a use's made range is walked in its place,
  // and so is each attribute an edit leaves, inside a `#[...]` of its own.
  struct Frame {
    TokenIndex pos, end;
    std::vector<std::pair<TokenIndex, TokenIndex>> open;  // (source, copy)
    bool attribute = false;
    TokenIndex bracket = kNone;  // the copy's `[...]`, once opened
  };
  TokenBuffer out;
  // The file's own tokens end where the first range a use made begins.
  TokenRange top{TokenIndex(0), TokenIndex::at(b.size())};
  for (const MacroUse& u : file.macro_uses)
    if (u.made.begin < top.end) top.end = u.made.begin;
  std::vector<Frame> frames{Frame{top.begin, top.end, {}}};
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.attribute && f.bracket == kNone) {
      out.add_punct('#', Spacing::Alone, kCallSite);
      f.bracket = out.open_group(Delimiter::Bracket, kCallSite);
    }
    // Groups that end here are closed before the range itself is tested, so none is left open when
    // its frame is dropped.
    while (!f.open.empty() && f.pos >= b[f.open.back().first].end) {
      out.close_group(f.open.back().second, kCallSite);
      f.open.pop_back();
    }
    if (f.pos >= f.end) {
      if (f.attribute) out.close_group(f.bracket, kCallSite);
      frames.pop_back();
      continue;
    }
    auto e = edit_at.find(f.pos.value);
    if (e != edit_at.end()) {
      const BodyEdit& edit = file.configured[e->second];
      // `pos` is moved first: push_back may move the frames and leave `f` dangling. The same holds
      // for the macro use below.
      f.pos = edit.end;
      // Pushed last to first, as the last frame is walked first; an edit that leaves no attributes
      // just skips its tokens.
      for (size_t k = edit.attrs.size(); k-- > 0;)
        frames.push_back(
            Frame{edit.attrs[k].begin, edit.attrs[k].end, {}, true, kNone});
      continue;
    }
    auto u = use_at.find(f.pos.value);
    if (u != use_at.end()) {
      const MacroUse& mu = file.macro_uses[u->second];
      f.pos = mu.use.end;
      // Uses inside the made range are found by the same lookup when this frame reaches them, so
      // nested macros unfold too.
      frames.push_back(Frame{mu.made.begin, mu.made.end, {}});
      continue;
    }
    const Token t = b[f.pos];
    std::string tx(b.text_of(f.pos).data(), b.text_of(f.pos).size());
    wl::StrView v(tx.data(), tx.size());
    switch (t.kind) {
      case TokenKind::Group:
        f.open.emplace_back(f.pos, out.open_group(t.delim, kCallSite));
        break;
      case TokenKind::Ident:
        out.add_ident(v, kCallSite);
        break;
      case TokenKind::Punct:
        out.add_punct(tx[0], t.spacing, kCallSite);
        break;
      case TokenKind::Literal:
        out.add_literal(v, kCallSite);
        break;
    }
    // One step on from a Group leads into its contents; the copy is closed when `pos` reaches the
    // group's end.
    ++f.pos;
  }
  Text t =
      render_tokens(out, TokenRange{TokenIndex(0), TokenIndex::at(out.size())});
  return plain_layout(std::string_view(t.data(), t.size()));
}

int print_macro_expanded(const Inputs& in) {
  for (const auto& unit : in.files) {
    std::string text =
        "// " + unit->name + "\n" + macro_expanded_source(unit->scan);
    fwrite(text.data(), 1, text.size(), stdout);
  }
  // The status gathered while the inputs were read; printing adds nothing to it.
  return in.status;
}

}  // namespace cli
}  // namespace wl
