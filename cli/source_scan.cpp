// The scan walks sibling token trees: an item is its outer attributes, then
// tokens up to its end, which depends on its first words (a `;`, or a brace
// group outside angle brackets). Modules are entered, and so are the tokens
// of every other item (function, impl and trait bodies, blocks of `const`
// items), where items are looked for among statements and expressions; all
// on an explicit stack, so nesting costs no native stack. A use of one of
// the crate's own macros is expanded where the scan meets it, and what it
// makes is walked next as a level of its own, so the macros it defines stay
// in scope after it, as the compiler has them. Other macros' invocations,
// and definitions never used, are searched for our derives, which are
// listed as unseen.
#include "cli/source_scan.h"

#include <string.h>

#include <algorithm>
#include <set>

#include "cli/token_layout.h"
#include "cli/token_queries.h"
#include "model/parse/parser.h"

namespace wl {
namespace cli {

const char* derive_name(Derive d) {
  return d == Derive::Wipelet ? "Wipelet" : "WipeletOnDrop";
}

namespace {

// A word that cannot name a macro: `if !(a) {}` is no invocation.
bool cannot_name_macro(std::string_view w) {
  static const char* const kWords[] = {
      "as",     "break",  "const", "continue", "crate",  "else", "enum",
      "fn",     "for",    "if",    "impl",     "in",     "let",  "loop",
      "match",  "mod",    "move",  "mut",      "pub",    "ref",  "return",
      "static", "struct", "trait", "type",     "unsafe", "use",  "where",
      "while",  "async",  "await", "dyn",      "yield"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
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

// The parenthesis group of `NAME(...)` (any path ending in `name`) as the
// whole of an attribute's contents; kNone for other attributes.
TokenIndex attr_list(const TokenBuffer& b, TokenRange contents,
                     std::string_view name) {
  TokenIndex end = contents.end, last;
  TokenIndex p = path(b, contents.begin, end, last);
  if (last == kNone || text(b, last) != name ||
      !is_group(b, p, end, Delimiter::Parenthesis) || b[p].end != end)
    return kNone;
  return p;
}

TokenIndex derive_list(const TokenBuffer& b, TokenRange contents) {
  return attr_list(b, contents, "derive");
}

// `NAME` as an attribute's whole contents.
bool attr_word(const TokenBuffer& b, TokenRange contents,
               std::string_view name) {
  return is_ident(b, contents.begin, contents.end, name) &&
         contents.begin + 1 == contents.end;
}

// The contents of the attribute whose `#` is at `hash`; for `#[$m]`, a
// macro's `meta` fragment, those inside its invisible group.
TokenRange attr_contents(const TokenBuffer& b, TokenIndex hash) {
  TokenRange r{hash + 2, b[hash + 1].end};
  while (r.begin < r.end && b[r.begin].kind == TokenKind::Group &&
         b[r.begin].delim == Delimiter::None && b[r.begin].end == r.end)
    r = TokenRange{r.begin + 1, r.end};
  return r;
}

// The literal of `path = "..."` as an attribute's contents, or kNone.
TokenIndex path_attr(const TokenBuffer& b, TokenRange contents) {
  TokenIndex g = contents.begin, end = contents.end;
  if (!is_ident(b, g, end, "path") || !is_punct(b, g + 1, end, '=') ||
      g + 2 >= end || b[g + 2].kind != TokenKind::Literal || g + 3 != end)
    return kNone;
  return g + 2;
}

std::string string_value(std::string_view lit) {
  std::string out;
  string_literal_value(lit, out);
  return out;
}

// The punctuation mark before `p` when it is joined to `p`, else 0.
char joined_before(const TokenBuffer& b, TokenIndex p, TokenIndex prev) {
  bool joint = prev != kNone && prev + 1 == p &&
               b[prev].kind == TokenKind::Punct &&
               b[prev].spacing == Spacing::Joint;
  return joint ? b.punct_char(prev) : 0;
}

// Counts the angle brackets the punctuation mark at `p` opens or closes
// (`->` and `=>` close nothing).
void count_angle(const TokenBuffer& b, TokenIndex p, TokenIndex prev,
                 int& angle) {
  char c = b.punct_char(p), before = joined_before(b, p, prev);
  if (c == '<') {
    ++angle;
  } else if (c == '>' && before != '-' && before != '=' && angle > 0) {
    --angle;
  }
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
      if (b.punct_char(p) == ';') return p + 1;
      count_angle(b, p, prev, angle);
    } else if (brace_ends && angle == 0 && t.kind == TokenKind::Group &&
               t.delim == Delimiter::Brace) {
      return t.end;
    }
  }
  return end;
}

// Past the end of a list element from `p` (an argument, a parameter, a
// field value, an array element, a match arm): its `,` or `;` outside
// angle brackets, or the block of an arm (`=> { ... }`); else `end`.
TokenIndex element_end(const TokenBuffer& b, TokenIndex p, TokenIndex end) {
  int angle = 0;
  TokenIndex prev = kNone;
  for (; p < end; prev = p, p = b.next(p)) {
    const Token& t = b[p];
    if (t.kind == TokenKind::Punct) {
      char c = b.punct_char(p);
      if (angle == 0 && (c == ';' || c == ',')) return p + 1;
      count_angle(b, p, prev, angle);
    } else if (t.kind == TokenKind::Group && t.delim == Delimiter::Brace &&
               prev != kNone && is_punct(b, prev, end, '>') && prev.value > 0 &&
               joined_before(b, prev, prev - 1) == '=') {
      return is_punct(b, t.end, end, ',') ? t.end + 1 : t.end;
    }
  }
  return end;
}

// Appends copies of the sibling trees [begin, end) of `from` to `to`.
void copy_trees(const TokenBuffer& from, TokenIndex begin, TokenIndex end,
                TokenBuffer& to) {
  TokenIndex first = TokenIndex::at(to.tokens.size());
  for (TokenIndex k = begin; k < end; ++k) {
    Token t = from[k];
    wl::StrView tx = from.text_of(k);
    t.text_off = static_cast<uint32_t>(to.text.size());
    to.text.append(tx.data(), tx.size());
    t.end = first + (t.end - begin);
    to.tokens.push_back(t);
  }
}

// The names our derives go by in a file: their own, and those a `use ... as`
// gives them anywhere in it.
struct DeriveNames {
  std::vector<std::pair<std::string, Derive>> names{
      {"Wipelet", Derive::Wipelet}, {"WipeletOnDrop", Derive::WipeletOnDrop}};

