// The scan walks sibling token trees: an item is its outer attributes, then
// tokens up to its end, which depends on its first words (a `;`, or a brace
// group outside angle brackets). Modules are entered, and so are the tokens
// of every other item (function, impl and trait bodies, blocks of `const`
// items), where items are looked for among statements and expressions; all
// on an explicit stack, so nesting costs no native stack. Macro definitions
// and invocations are searched for our derives, which are listed as unseen.
#include "cli/source_scan.h"

#include <string.h>

#include "cli/rust_format.h"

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
bool is_any_group(const TokenBuffer& b, TokenIndex i, TokenIndex end) {
  return i < end && b[i].kind == TokenKind::Group;
}
// `::` at `i`: a joint `:` then a `:`.
bool is_path_sep(const TokenBuffer& b, TokenIndex i, TokenIndex end) {
  return is_punct(b, i, end, ':') && b[i].spacing == Spacing::Joint &&
         is_punct(b, i + 1, end, ':');
}

std::string_view text(const TokenBuffer& b, TokenIndex i) {
  wl::StrView t = b.text_of(i);
  return std::string_view(t.data(), t.size());
}

// An identifier without its `r#`.
std::string_view bare(std::string_view ident) {
  return ident.substr(0, 2) == "r#" ? ident.substr(2) : ident;
}