  const Derive* find(std::string_view name) const {
    for (const auto& n : names)
      if (n.first == bare(name)) return &n.second;
    return nullptr;
  }
};

bool is_ours(const std::set<std::string>& ours, std::string_view root) {
  return root == "crate" || root == "self" || root == "super" ||
         ours.count(std::string(root)) != 0;
}

// Every `OURS as NEW` of the file's `use` items, in source order, each
// with a note; a `use` of a derive of that name from another crate takes
// the name from ours in this file, with a note.
void collect_renames(const TokenBuffer& b, TokenRange all,
                     std::set<std::string>& ours, DeriveNames& names,
                     std::vector<ImportNote>& notes) {
  // A `use` may start at a module of the file (`use keys::Wipelet;` after
  // `mod keys`): such a path stays in the crate.
  for (TokenIndex i = all.begin; i < all.end; ++i)
    if (is_ident(b, i, all.end, "mod") && is_any_ident(b, i + 1, all.end))
      ours.emplace(bare(text(b, i + 1)));
  bool in_use = false;
  TokenIndex root = kNone;  // the first name of the `use` path
  for (TokenIndex i = all.begin; i < all.end; ++i) {
    if (b[i].kind == TokenKind::Ident && text(b, i) == "use") {
      in_use = true;
      TokenIndex r = i + 1;
      if (is_path_sep(b, r, all.end)) r += 2;
      root = is_any_ident(b, r, all.end) && is_path_sep(b, r + 1, all.end)
                 ? r
                 : kNone;
    } else if (in_use && is_punct(b, i, all.end, ';')) {
      in_use = false;
    } else if (in_use && root != kNone && i != root &&
               b[i].kind == TokenKind::Ident && names.find(text(b, i)) &&
               !is_path_sep(b, i + 1, all.end) &&
               !is_ours(ours, bare(text(b, root)))) {
      std::string name(bare(text(b, i)));
      bool renamed = is_ident(b, i + 1, all.end, "as");
      std::string alias = renamed && is_any_ident(b, i + 2, all.end)
                              ? std::string(bare(text(b, i + 2)))
                              : name;
      auto& n = names.names;
      for (size_t k = n.size(); k-- > 0;)
        if (n[k].first == alias) n.erase(n.begin() + k);
      notes.push_back(ImportNote{
          ImportNote::Kind::Foreign, i,
          "`" + name + "` is imported from `" + std::string(text(b, root)) +
              "`, not from wipelet_derive: `derive(" + alias +
              ")` in this file is not ours and not audited"});
      if (renamed) i += 2;
    } else if (in_use && b[i].kind == TokenKind::Ident &&
               is_ident(b, i + 1, all.end, "as") &&
               is_any_ident(b, i + 2, all.end) && text(b, i + 2) != "_") {
      const Derive* found = names.find(text(b, i));
      if (!found) continue;
      const Derive d = *found;  // `found` dangles once `names` grows
      std::string alias(bare(text(b, i + 2)));
      std::string from(text(b, i));
      names.names.emplace_back(alias, d);
      notes.push_back(
          ImportNote{ImportNote::Kind::Rename, i + 2,
                     "`" + from + " as " + alias + "` renames the derive `" +
                         derive_name(d) + "`: `derive(" + alias +
                         ")` is followed in this file, not in the files that "
                         "import it from here"});
    }
  }
}

// What one item turned out to be.
// Fragment: a macro's `item` or `stmt` fragment, an invisible group whose
// item is read where the group stands.
enum class ItemKind {
  Type,
  ModuleBody,
  ModuleFile,
  Macro,
  Use,
  Fragment,
  Other
};

struct ItemFacts {
  ItemKind kind = ItemKind::Other;
  TokenIndex stop = kNone;
  TokenIndex body = kNone;  // a module's brace group
  std::vector<std::string> cfg;
  std::string path_attr;
  bool gone = false;         // under a false `cfg`: the compiler never sees it
  TokenIndex first = kNone;  // its first attribute or word
  std::vector<BodyEdit> attr_edits;    // its attributes, configured
  std::vector<std::string> undecided;  // cfg names read the build may set
  bool macro_use = false;     // `#[macro_use]`: a module's macros outlive it
  bool macro_export = false;  // `#[macro_export]` on a `macro_rules!`
};

// A macro's invocation or `macro_rules!` definition: its path, the `!`, the
// name it defines, its group (kNone for `name! x`) and its end.
struct MacroSite {
  bool rules = false;
  TokenIndex first = kNone, name = kNone, bang = kNone, defined = kNone,
             group = kNone, stop = kNone;
};

class Scanner {
 public:
  Scanner(ScannedFile& f, const CfgConfig& config, const std::string& module,
          const std::vector<std::string>& cfg, const MacroContext& macros)
      : f_(f),
        b_(f.buf),
        config_(config),
        prefix_(module),
        cfg_(cfg),
        table_(*macros.table),
        scope_(macros.scope),
        file_(macros.file),
        module_macros_(macros.module_macros) {}

  // What `pending` makes, walked as a level of its own; true when it was
  // expanded (made or failed), false when no macro answers it yet.
  bool run_pending(const PendingUse& pending) {
    MacroSite s;
    s.first = pending.first;
    s.name = pending.name;
    s.bang = pending.bang;
    s.group = pending.group;
    s.stop = pending.stop;
    int def = resolve(s);
    if (def < 0) return false;
    // Its derives were listed as unseen: the expansion says what they are.
    for (size_t k = pending.unseen_begin; k < pending.unseen_end; ++k)
      f_.unseen[k].derive.clear();
    // An empty level stands for the use's place: what made it, how deep.
    stack_.push_back(Level{pending.first, pending.first, true, std::string(),
                           std::string(), cfg_.size(), scope_, true,
                           pending.made, pending.depth - 1});
    expand_use(s, def, pending.items, {});
    walk();
    return true;
  }

  void run(TokenRange top) {
    ours_.insert(f_.our_crates.begin(), f_.our_crates.end());
    collect_renames(b_, top, ours_, names_, f_.notes);
    // The file's own macros stay in scope at its end, for a `#[macro_use]`
    // on its module.
    stack_.push_back(Level{top.begin, top.end, true, std::string(),
                           std::string(), cfg_.size(), scope_, true, -1, 0});
    walk();
    f_.macro_scope_end = scope_;
  }

 private:
  // The levels open, walked to their ends.
  void walk() {
    while (!stack_.empty()) {
      Level& lv = stack_.back();
      if (lv.pos >= lv.end) {
        cfg_.resize(lv.cfg_mark);
        if (!lv.keep_macros) scope_ = lv.macro_mark;
        stack_.pop_back();
        continue;
      }
      if (lv.items)
        item_step();
      else
        token_step();
    }
  }

  // An open module (`items`) or the tokens of some other item: where its
  // contents continue and end, its name in item paths, a module's path
  // attribute, and how many predicates of `cfg_` were active before it; the
  // macro scope before it, and whether the macros defined in it stay in
  // scope after it (`#[macro_use]` modules, what a macro made); what made
  // it (index into `f_.made`) and how many uses deep that is.
  struct Level {
    TokenIndex pos, end;
    bool items;
    std::string name;
    std::string path_attr;
    size_t cfg_mark;
    int macro_mark;
    bool keep_macros;
    int made;
    int depth;
    // A macro's item fragment: the attributes written before it in the
    // rules, which are its item's (and the derives among them).
    std::vector<ItemAttr> carried_attrs = {};
    std::vector<DeriveUse> carried_derives = {};
    // Among tokens: the ends of the groups the walk is inside, innermost
    // last, so that what an attribute covers ends with its group.
    std::vector<TokenIndex> open = {};
  };
  ScannedFile& f_;
  const TokenBuffer& b_;
  const CfgConfig& config_;
  std::string prefix_;
  std::vector<std::string> cfg_;  // predicates of the levels open
  std::vector<Level> stack_;      // innermost last
  DeriveNames names_;
  std::set<std::string> ours_;  // path roots that stay with our derives
  MacroTable& table_;
  int scope_;         // the macros in textual scope here
  std::string file_;  // this file, as its definitions name it
  MacroSite site_;    // the last macro met
  std::function<int(const ModuleDecl&, int)> module_macros_;
  size_t max_tokens_ = f_.max_tokens;  // the uses' budget

  // `a::b` for the file's module and the levels open; built only for a
  // derived item, so deep nesting costs no more than the names written out.
  std::string module_path() const {
    std::string s = prefix_;
    for (const Level& lv : stack_) {
      if (lv.name.empty()) continue;
      if (!s.empty()) s += "::";
      s += lv.name;
    }
    return s;
  }

  bool in_inline_module() const {
    for (size_t i = 1; i < stack_.size(); ++i)
      if (stack_[i].items) return true;
    return false;
  }

  // Our derives named in the derive list `list`, from attribute `attr`.
  void derives_in(TokenIndex list, size_t attr, const std::string& cfg_attr,
                  ScannedItem& item) const {
    TokenIndex end = b_[list].end, last;
    TokenIndex q = list + 1;
    while (q < end) {
      TokenIndex start = q;
      q = path(b_, q, end, last);
      // An entry that is no path (`/Wipelet`, a lone `::`) names nothing.
      TokenIndex first = is_path_sep(b_, start, end) ? start + 2 : start;
      bool foreign =
          q != start && first != last && !is_ours(ours_, text(b_, first));
      if (foreign && names_.find(text(b_, last)))
        f_.notes.push_back(ImportNote{
            ImportNote::Kind::Foreign, start,
            "`derive(" + one_line(b_, start, q) +
                ")` names another crate's derive: not ours and not audited"});
      if (q != start && !foreign && (q == end || is_punct(b_, q, end, ','))) {
        if (const Derive* d = names_.find(text(b_, last))) {
          std::string written(text(b_, last));
          item.derives.push_back(DeriveUse{
              *d, start, attr,
              written == derive_name(*d) ? std::string() : written, cfg_attr});
        }
      }
      while (q < end && !is_punct(b_, q, end, ',')) q = b_.next(q);
      if (q < end) ++q;
    }
  }

  // A malformed `cfg` or `cfg_attr` in the attribute at `hash`, reported
  // as the compiler does: at the attribute, but for an unknown operator.
  void cfg_problem(TokenIndex hash, const CfgError& err) {
    if (!err.malformed) {
      f_.cfg_problems.push_back(CfgProblem{err.at, err.message});
      return;
    }
    TokenRange written = attr_contents(b_, hash);
    std::string name = is_any_ident(b_, written.begin, written.end)
                           ? std::string(text(b_, written.begin))
                           : std::string("cfg");
    f_.cfg_problems.push_back(
        CfgProblem{hash, "malformed `" + name + "` attribute input"});
  }

  // The attribute at `hash` as the configuration leaves it, appended to
  // `it.attrs`; a `cfg` among them read into `facts`.
  void outer_attr(TokenIndex hash, ScannedItem& it, ItemFacts& facts,
                  std::vector<CfgUnknown>& unknown) {
    ConfiguredAttr now;
    configure_attr(b_, attr_contents(b_, hash), config_, now, &unknown);
    for (const CfgError& err : now.errors) cfg_problem(hash, err);
    facts.gone |= now.removes;
    facts.cfg.insert(facts.cfg.end(), now.cfg.begin(), now.cfg.end());
    if (now.expanded || now.remaining.size() != now.attrs.size())
      facts.attr_edits.push_back(
          BodyEdit{hash, b_.next(hash + 1), false, now.remaining});
    for (size_t k = 0; k < now.attrs.size(); ++k) {
      TokenRange r = now.attrs[k];
      size_t a = it.attrs.size();
      it.attrs.push_back(ItemAttr{hash, r, now.expanded});
      TokenIndex list;
      if ((list = derive_list(b_, r)) != kNone) {
        derives_in(list, a, now.conditions[k], it);
      } else if ((list = path_attr(b_, r)) != kNone) {
        facts.path_attr = string_value(text(b_, list));
      } else if (attr_word(b_, r, "macro_use")) {
        facts.macro_use = true;
      } else if (attr_word(b_, r, "macro_export")) {
        facts.macro_export = true;
      }
    }
  }

  // Evaluates the inner attribute at `hash` when it is `cfg` or a
  // `cfg_attr` that holds one (others, `#![cfg_attr(docsrs, ...)]` among
  // them, change no status); true when it removes its module or file. A
  // `cfg` that holds stays active for the rest of the level.
  bool inner_attr(TokenIndex hash, ItemFacts& facts,
                  std::vector<CfgUnknown>& unknown) {
    TokenRange contents{hash + 3, b_[hash + 2].end};
    bool names_cfg = false;
    for (TokenIndex i = contents.begin; i < contents.end; ++i)
      names_cfg |= b_[i].kind == TokenKind::Ident && text(b_, i) == "cfg";
    if (!names_cfg) return false;
    ConfiguredAttr now;
    configure_attr(b_, contents, config_, now, &unknown);
    for (const CfgError& err : now.errors) cfg_problem(hash, err);
    cfg_.insert(cfg_.end(), now.cfg.begin(), now.cfg.end());
    if (now.removes) facts.gone = true;
    return now.removes;
  }

  // A word before a function's `fn` (or an impl's `impl`): `unsafe`,
  // `async`, `default`, `safe`, and `const` when a function follows; a
  // `const` item starts with `const NAME:` instead.
  bool qualifier(TokenIndex kw, TokenIndex end) const {
    if (!is_any_ident(b_, kw, end)) return false;
    std::string_view w = text(b_, kw);
    if (w == "unsafe" || w == "async" || w == "default" || w == "safe")
      return true;
    return w == "const" && (is_ident(b_, kw + 1, end, "fn") ||
                            is_ident(b_, kw + 1, end, "unsafe") ||
                            is_ident(b_, kw + 1, end, "async") ||
                            is_ident(b_, kw + 1, end, "extern"));
  }

  // Our derives inside the tokens [begin, end) of a macro definition or
  // invocation, listed as unseen with `reason`; `def` for a definition's.
  void unseen_in(TokenIndex begin, TokenIndex end, const std::string& reason,
                 int def = -1) {
    for (TokenIndex i = begin; i < end; ++i) {
      if (!is_ident(b_, i, end, "derive") ||
          !is_group(b_, i + 1, end, Delimiter::Parenthesis))
        continue;
      TokenIndex list_end = b_[i + 1].end;
      for (TokenIndex q = i + 2; q < list_end; ++q)
        if (b_[q].kind == TokenKind::Ident && names_.find(text(b_, q)) &&
            !is_path_sep(b_, q + 1, list_end))
          f_.unseen.push_back(
              UnseenDerive{q, std::string(text(b_, q)), reason, def});
      // A `derive(...)` within the list is searched once, as part of it.
      i = list_end - 1;
    }
  }