// A word that cannot name a macro: `if !(a) {}` is no invocation.
bool is_keyword(std::string_view w) {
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

// The parenthesis group of `#[NAME(...)]` (any path ending in `name`),
// given the attribute's `#`; kNone for other attributes.
TokenIndex attr_list(const TokenBuffer& b, TokenIndex hash,
                     std::string_view name) {
  TokenIndex g = hash + 1, end = b[g].end, last;
  TokenIndex p = path(b, g + 1, end, last);
  if (last == kNone || text(b, last) != name ||
      !is_group(b, p, end, Delimiter::Parenthesis) || b[p].end != end)
    return kNone;
  return p;
}

TokenIndex derive_list(const TokenBuffer& b, TokenIndex hash) {
  return attr_list(b, hash, "derive");
}

// The literal of `#[path = "..."]`, or kNone.
TokenIndex path_attr(const TokenBuffer& b, TokenIndex hash) {
  TokenIndex g = hash + 1, end = b[g].end;
  if (!is_ident(b, g + 1, end, "path") || !is_punct(b, g + 2, end, '=') ||
      g + 3 >= end || b[g + 3].kind != TokenKind::Literal || g + 4 != end)
    return kNone;
  return g + 3;
}

// The value of a string literal: `"..."` with the simple escapes a path
// holds, or `r#"..."#`.
std::string string_value(std::string_view lit) {
  std::string out;
  if (!lit.empty() && lit[0] == 'r') {
    size_t open = lit.find('"'), close = lit.rfind('"');
    if (open != std::string_view::npos && close > open)
      out.assign(lit.substr(open + 1, close - open - 1));
    return out;
  }
  if (lit.size() < 2 || lit[0] != '"') return out;
  for (size_t i = 1; i + 1 < lit.size(); ++i) {
    if (lit[i] == '\\' && i + 2 < lit.size()) {
      char e = lit[++i];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      out += lit[i];
    }
  }
  return out;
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

// Every `OURS as NEW` of the file's `use` items, in source order, each
// with a note.
void collect_renames(const TokenBuffer& b, TokenRange all, DeriveNames& names,
                     std::vector<ImportNote>& notes) {
  bool in_use = false;
  for (TokenIndex i = all.begin; i < all.end; ++i) {
    if (b[i].kind == TokenKind::Ident && text(b, i) == "use") {
      in_use = true;
    } else if (in_use && is_punct(b, i, all.end, ';')) {
      in_use = false;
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

constexpr int kMaxCfgAttrNesting = 16;

// What one item turned out to be.
enum class ItemKind { Type, ModuleBody, ModuleFile, Macro, Use, Other };

struct ItemFacts {
  ItemKind kind = ItemKind::Other;
  TokenIndex stop = kNone;
  TokenIndex body = kNone;  // a module's brace group
  std::vector<std::string> cfg;
  std::string path_attr;
};

class Scanner {
 public:
  Scanner(ScannedFile& f, const std::string& module,
          const std::vector<std::string>& cfg)
      : f_(f), b_(f.buf), prefix_(module), cfg_(cfg) {}

  void run(TokenRange top) {
    collect_renames(b_, top, names_, f_.notes);
    stack_.push_back(Level{top.begin, top.end, true, std::string(),
                           std::string(), cfg_.size()});
    while (!stack_.empty()) {
      Level& lv = stack_.back();
      if (lv.pos >= lv.end) {
        cfg_.resize(lv.cfg_mark);
        stack_.pop_back();
        continue;
      }
      if (lv.items)
        item_step();
      else
        token_step();
    }
  }

 private:
  // An open module (`items`) or the tokens of some other item: where its
  // contents continue and end, its name in item paths, a module's path
  // attribute, and how many predicates of `cfg_` were active before it.
  struct Level {
    TokenIndex pos, end;
    bool items;
    std::string name;
    std::string path_attr;
    size_t cfg_mark;
  };
  ScannedFile& f_;
  const TokenBuffer& b_;
  std::string prefix_;
  std::vector<std::string> cfg_;  // predicates of the levels open
  std::vector<Level> stack_;      // innermost last
  DeriveNames names_;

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
      if (q != start && (q == end || is_punct(b_, q, end, ','))) {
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

  // `cfg_attr(PREDICATE, ATTR, ...)` in `group`: the derive lists among its
  // attributes, nested `cfg_attr`s included (to a bounded depth), with the
  // predicates that guard them.
  void cfg_attr_derives(TokenIndex group, const std::string& outer, size_t attr,
                        ScannedItem& item, int depth = 0) const {
    if (depth > kMaxCfgAttrNesting) return;
    TokenIndex end = b_[group].end, q = group + 1;
    TokenIndex first_end = q;
    while (first_end < end && !is_punct(b_, first_end, end, ','))
      first_end = b_.next(first_end);
    std::string pred = one_line(b_, q, first_end);
    if (!outer.empty()) pred = outer + ", " + pred;
    q = first_end + 1;
    while (q < end) {
      TokenIndex last, start = q;
      TokenIndex p = path(b_, q, end, last);
      if (last != kNone && is_group(b_, p, end, Delimiter::Parenthesis)) {
        if (text(b_, last) == "derive")
          derives_in(p, attr, pred, item);
        else if (text(b_, last) == "cfg_attr")
          cfg_attr_derives(p, pred, attr, item, depth + 1);
      }
      q = start;
      while (q < end && !is_punct(b_, q, end, ',')) q = b_.next(q);
      if (q < end) ++q;
    }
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
  // invocation, listed as unseen with `reason`.
  void unseen_in(TokenIndex begin, TokenIndex end, const std::string& reason) {
    for (TokenIndex i = begin; i < end; ++i) {
      if (!is_ident(b_, i, end, "derive") ||
          !is_group(b_, i + 1, end, Delimiter::Parenthesis))
        continue;
      TokenIndex list_end = b_[i + 1].end;
      for (TokenIndex q = i + 2; q < list_end; ++q)
        if (b_[q].kind == TokenKind::Ident && names_.find(text(b_, q)) &&
            !is_path_sep(b_, q + 1, list_end))
          f_.unseen.push_back(
              UnseenDerive{q, std::string(text(b_, q)), reason});
      // A `derive(...)` within the list is searched once, as part of it.
      i = list_end - 1;
    }
  }

  // A macro invocation or `macro_rules!` definition whose `!` is at `bang`
  // and whose name's last word is `name`: its end.
  TokenIndex macro(TokenIndex name, TokenIndex bang, TokenIndex end) {
    TokenIndex q = bang + 1;
    bool rules = text(b_, name) == "macro_rules";
    TokenIndex defined = kNone;
    if (is_any_ident(b_, q, end)) defined = q++;
    TokenIndex stop = is_group(b_, q, end, Delimiter::Brace)
                          ? b_.next(q)
                          : to_end(b_, q, end, false);
    std::string reason =
        rules && defined != kNone
            ? "inside the `macro_rules!` definition `" +
                  std::string(text(b_, defined)) +
                  "`: what it derives depends on each use of the macro"
            : "inside an invocation of `" + std::string(text(b_, name)) +
                  "!`: the macro decides what reaches the derive";
    unseen_in(bang + 1, stop, reason);
    return stop;
  }

  // One item from `p`, its attributes read into `it`; what it is and where
  // it ends in `facts`. Among other tokens (`in_tokens`), an item that is
  // walked on through gets only its first tree as its end.
  void item(TokenIndex p, TokenIndex end, bool in_tokens, ScannedItem& it,
            ItemFacts& facts) {
    while (is_punct(b_, p, end, '#')) {
      if (is_group(b_, p + 1, end, Delimiter::Bracket)) {
        size_t a = it.attrs.size();
        it.attrs.push_back(p);
        TokenIndex list;
        if ((list = derive_list(b_, p)) != kNone) {
          derives_in(list, a, std::string(), it);
        } else if ((list = attr_list(b_, p, "cfg_attr")) != kNone) {
          cfg_attr_derives(list, std::string(), a, it);
        } else if ((list = attr_list(b_, p, "cfg")) != kNone) {
          facts.cfg.push_back(one_line(b_, list + 1, b_[list].end));
        } else if ((list = path_attr(b_, p)) != kNone) {
          facts.path_attr = string_value(text(b_, list));
        }
        p = b_.next(p + 1);
      } else if (is_punct(b_, p + 1, end, '!') &&
                 is_group(b_, p + 2, end, Delimiter::Bracket)) {
        p = b_.next(p + 2);  // an inner attribute of the module
      } else {
        break;
      }
    }
    if (p >= end) {
      facts.stop = end;
      it.rest = TokenRange{end, end};
      return;
    }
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
    } else if (path_last != kNone && !is_keyword(text(b_, path_last)) &&
               is_punct(b_, after_path, end, '!') &&
               !is_punct(b_, after_path + 1, end, '=')) {
      facts.kind = ItemKind::Macro;
      if (is_any_ident(b_, after_path + 1, end)) it.ident = after_path + 1;
      stop = macro(path_last, after_path, end);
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
      if (in_tokens && facts.kind == ItemKind::Other)
        stop = b_.next(start);
      else
        stop = to_end(b_, kw, end, !semi_only);
    }
    if (stop <= start) stop = b_.next(start);
    it.keyword = kw < end ? kw : kNone;
    it.rest = TokenRange{start, stop};
    facts.stop = stop;
  }

  // Records a derived item, or a derive on something that is not a type,
  // which the expansion reports as the compiler does.
  void record(ScannedItem& it, const ItemFacts& facts) {
    if (it.derives.empty()) return;
    it.module = module_path();
    it.cfg = cfg_;
    it.cfg.insert(it.cfg.end(), facts.cfg.begin(), facts.cfg.end());
    f_.items.push_back(std::move(it));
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
             std::string path, const std::vector<std::string>& cfg) {
    size_t mark = cfg_.size();
    cfg_.insert(cfg_.end(), cfg.begin(), cfg.end());
    stack_.push_back(
        Level{begin, end, items, std::move(name), std::move(path), mark});
  }

  void module_file(const ScannedItem& it, const ItemFacts& facts) {
    ModuleDecl m;
    m.ident = it.ident;
    m.name = std::string(bare(text(b_, it.ident)));
    m.path_attr = facts.path_attr;
    for (size_t i = 1; i < stack_.size(); ++i) {
      if (!stack_[i].items) return;  // `mod x;` in a function: not followed
      m.enclosing.emplace_back(stack_[i].name, stack_[i].path_attr);
    }
    m.cfg = cfg_;
    m.cfg.insert(m.cfg.end(), facts.cfg.begin(), facts.cfg.end());
    f_.modules.push_back(std::move(m));
  }

  // Then what follows the item: a module's or other item's contents are
  // entered. Returns where the level goes on.
  TokenIndex after_item(ScannedItem& it, ItemFacts& facts, bool in_tokens) {
    switch (facts.kind) {
      case ItemKind::Type:
      case ItemKind::Macro:
        record(it, facts);
        return facts.stop;
      case ItemKind::Use:
        if (!in_tokens) glob_note(it);
        record(it, facts);
        return facts.stop;
      case ItemKind::ModuleFile:
        if (!in_tokens) module_file(it, facts);
        record(it, facts);
        return facts.stop;
      case ItemKind::ModuleBody: {
        record(it, facts);
        TokenIndex body = facts.body;
        std::string name(bare(text(b_, it.ident)));
        enter(body + 1, b_[body].end, true, name, facts.path_attr, facts.cfg);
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

  // The tokens of a function, impl, trait or other item, one at a time,
  // groups entered: an item starts at an outer attribute, at `mod`, or at a
  // macro's `!`.
  void token_step() {
    Level& lv = stack_.back();
    TokenIndex p = lv.pos, end = lv.end;
    bool starts_item =
        (is_punct(b_, p, end, '#') &&
         is_group(b_, p + 1, end, Delimiter::Bracket)) ||
        (is_ident(b_, p, end, "mod") && is_any_ident(b_, p + 1, end) &&
         is_group(b_, p + 2, end, Delimiter::Brace));
    if (!starts_item && b_[p].kind == TokenKind::Ident &&
        !is_keyword(text(b_, p)) && is_punct(b_, p + 1, end, '!') &&
        (is_any_group(b_, p + 2, end) ||
         (is_any_ident(b_, p + 2, end) && is_any_group(b_, p + 3, end)))) {
      lv.pos = macro(p, p + 1, end);
      return;
    }
    if (!starts_item) {
      lv.pos = p + 1;
      return;
    }
    ScannedItem it;
    ItemFacts facts;
    item(p, end, true, it, facts);
    if (facts.kind == ItemKind::Other && it.rest.begin == p) facts.stop = p + 1;
    // `after_item` may enter a level, which moves `lv`: the walk goes on at
    // the place it returns, in this level.
    size_t level = stack_.size() - 1;
    TokenIndex next = after_item(it, facts, true);
    stack_[level].pos = next > p ? next : p + 1;
  }
};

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

}  // namespace

void scan_source(std::string_view src, ScannedFile& out,
                 const std::string& module,
                 const std::vector<std::string>& cfg) {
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
  Scanner(out, module, cfg).run(lexed.range);
}

void derive_input(const ScannedFile& file, const ScannedItem& item, size_t k,
                  Ast& ast) {
  // Derive attributes up to the one naming this derive are gone by now.
  size_t drop_upto = item.derives[k].attr;
  std::vector<bool> is_derive(item.attrs.size(), false);
  for (const DeriveUse& d : item.derives) is_derive[d.attr] = true;
  TokenIndex begin = TokenIndex::at(ast.buf.size());
  for (size_t a = 0; a < item.attrs.size(); ++a) {
    bool derive_attr =
        is_derive[a] || derive_list(file.buf, item.attrs[a]) != kNone;
    if (derive_attr && a <= drop_upto) continue;
    TokenIndex hash = item.attrs[a];
    copy_trees(file.buf, hash, file.buf.next(hash + 1), ast.buf);
  }
  copy_trees(file.buf, item.rest.begin, item.rest.end, ast.buf);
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

}  // namespace cli
}  // namespace wl