  // A macro invocation or `macro_rules!` definition whose path starts at
  // `first`, whose `!` is at `bang` and whose name's last word is `name`:
  // its end. What it is goes to `site_`, for `macro_site`.
  TokenIndex macro(TokenIndex first, TokenIndex name, TokenIndex bang,
                   TokenIndex end) {
    TokenIndex q = bang + 1;
    site_ = MacroSite();
    site_.rules = text(b_, name) == "macro_rules";
    site_.first = first;
    site_.name = name;
    site_.bang = bang;
    if (is_any_ident(b_, q, end)) site_.defined = q++;
    if (is_any_group(b_, q, end)) site_.group = q;
    site_.stop = is_group(b_, q, end, Delimiter::Brace)
                     ? b_.next(q)
                     : to_end(b_, q, end, false);
    return site_.stop;
  }

  // An invisible group that is a macro's `vis` fragment: empty, `pub`, or
  // `pub(...)`.
  bool vis_fragment(TokenIndex g) const {
    TokenIndex q = g + 1, end = b_[g].end;
    if (q == end) return true;
    if (!is_ident(b_, q, end, "pub")) return false;
    ++q;
    if (is_group(b_, q, end, Delimiter::Parenthesis)) q = b_.next(q);
    return q == end;
  }

  // The innermost level a macro made, or -1.
  int made_here() const {
    for (size_t k = stack_.size(); k-- > 0;)
      if (stack_[k].made >= 0) return stack_[k].made;
    return -1;
  }

  // The definition a use names: textual scope first, then the crate's
  // exported macros by `crate::name!` (or `$crate::`, made as `crate::`),
  // or by their bare name at the crate root.
  int resolve(const MacroSite& s) const {
    std::string_view name = bare(text(b_, s.name));
    bool at_root = prefix_.empty() && !in_inline_module();
    if (s.first == s.name) {
      int d = table_.find(scope_, name);
      if (d >= 0 || !at_root) return d;
    } else if (!(s.name == s.first + 3 && text(b_, s.first) == "crate")) {
      return -1;
    }
    auto e = table_.exported.find(name);
    return e == table_.exported.end() ? -1 : e->second;
  }

  // A use that makes nothing: the derives of ours its macro's rules name
  // are listed at it with `why`, else those among its own tokens.
  void not_made(const MacroSite& s, const MacroDef& def,
                const std::string& why) {
    const TokenBuffer& db = def.source->buf;
    std::vector<std::string> listed;
    TokenIndex end = db[def.rules].end;
    for (TokenIndex i = def.rules + 1; i < end; ++i) {
      if (!is_ident(db, i, end, "derive") ||
          !is_group(db, i + 1, end, Delimiter::Parenthesis))
        continue;
      for (TokenIndex q = i + 2; q < db[i + 1].end; ++q) {
        if (db[q].kind != TokenKind::Ident || !names_.find(text(db, q)))
          continue;
        std::string n(text(db, q));
        bool seen = false;
        for (const std::string& l : listed) seen = seen || l == n;
        if (!seen) listed.push_back(n);
      }
    }
    if (listed.empty()) unseen_in(s.bang + 1, s.stop, why);
    // A use inside what a macro made is shown at the use written in the file.
    int outer = made_here();
    TokenIndex at =
        outer >= 0 ? f_.made[static_cast<size_t>(outer)].use : s.name;
    for (const std::string& n : listed)
      f_.unseen.push_back(UnseenDerive{at, n, why});
  }

  // After `macro`: a definition enters the textual scope; a use of one of
  // the crate's macros is expanded and what it makes entered as the next
  // level, walked as items (`items`) or as a body's tokens, under `cfg`.
  void macro_site(const ItemFacts* facts, bool items) {
    MacroSite s = site_;
    if (s.rules) {
      if (s.defined == kNone) return;
      std::string name(bare(text(b_, s.defined)));
      if (s.group != kNone) {
        MacroDef d;
        d.name = name;
        d.file = file_;
        d.line = token_position(f_, s.name).line;
        d.exported = facts && facts->macro_export;
        d.source = &f_;
        d.rules = s.group;
        scope_ = table_.define(std::move(d), scope_);
      }
      unseen_in(s.bang + 1, s.stop,
                "inside the `macro_rules!` definition `" + name +
                    "`, which no use in the crate expands",
                s.group != kNone ? scope_ : -1);
      return;
    }
    int def = s.group == kNone ? -1 : resolve(s);
    if (def < 0) {
      size_t listed = f_.unseen.size();
      unseen_in(s.bang + 1, s.stop,
                "inside an invocation of `" + std::string(text(b_, s.name)) +
                    "!`: the macro decides what reaches the derive");
      include_decl(s.name, s.group, s.stop);
      bool by_crate = s.name == s.first + 3 && text(b_, s.first) == "crate";
      bool at_root =
          s.first == s.name && prefix_.empty() && !in_inline_module();
      if (s.group != kNone && (by_crate || at_root)) {
        std::vector<std::string> cfg = cfg_;
        if (facts) cfg.insert(cfg.end(), facts->cfg.begin(), facts->cfg.end());
        f_.pending_uses.push_back(
            PendingUse{s.first, s.name, s.bang, s.group, s.stop, items,
                       module_path(), std::move(cfg), made_here(),
                       stack_.back().depth + 1, listed, f_.unseen.size()});
      }
      return;
    }
    std::vector<std::string> cfg;
    if (facts) cfg = facts->cfg;
    expand_use(s, def, items, cfg);
  }

  // A use of definition `def`: expanded, and what it made entered as the
  // next level (or why not listed).
  void expand_use(const MacroSite& s, int def, bool items,
                  const std::vector<std::string>& cfg) {
    int depth = stack_.back().depth + 1;
    if (depth > kMacroRecursionLimit) {
      not_made(s, table_.defs[def],
               "recursion limit reached while expanding `" +
                   table_.defs[def].name + "!`");
      return;
    }
    MacroExpansion x = expand_macro(table_.defs[def], f_, s.group,
                                    b_[s.name].span, max_tokens_);
    if (x.status != MacroExpansion::Status::Made) {
      not_made(s, table_.defs[def], x.message);
      return;
    }
    MacroDef& md = table_.defs[def];
    md.used = true;
    int outer = made_here();
    f_.made.push_back(MadeBy{md.name, md.file, md.line,
                             outer >= 0 ? f_.made[outer].use : s.name});
    f_.macro_uses.push_back(MacroUse{TokenRange{s.first, s.stop}, x.made});
    enter(x.made.begin, x.made.end, items, std::string(), std::string(), cfg,
          true, static_cast<int>(f_.made.size()) - 1, depth);
  }

  // `include!("FILE")` or `include!(concat!(env!("OUT_DIR"), "REST"))`
  // among a module's items, with its group at `group`.
  void include_decl(TokenIndex name, TokenIndex group, TokenIndex stop) {
    if (text(b_, name) != "include" || stack_.empty() || !stack_.back().items ||
        !is_any_group(b_, group, stop))
      return;
    TokenIndex q = group + 1, end = b_[group].end;
    IncludeDecl d{name, std::string(), false, module_path(), cfg_};
    std::string value;
    if (q + 1 == end && b_[q].kind == TokenKind::Literal &&
        string_literal_value(text(b_, q), value)) {
      d.file = value;
    } else if (is_ident(b_, q, end, "concat") &&
               is_punct(b_, q + 1, end, '!') && is_any_group(b_, q + 2, end)) {
      TokenIndex c = q + 3, c_end = b_[q + 2].end;
      if (!is_ident(b_, c, c_end, "env") || !is_punct(b_, c + 1, c_end, '!') ||
          !is_any_group(b_, c + 2, c_end) ||
          one_line(b_, c + 3, b_[c + 2].end) != "\"OUT_DIR\"")
        return unseen_include(name, "its file name is not a literal");
      d.out_dir = true;
      for (c = b_.next(c + 2); c < c_end; c = b_.next(c)) {
        if (is_punct(b_, c, c_end, ',')) continue;
        if (b_[c].kind != TokenKind::Literal ||
            !string_literal_value(text(b_, c), value))
          return unseen_include(name, "its file name is not a literal");
        d.file += value;
      }
    } else {
      return unseen_include(name, "its file name is not a literal");
    }
    f_.includes.push_back(std::move(d));
  }

  void unseen_include(TokenIndex name, const char* why) {
    f_.unseen.push_back(
        UnseenDerive{name, "include!",
                     std::string("the included file is not read: ") + why});
  }

  // One item from `p`, its attributes read into `it`; what it is and where
  // it ends in `facts`. Among other tokens (`in_tokens`), an item that is
  // walked on through gets only its first tree as its end.
  void item(TokenIndex p, TokenIndex end, bool in_tokens, ScannedItem& it,
            ItemFacts& facts) {
    std::vector<CfgUnknown> unknown;
    facts.first = p;
    Level& lv = stack_.back();
    if (!lv.carried_attrs.empty()) {  // the fragment's item: first in it
      it.attrs = std::move(lv.carried_attrs);
      it.derives = std::move(lv.carried_derives);
      lv.carried_attrs.clear();
      lv.carried_derives.clear();
    }
    while (is_punct(b_, p, end, '#')) {
      if (is_group(b_, p + 1, end, Delimiter::Bracket)) {
        outer_attr(p, it, facts, unknown);
        p = b_.next(p + 1);
      } else if (is_punct(b_, p + 1, end, '!') &&
                 is_group(b_, p + 2, end, Delimiter::Bracket)) {
        // An inner attribute of the module or file: a false `cfg` there
        // removes all that follows in it.
        if (inner_attr(p, facts, unknown)) {
          facts.stop = end;
          it.rest = TokenRange{end, end};
          note_unknown(unknown, it, facts, in_tokens);
          return;
        }
        p = b_.next(p + 2);
      } else {
        break;
      }
    }
    if (p >= end) {
      facts.stop = end;
      it.rest = TokenRange{end, end};
      note_unknown(unknown, it, facts, in_tokens);
      return;
    }
    TokenIndex start = p;
    if (is_group(b_, p, end, Delimiter::None) && !vis_fragment(p)) {
      facts.kind = ItemKind::Fragment;
      facts.body = p;
      facts.stop = b_.next(p);
      it.rest = TokenRange{p, facts.stop};
      note_unknown(unknown, it, facts, in_tokens);
      return;
    }
    // Visibility and qualifiers before the item's keyword.
    if (is_ident(b_, p, end, "pub")) {
      ++p;
      if (is_group(b_, p, end, Delimiter::Parenthesis)) p = b_.next(p);
    } else if (is_group(b_, p, end, Delimiter::None)) {
      p = b_.next(p);  // a macro's `vis` fragment
    }
    TokenIndex kw = p;
    while (qualifier(kw, end)) ++kw;
    if (is_ident(b_, kw, end, "extern") && b_.next(kw) < end &&
        b_[kw + 1].kind == TokenKind::Literal)
      kw += 2;

    TokenIndex stop;
    std::string_view word =
        is_any_ident(b_, kw, end) ? text(b_, kw) : std::string_view();
    TokenIndex after_kw = kw < end ? b_.next(kw) : end;
    bool named = is_any_ident(b_, after_kw, end);
    TokenIndex path_last;
    TokenIndex after_path = path(b_, kw, end, path_last);
    if ((word == "struct" || word == "enum" || word == "union") && named) {
      facts.kind = ItemKind::Type;
      it.is_type = true;
      it.ident = after_kw;
      stop = to_end(b_, after_kw + 1, end, true);
    } else if (word == "mod" && named) {
      TokenIndex q = after_kw + 1;
      it.ident = after_kw;
      if (is_group(b_, q, end, Delimiter::Brace)) {
        facts.kind = ItemKind::ModuleBody;
        facts.body = q;
        stop = b_.next(q);
      } else {
        facts.kind = ItemKind::ModuleFile;
        stop = to_end(b_, q, end, false);
      }
    } else if (path_last != kNone && !cannot_name_macro(text(b_, path_last)) &&
               is_punct(b_, after_path, end, '!') &&
               !is_punct(b_, after_path + 1, end, '=')) {
      facts.kind = ItemKind::Macro;
      if (is_any_ident(b_, after_path + 1, end)) it.ident = after_path + 1;
      stop = macro(kw, path_last, after_path, end);
    } else {
      // Items that end with `;` whatever braces they hold, then the rest:
      // functions, impls, traits, extern blocks end at their brace group.
      bool semi_only =
          word == "use" || word == "static" || word == "type" ||
          word == "const" ||
          (word == "extern" && is_ident(b_, after_kw, end, "crate"));
      if (word == "use") facts.kind = ItemKind::Use;
      if (named) it.ident = after_kw;
      // Searching for the end of each attributed statement of a block would
      // go over the rest of the block again and again.
      if (in_tokens && facts.kind == ItemKind::Other && !facts.gone)
        stop = b_.next(start);
      else
        stop = to_end(b_, kw, end, !semi_only);
    }
    if (stop <= start) stop = b_.next(start);
    it.keyword = kw < end ? kw : kNone;
    it.rest = TokenRange{start, stop};
    facts.stop = stop;
    note_unknown(unknown, it, facts,
                 in_tokens && facts.kind == ItemKind::Other && word != "fn" &&
                     word != "impl" && word != "trait");
  }

  // The undecided cfg names read on the item's attributes, with the item.
  void note_unknown(const std::vector<CfgUnknown>& unknown,
                    const ScannedItem& it, ItemFacts& facts, bool code) {
    if (unknown.empty()) return;
    for (const CfgUnknown& u : unknown) facts.undecided.push_back(u.name);
    std::string what = module_path();
    if (code) {  // a statement or expression: named by where it stands
      for (const CfgUnknown& u : unknown)
        f_.unknown_cfg.push_back(
            UnknownCfgUse{u.at, u.name, "code in " + what});
      return;
    }
    if (it.ident != kNone)
      what +=
          (what.empty() ? "" : "::") + std::string(bare(text(b_, it.ident)));
    std::string word = it.keyword != kNone && it.keyword < it.rest.end &&
                               b_[it.keyword].kind == TokenKind::Ident
                           ? std::string(text(b_, it.keyword))
                           : std::string("item");
    what = word + (what.empty() ? "" : " " + what);
    for (const CfgUnknown& u : unknown)
      f_.unknown_cfg.push_back(UnknownCfgUse{u.at, u.name, what});
  }

  // Records a derived item, or a derive on something that is not a type,
  // which the expansion reports as the compiler does.
  void record(ScannedItem& it, const ItemFacts& facts) {
    // Every type's body, for the form that shows the file as configured.
    if (it.is_type) strip_body(it);
    if (it.derives.empty()) return;
    it.module = module_path();
    it.made = made_here();
    it.cfg = cfg_;
    it.cfg.insert(it.cfg.end(), facts.cfg.begin(), facts.cfg.end());
    f_.items.push_back(std::move(it));
  }

  // The edits the configuration makes to the generic parameters, fields and
  // variants of a type: read from its model, so each element's extent is the
  // grammar's. A type without `cfg` or `cfg_attr` is left alone unparsed.
  void strip_body(ScannedItem& it) {
    bool conditional = false;
    for (TokenIndex i = it.rest.begin; i < it.rest.end && !conditional; ++i)
      conditional = b_[i].kind == TokenKind::Ident &&
                    (text(b_, i) == "cfg" || text(b_, i) == "cfg_attr");
    if (!conditional) return;
    Ast ast;
    copy_trees(b_, it.rest.begin, it.rest.end, ast.buf);
    ast.input = TokenRange{TokenIndex::at(0), TokenIndex::at(ast.buf.size())};
    ast.buf.mark_as_input(ast.input);
    ItemInput input;
    SpannedError err;
    // A body that does not parse is the derive's error to report.
    if (!parse_item_input(ast, ast.input, input, err)) return;
    BodyWalk w{ast, it, it.rest.begin.value, item_name(it)};
    generic_params(w, input.generics);
    if (input.body.kind == BodyKind::Enum) {
      for (const VariantDef& v : input.body.variants) {
        TokenIndex end = v.sep != kNone            ? v.sep + 1
                         : v.discriminant != kNone ? ast[v.discriminant].end
                         : v.fields.group != kNone
                             ? ast.buf.next(v.fields.group)
                             : v.ident + 1;
        std::string name(ast.buf.text_of(v.ident));
        if (element(w, v.attrs, end, "variant " + w.type + "::" + name))
          body_fields(w, v.fields, w.type + "::" + name);
      }
    } else {
      body_fields(w, input.body.fields, w.type);
    }
  }

  struct BodyWalk {
    const Ast& ast;
    ScannedItem& it;
    uint32_t offset;  // a token of the model is this far from the file's
    std::string type;
  };

  std::string item_name(const ScannedItem& it) const {
    std::string m = module_path();
    return (m.empty() ? "" : m + "::") + std::string(text(b_, it.ident));
  }

  TokenIndex in_file(const BodyWalk& w, TokenIndex t) const {
    return TokenIndex(t.value + w.offset);
  }

  // The compiler strips a parameter under a false `cfg` before the derive
  // reads the generics, so its bounds and impl header never name it.
  void generic_params(BodyWalk& w, const GenericsDef& g) {
    for (const GenericParamDef& p : g.params) {
      // The last one, with no comma, ends at the `>`.
      TokenIndex end = p.sep != kNone ? p.sep + 1 : g.gt;
      std::string name =
          p.kind == GenericParamKind::Lifetime
              ? one_line(b_, in_file(w, w.ast[p.lifetime].first),
                         in_file(w, w.ast[p.lifetime].end))
              : std::string(p.kind == GenericParamKind::Const ? "const " : "") +
                    std::string(w.ast.buf.text_of(p.ident));
      element(w, p.attrs, end, "parameter " + w.type + "<" + name + ">");
    }
  }

  void body_fields(BodyWalk& w, const FieldSet& set, const std::string& owner) {
    uint32_t n = 0;
    for (const FieldDef& f : field_list(set)) {
      TokenIndex end = f.sep != kNone             ? f.sep + 1
                       : f.default_value != kNone ? w.ast[f.default_value].end
                                                  : w.ast[f.ty].end;
      std::string name = f.ident != kNone
                             ? std::string(w.ast.buf.text_of(f.ident))
                             : std::to_string(n);
      element(w, f.attrs, end, "field " + owner + "." + name);
      ++n;
    }
  }

  // One field or variant with its attributes: removed, or its `cfg_attr`s
  // expanded. True when it stays.
  bool element(BodyWalk& w, const AttributeList& attrs, TokenIndex end,
               const std::string& what) {
    if (attrs.empty()) return true;
    std::vector<BodyEdit> edits;
    std::vector<CfgUnknown> unknown;
    bool gone = false;
    bool audited = !w.it.derives.empty();  // else read only to be shown
    for (NodeIndex a : attrs) {
      TokenIndex hash = in_file(w, w.ast[a].first);
      ConfiguredAttr now;
      configure_attr(b_, attr_contents(b_, hash), config_, now, &unknown);
      if (audited)
        for (const CfgError& err : now.errors) cfg_problem(hash, err);
      gone |= now.removes;
      // A `cfg` that holds is dropped, as the compiler drops it from what it
      // builds: a parameter's attributes reappear in the impl header.
      if (now.expanded || now.remaining.size() != now.attrs.size())
        edits.push_back(
            BodyEdit{hash, b_.next(hash + 1), false, std::move(now.remaining)});
    }
    if (audited)
      for (const CfgUnknown& u : unknown)
        f_.unknown_cfg.push_back(UnknownCfgUse{u.at, u.name, what});
    if (gone) {
      BodyEdit removed{
          in_file(w, w.ast[attrs[0]].first), in_file(w, end), true, {}};
      f_.configured.push_back(removed);
      w.it.edits.push_back(removed);
      return false;
    }
    for (const BodyEdit& e : edits) f_.configured.push_back(e);
    for (BodyEdit& e : edits) w.it.edits.push_back(std::move(e));
    return true;
  }

  // `use a::b::*`: names it brings in cannot be seen from this file, unless
  // it is a standard library's, or the parent module's in this file.
  void glob_note(const ScannedItem& it) {
    TokenIndex star = kNone;
    for (TokenIndex i = it.rest.begin; i < it.rest.end; ++i)
      if (is_punct(b_, i, it.rest.end, '*')) star = i;
    if (star == kNone) return;
    TokenIndex first = it.keyword + 1;
    if (is_path_sep(b_, first, it.rest.end)) first += 2;
    std::string_view root =
        is_any_ident(b_, first, it.rest.end) ? text(b_, first) : "";
    if (root == "std" || root == "core" || root == "alloc") return;
    if ((root == "super" || root == "self") && in_inline_module()) return;
    bool in_crate = root == "super" || root == "self" || root == "crate";
    f_.notes.push_back(ImportNote{
        in_crate ? ImportNote::Kind::CrateGlob : ImportNote::Kind::Glob, star,
        "glob import `" + one_line(b_, it.keyword, it.rest.end) +
            "`: a derive of ours it brings in under another name is "
            "not seen"});
  }

  // The label of an item whose tokens are searched, in item paths.
  std::string label(const ScannedItem& it) const {
    if (it.keyword != kNone && text(b_, it.keyword) == "impl") return "{impl}";
    if (it.ident != kNone) return std::string(bare(text(b_, it.ident)));
    return std::string();
  }

  void enter(TokenIndex begin, TokenIndex end, bool items, std::string name,
             std::string path, const std::vector<std::string>& cfg,
             bool keep_macros = false, int made = -1, int depth = -1) {
    size_t mark = cfg_.size();
    cfg_.insert(cfg_.end(), cfg.begin(), cfg.end());
    if (depth < 0) depth = stack_.back().depth;
    stack_.push_back(Level{begin, end, items, std::move(name), std::move(path),
                           mark, scope_, keep_macros, made, depth});
  }

  void module_file(const ScannedItem& it, const ItemFacts& facts) {
    ModuleDecl m;
    m.ident = it.ident;
    m.name = std::string(bare(text(b_, it.ident)));
    m.path_attr = facts.path_attr;
    // A block adds no folder: its modules are found as its module's.
    // What a macro made stands in its use's module: no folder either.
    for (size_t i = 1; i < stack_.size(); ++i) {
      if (!stack_[i].items)
        m.in_block = true;
      else if (!stack_[i].name.empty())
        m.enclosing.emplace_back(stack_[i].name, stack_[i].path_attr);
    }
    if (m.in_block) m.block_path = module_path();
    m.undecided = facts.undecided;
    m.cfg = cfg_;
    m.cfg.insert(m.cfg.end(), facts.cfg.begin(), facts.cfg.end());
    m.macro_scope = scope_;
    m.macro_use = facts.macro_use;
    f_.modules.push_back(std::move(m));
    if (facts.macro_use && module_macros_)
      scope_ = module_macros_(f_.modules.back(), scope_);
  }

  // Then what follows the item: a module's or other item's contents are
  // entered. Returns where the level goes on.
  TokenIndex after_item(ScannedItem& it, ItemFacts& facts, bool in_tokens) {
    if (facts.gone) {  // the compiler never sees it
      f_.configured.push_back(BodyEdit{facts.first, facts.stop, true, {}});
      return facts.stop;
    }
    for (BodyEdit& e : facts.attr_edits) f_.configured.push_back(std::move(e));
    switch (facts.kind) {
      case ItemKind::Type:
        record(it, facts);
        return facts.stop;
      case ItemKind::Macro:
        record(it, facts);
        macro_site(&facts, !in_tokens);
        return facts.stop;
      case ItemKind::Use:
        if (!in_tokens) glob_note(it);
        record(it, facts);
        return facts.stop;
      case ItemKind::ModuleFile:
        module_file(it, facts);
        record(it, facts);
        return facts.stop;
      case ItemKind::ModuleBody: {
        record(it, facts);
        TokenIndex body = facts.body;
        std::string name(bare(text(b_, it.ident)));
        enter(body + 1, b_[body].end, true, name, facts.path_attr, facts.cfg,
              facts.macro_use);
        return facts.stop;
      }
      case ItemKind::Fragment: {
        // Its item stands in this level: no name, no scope of its own, and
        // the attributes before the group are its own. With attributes, it
        // is read as an item wherever it stands.
        bool carried = !it.attrs.empty();
        enter(facts.body + 1, b_[facts.body].end, !in_tokens || carried,
              std::string(), std::string(), facts.cfg, true);
        stack_.back().carried_attrs = std::move(it.attrs);
        stack_.back().carried_derives = std::move(it.derives);
        return facts.stop;
      }
      case ItemKind::Other:
        break;
    }
    TokenIndex begin = it.rest.begin, stop = facts.stop;
    std::string name = label(it);
    std::vector<std::string> cfg = facts.cfg;
    record(it, facts);
    if (in_tokens) return begin;  // the level walks on through its tokens
    enter(begin, stop, false, name, std::string(), cfg);
    return stop;
  }

  void item_step() {
    Level& lv = stack_.back();
    TokenIndex end = lv.end;
    ScannedItem it;
    ItemFacts facts;
    item(lv.pos, end, false, it, facts);
    // `lv` may move when a level is entered: set the position first.
    TokenIndex stop = facts.stop;
    lv.pos = stop;
    after_item(it, facts, false);
  }

  // Where a thing among tokens that a false `cfg` removes ends: an item as
  // `item` found, a `let` at its `;`, anything else (an argument, a
  // parameter, a field value, an element, an arm) at the end of its list
  // element, all within `end`, its group's.
  TokenIndex gone_end(const ScannedItem& it, const ItemFacts& facts,
                      TokenIndex end) const {
    if (it.keyword == kNone) return facts.stop;
    std::string_view word = text(b_, it.keyword);
    if (b_[it.keyword].kind == TokenKind::Ident && starts_item_word(word))
      return facts.stop;
    if (word == "let") return to_end(b_, it.keyword, end, false);
    return element_end(b_, it.keyword, end);
  }

  // The tokens of a function, impl, trait or other item, one at a time,
  // groups entered: an item starts at an outer attribute, at `mod`, or at a
  // macro's `!`.
  void token_step() {
    Level& lv = stack_.back();
    TokenIndex p = lv.pos;
    while (!lv.open.empty() && lv.open.back() <= p) lv.open.pop_back();
    // What starts here ends within the innermost group around it.
    TokenIndex end = lv.open.empty() ? lv.end : lv.open.back();
    bool starts_item =
        (is_punct(b_, p, end, '#') &&
         is_group(b_, p + 1, end, Delimiter::Bracket)) ||
        (is_ident(b_, p, end, "mod") && is_any_ident(b_, p + 1, end) &&
         (is_group(b_, p + 2, end, Delimiter::Brace) ||
          is_punct(b_, p + 2, end, ';')));
    if (!starts_item && b_[p].kind == TokenKind::Ident &&
        !cannot_name_macro(text(b_, p)) && is_punct(b_, p + 1, end, '!') &&
        (is_any_group(b_, p + 2, end) ||
         (is_any_ident(b_, p + 2, end) && is_any_group(b_, p + 3, end)))) {
      // `crate::name!`: the path's first word, three tokens back.
      TokenIndex first = p;
      if (p.value >= 3 && is_ident(b_, p - 3, end, "crate") &&
          is_path_sep(b_, p - 2, end))
        first = p - 3;
      lv.pos = macro(first, p, p + 1, end);
      macro_site(nullptr, false);  // may enter a level: `lv` is not used after
      return;
    }
    if (!starts_item) {
      if (b_[p].kind == TokenKind::Group) lv.open.push_back(b_[p].end);
      lv.pos = p + 1;
      return;
    }
    ScannedItem it;
    ItemFacts facts;
    item(p, end, true, it, facts);
    if (facts.kind == ItemKind::Other && it.rest.begin == p) facts.stop = p + 1;
    if (facts.gone && facts.kind == ItemKind::Other)
      facts.stop = gone_end(it, facts, end);
    // `after_item` may enter a level, which moves `lv`: the walk goes on at
    // the place it returns, in this level.
    size_t level = stack_.size() - 1;
    TokenIndex next = after_item(it, facts, true);
    stack_[level].pos = next > p ? next : p + 1;
  }
};

// Appends one copy of token `k` of `from` to `to`, its `end` to be set.
size_t copy_token(const TokenBuffer& from, TokenIndex k, TokenBuffer& to) {
  Token t = from[k];
  wl::StrView tx = from.text_of(k);
  t.text_off = static_cast<uint32_t>(to.text.size());
  to.text.append(tx.data(), tx.size());
  to.tokens.push_back(t);
  return to.tokens.size() - 1;
}

// `#[CONTENTS]` made with the `#` and brackets of the attribute at `hash`,
// for an attribute a `cfg_attr` expanded to.
void attribute_of(const TokenBuffer& from, TokenIndex hash, TokenRange contents,
                  TokenBuffer& to) {
  size_t h = copy_token(from, hash, to);
  to.tokens[h].end = TokenIndex::at(h + 1);
  size_t g = copy_token(from, hash + 1, to);
  copy_trees(from, contents.begin, contents.end, to);
  to.tokens[g].end = TokenIndex::at(to.tokens.size());
}

// Appends copies of the sibling trees `r` of `from` to `to`, with `edits`
// applied in one pass; each edit spans sibling trees within `r`.
void copy_edited(const TokenBuffer& from, TokenRange r,
                 const std::vector<BodyEdit>& edits, TokenBuffer& to) {
  if (edits.empty()) return copy_trees(from, r.begin, r.end, to);
  std::vector<std::pair<size_t, TokenIndex>> open;  // copied group, its end
  size_t e = 0;
  TokenIndex k = r.begin;
  auto close_to = [&](TokenIndex at) {
    while (!open.empty() && open.back().second <= at) {
      to.tokens[open.back().first].end = TokenIndex::at(to.tokens.size());
      open.pop_back();
    }
  };
  while (k < r.end) {
    close_to(k);
    if (e < edits.size() && edits[e].begin == k) {
      for (TokenRange a : edits[e].attrs) attribute_of(from, k, a, to);
      k = edits[e++].end;
      continue;
    }
    size_t c = copy_token(from, k, to);
    if (from[k].kind == TokenKind::Group)
      open.emplace_back(c, from[k].end);
    else
      to.tokens[c].end = TokenIndex::at(c + 1);
    ++k;
  }
  close_to(r.end);
}

}  // namespace

void scan_source(std::string_view src, ScannedFile& out,
                 const CfgConfig& config, const std::string& module,
                 const std::vector<std::string>& cfg,
                 const MacroContext* macros) {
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
  opts.reserved_prefixes = out.edition >= 2021;
  LexResult lexed = lex(src, out.buf, opts);
  out.lexed = lexed.ok;
  if (!lexed.ok) {
    out.lex_error = lexed.error_pos;
    return;
  }
  MacroContext own;
  if (!macros) {
    own.table = std::make_shared<MacroTable>();
    macros = &own;
  }
  out.macros = macros->table;
  out.macro_file = macros->file;
  out.max_tokens = out.buf.size() + kMaxMadeTokens;
  Scanner(out, config, module, cfg, *macros).run(lexed.range);
}

void expand_pending_uses(ScannedFile& file, const CfgConfig& config) {
  if (!file.macros) return;
  // Each pending use gets a walk of its own, from its module and under its
  // predicates; uses it makes that are pending in turn are tried after it.
  for (size_t k = 0; k < file.pending_uses.size(); ++k) {
    PendingUse pending = file.pending_uses[k];
    MacroContext context{file.macros, -1, file.macro_file, nullptr};
    Scanner(file, config, pending.module, pending.cfg, context)
        .run_pending(pending);
  }
  file.pending_uses.clear();
  std::vector<UnseenDerive>& u = file.unseen;
  u.erase(
      std::remove_if(u.begin(), u.end(),
                     [](const UnseenDerive& d) { return d.derive.empty(); }),
      u.end());
}

void drop_unseen_of_expanded_macros(ScannedFile& file) {
  if (!file.macros) return;
  const MacroTable& t = *file.macros;
  std::vector<UnseenDerive>& u = file.unseen;
  u.erase(std::remove_if(u.begin(), u.end(),
                         [&](const UnseenDerive& d) {
                           return d.macro_def >= 0 &&
                                  t.defs[static_cast<size_t>(d.macro_def)].used;
                         }),
          u.end());
}

TokenIndex item_tokens_end(const TokenBuffer& b, TokenIndex p, TokenIndex end) {
  TokenIndex kw = p;
  while (is_any_ident(b, kw, end) &&
         (text(b, kw) == "unsafe" || text(b, kw) == "async" ||
          text(b, kw) == "default" || text(b, kw) == "safe" ||
          (text(b, kw) == "const" && is_any_ident(b, kw + 1, end) &&
           text(b, kw + 1) != "_" && !is_punct(b, kw + 2, end, ':'))))
    ++kw;
  std::string_view w = is_any_ident(b, kw, end) ? text(b, kw) : "";
  TokenIndex last;
  TokenIndex after_path = path(b, kw, end, last);
  if (last != kNone && is_punct(b, after_path, end, '!')) {
    TokenIndex q = after_path + 1;
    if (is_any_ident(b, q, end)) ++q;  // macro_rules! NAME
    if (is_group(b, q, end, Delimiter::Brace)) return b.next(q);
    return to_end(b, q, end, false);
  }
  bool semi_only = w == "use" || w == "static" || w == "type" || w == "const" ||
                   (w == "extern" && is_ident(b, kw + 1, end, "crate"));
  return to_end(b, kw, end, !semi_only);
}

void derive_input(const ScannedFile& file, const ScannedItem& item, size_t k,
                  Ast& ast) {
  // Derive attributes up to the one naming this derive are gone by now.
  size_t drop_upto = item.derives[k].attr;
  TokenIndex begin = TokenIndex::at(ast.buf.size());
  for (size_t a = 0; a < item.attrs.size(); ++a) {
    const ItemAttr& at = item.attrs[a];
    if (a <= drop_upto && derive_list(file.buf, at.contents) != kNone) continue;
    if (at.from_cfg_attr)
      attribute_of(file.buf, at.hash, at.contents, ast.buf);
    else
      copy_trees(file.buf, at.hash, file.buf.next(at.hash + 1), ast.buf);
  }
  copy_edited(file.buf, item.rest, item.edits, ast.buf);
  ast.input = TokenRange{begin, TokenIndex::at(ast.buf.size())};
  ast.buf.mark_as_input(ast.input);
}

SourcePos span_position(const ScannedFile& file, SpanIndex span,
                        TokenIndex fallback) {
  if (span == kCallSite || span.value >= file.positions.size())
    span = file.buf[fallback].span;
  SourcePos p = file.positions[span.value];
  return SourcePos{p.line, p.column + 1};
}

SourcePos token_position(const ScannedFile& file, TokenIndex at) {
  return span_position(file, kCallSite, at);
}

SourcePos item_position(const ScannedFile& file, const ScannedItem& item) {
  if (item.made >= 0)
    return token_position(file, file.made[static_cast<size_t>(item.made)].use);
  return token_position(file, item.ident);
}

std::string made_label(const ScannedFile& file, const ScannedItem& item,
                       const std::string& shown) {
  if (item.made < 0) return std::string();
  const MadeBy& m = file.made[static_cast<size_t>(item.made)];
  std::string where = m.file;
  if (where == shown) where = where.substr(where.rfind('/') + 1);
  return m.macro + "! at " + where + ":" + std::to_string(m.line);
}

}  // namespace cli
}  // namespace wl
