// A predicate is read by one function per form (`all`, `any`, `not`, a
// name, `name = "value"`), recursing on the nested lists to a fixed depth:
// deeper input is an error at the list, not a deep native stack.
#include "cli/cfg_eval.h"

#include <string_view>

#include "cli/token_layout.h"
#include "cli/token_queries.h"
#include "model/lex/lexer.h"
#include "model/lex/literal.h"

namespace wl {
namespace cli {
namespace {

constexpr int kMaxCfgNesting = 64;

class PredicateReader {
 public:
  PredicateReader(const TokenBuffer& b, const CfgConfig& c, CfgError& e,
                  std::vector<CfgUnknown>* u)
      : b_(b), config_(c), error_(e), unknown_(u) {}

  // One predicate from `p`, which must end at `end` or a `,`; returns the
  // index past it, kNone after an error. `open` when setting an undecided
  // name could change `value`; the undecided names of a part that cannot
  // are not noted (`all(windows, feature = "x")` off Windows reads no `x`).
  TokenIndex predicate(TokenIndex p, TokenIndex end, bool& value, bool& open,
                       int depth) {
    if (is_group(b_, p, end, Delimiter::None)) {
      // A macro's `meta` fragment, handed on in an invisible group.
      if (depth >= kMaxCfgNesting)
        return fail(p, "cfg predicate nested too deeply");
      TokenIndex inner_end = b_[p].end;
      TokenIndex past = predicate(p + 1, inner_end, value, open, depth + 1);
      if (past == kNone) return kNone;
      if (past != inner_end) return fail(past, "expected 1 cfg-pattern");
      return inner_end;
    }
    if (!is_any_ident(b_, p, end))
      return fail(p < end ? p : end, "expected a cfg predicate");
    std::string_view word = text(b_, p);
    TokenIndex next = p + 1;
    if (is_group(b_, next, end, Delimiter::Parenthesis))
      return list(p, word, end, value, open, depth);
    if (is_punct(b_, next, end, ':') || is_punct(b_, next, end, '!'))
      return fail(p, "`cfg` predicate key must be an identifier");
    if (is_punct(b_, next, end, '=')) return name_value(p, end, value, open);
    if (word == "true" || word == "false") {
      value = word == "true";
      open = false;
      return next;
    }
    std::string name(bare(word));
    value = config_.names.count(name) != 0;
    open = !config_.knows(name);
    note(p, name);
    return next;
  }

 private:
  const TokenBuffer& b_;
  const CfgConfig& config_;
  CfgError& error_;
  std::vector<CfgUnknown>* unknown_;

  TokenIndex fail(TokenIndex at, const std::string& message,
                  bool malformed = true) {
    if (error_.message.empty()) {
      error_.at = at;
      error_.message = message;
      error_.malformed = malformed;
    }
    return kNone;
  }

  void note(TokenIndex at, const std::string& name,
            const std::string& value = std::string()) {
    if (unknown_ && !config_.knows(name))
      unknown_->push_back(
          CfgUnknown{at, value.empty() ? name : name + "=\"" + value + "\""});
  }

  // `name = "value"` at `p`.
  TokenIndex name_value(TokenIndex p, TokenIndex end, bool& value, bool& open) {
    TokenIndex at = p + 2;
    // A macro's literal or expression fragment stands for its one token.
    TokenIndex lit = at < end ? b_.single_token(at) : at;
    std::string v;
    if (lit >= end || b_[lit].kind != TokenKind::Literal ||
        !string_literal_value(text(b_, lit), v))
      return fail(lit < end ? lit : p,
                  "literal in `cfg` predicate value must be a string");
    std::string_view word = text(b_, p);
    std::string name(bare(word));
    value = config_.values.count({name, v}) != 0;
    open = !config_.knows(name);
    note(p, name, v);
    return b_.next(at);
  }

  // `all(...)`, `any(...)` or `not(...)` at `p`.
  TokenIndex list(TokenIndex p, std::string_view word, TokenIndex end,
                  bool& value, bool& open, int depth) {
    bool is_all = word == "all", is_any = word == "any", is_not = word == "not";
    if (!is_all && !is_any && !is_not)
      return fail(p, "invalid predicate `" + std::string(word) + "`", false);
    if (depth >= kMaxCfgNesting)
      return fail(p, "cfg predicate nested too deeply");
    TokenIndex group = p + 1, q = group + 1, group_end = b_[group].end;
    int count = 0;
    value = is_all;
    open = false;
    // A part decided to `all`'s false or `any`'s true decides the list.
    bool decided = false;
    size_t noted = unknown_ ? unknown_->size() : 0;
    while (q < group_end) {
      bool v = false, o = false;
      q = predicate(q, group_end, v, o, depth + 1);
      if (q == kNone) return kNone;
      ++count;
      if (is_all) value = value && v;
      if (is_any) value = value || v;
      if (is_not) value = !v;
      decided |= !o && (is_all ? !v : is_any && v);
      open |= o;
      if (q < group_end) {
        if (!is_punct(b_, q, group_end, ','))
          return fail(q, "expected `,` or the end of the predicate list");
        ++q;
      }
    }
    if (is_not && count != 1) return fail(p, "expected 1 cfg-pattern");
    if (decided) {
      open = false;
      if (unknown_) unknown_->resize(noted);
    }
    if (group_end < end && !is_punct(b_, group_end, end, ','))
      return fail(group_end, "expected `,` after a cfg predicate");
    return group_end;
  }
};

// Past the sibling trees of one comma-separated element from `q`.
TokenIndex element_end(const TokenBuffer& b, TokenIndex q, TokenIndex end) {
  while (q < end && !is_punct(b, q, end, ',')) q = b.next(q);
  return q;
}

// The parenthesis group of `NAME(...)` as the whole of [begin, end).
TokenIndex call_group(const TokenBuffer& b, TokenRange r,
                      std::string_view name) {
  TokenIndex p = r.begin;
  if (!is_ident(b, p, r.end, name)) return kNone;
  ++p;
  if (!is_group(b, p, r.end, Delimiter::Parenthesis) || b[p].end != r.end)
    return kNone;
  return p;
}

}  // namespace

bool string_literal_value(std::string_view lit, std::string& out) {
  // The core's reading of a literal, which the bound strings use too: every
  // escape the compiler resolves (`\x..`, `\u{..}` among them).
  Text value;
  StrView suffix;
  if (!wl::string_literal_value(StrView(lit.data(), lit.size()), value,
                                suffix) ||
      suffix.size() != 0)
    return false;
  out.assign(value.data(), value.size());
  return true;
}

bool CfgConfig::knows(const std::string& name) const {
  return all_decided || decided.count(name) != 0 ||
         (target_known && is_well_known_cfg(name));
}

bool is_well_known_cfg(const std::string& name) {
  static const char* const kNames[] = {"unix",
                                       "windows",
                                       "test",
                                       "debug_assertions",
                                       "doc",
                                       "doctest",
                                       "miri",
                                       "proc_macro",
                                       "panic",
                                       "overflow_checks",
                                       "relocation_model",
                                       "sanitize",
                                       "fmt_debug",
                                       "ub_checks",
                                       "clippy",
                                       "rustfmt",
                                       "contract_checks",
                                       "emscripten_wasm_eh",
                                       "sanitizer_cfi_generalize_pointers",
                                       "sanitizer_cfi_normalize_integers"};
  if (name.compare(0, 7, "target_") == 0) return true;
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

bool eval_cfg(const TokenBuffer& b, TokenIndex begin, TokenIndex end,
              const CfgConfig& config, bool& value, CfgError& error,
              std::vector<CfgUnknown>* unknown, bool* open) {
  PredicateReader r(b, config, error, unknown);
  bool open_here = false;
  TokenIndex past = r.predicate(begin, end, value, open_here, 0);
  if (open) *open = open_here;
  if (past == kNone) return false;
  if (past < end && is_punct(b, past, end, ',') && past + 1 == end)
    return true;  // one trailing comma is accepted
  if (past < end) {
    error.at = past;
    error.message = "expected 1 cfg-pattern";
    return false;
  }
  return true;
}

namespace {

// The predicate of `cfg(...)` when `contents` (inside `#[...]`) is one: its
// range, else an empty range at `contents.end`.
TokenRange cfg_predicate(const TokenBuffer& b, TokenRange contents) {
  TokenIndex g = call_group(b, contents, "cfg");
  if (g == kNone) return TokenRange{contents.end, contents.end};
  return TokenRange{g + 1, b[g].end};
}

// An attribute still to expand: its contents, the `cfg_attr` predicates it
// came through, and whether one of them is false on an undecided name, so
// that it is read only for the names it would use once that name is set.
struct PendingAttr {
  TokenRange contents;
  std::vector<TokenRange> through;
  bool unreached = false;
};

// The names an unreached `cfg` predicate reads; its faults are not the
// compiler's to report, as it never reads it under this configuration.
void note_names(const TokenBuffer& b, TokenRange pred, const CfgConfig& config,
                std::vector<CfgUnknown>* unknown) {
  bool value = false;
  CfgError ignored;
  eval_cfg(b, pred.begin, pred.end, config, value, ignored, unknown);
}

std::string conditions_text(const TokenBuffer& b,
                            const std::vector<TokenRange>& through) {
  if (through.size() == 1) return one_line(b, through[0].begin, through[0].end);
  std::string s = "all(";
  for (size_t k = 0; k < through.size(); ++k)
    s += (k ? ", " : "") + one_line(b, through[k].begin, through[k].end);
  return s + ")";
}

// `cfg_attr(P, A, B)` with P true expands to A and B (each expanded again),
// with P false to nothing; any other attribute stands as it is.
bool expand_cfg_attr(const TokenBuffer& b, TokenRange contents,
                     const CfgConfig& config, ConfiguredAttr& out,
                     CfgError& error, std::vector<CfgUnknown>* unknown) {
  // Last out first, so the attributes come out in source order.
  std::vector<PendingAttr> pending{{contents, {}, false}};
  while (!pending.empty()) {
    PendingAttr at = std::move(pending.back());
    pending.pop_back();
    TokenRange r = at.contents;
    TokenIndex g = call_group(b, r, "cfg_attr");
    if (g == kNone) {
      TokenRange cfg = cfg_predicate(b, r);
      if (at.unreached) {
        if (!cfg.empty()) note_names(b, cfg, config, unknown);
        continue;
      }
      out.attrs.push_back(r);
      out.conditions.push_back(
          at.through.empty() ? std::string() : conditions_text(b, at.through));
      continue;
    }
    if (at.through.size() >= static_cast<size_t>(kMaxCfgNesting)) {
      if (at.unreached) continue;
      error.at = r.begin;
      error.message = "`cfg_attr` nested too deeply";
      return false;
    }
    TokenIndex q = g + 1, end = b[g].end;
    TokenIndex pred_end = element_end(b, q, end);
    if (q == pred_end || pred_end == end) {
      if (at.unreached) continue;
      error.at = r.begin;
      error.message =
          "malformed `cfg_attr` attribute input: expected "
          "`cfg_attr(predicate, attribute, ...)`";
      return false;
    }
    bool value = false;
    if (at.unreached) {
      note_names(b, TokenRange{q, pred_end}, config, unknown);
    } else {
      bool open = false;
      if (!eval_cfg(b, q, pred_end, config, value, error, unknown, &open))
        return false;
      // False on a name the configuration does not decide: what it guards
      // would hold once that name is set, and may read names of its own.
      if (!value && !open) continue;
    }
    std::vector<TokenRange> attrs;
    for (q = pred_end + 1; q < end;) {
      TokenIndex e = element_end(b, q, end);
      if (e == q) {
        if (at.unreached || !value) break;
        error.at = q;
        error.message = "expected an attribute in `cfg_attr`";
        return false;
      }
      attrs.push_back(TokenRange{q, e});
      q = e < end ? e + 1 : e;
    }
    at.through.push_back(TokenRange{g + 1, pred_end});
    for (size_t k = attrs.size(); k-- > 0;)
      pending.push_back(
          PendingAttr{attrs[k], at.through, at.unreached || !value});
  }
  return true;
}

}  // namespace

void configure_attr(const TokenBuffer& b, TokenRange written,
                    const CfgConfig& config, ConfiguredAttr& out,
                    std::vector<CfgUnknown>* unknown) {
  out = ConfiguredAttr();
  CfgError error;
  if (!expand_cfg_attr(b, written, config, out, error, unknown)) {
    out.attrs.clear();  // it expands to nothing, as for the compiler
    out.conditions.clear();
    out.errors.push_back(error);
  }
  out.expanded = out.attrs.size() != 1 || out.attrs[0].begin != written.begin;
  for (TokenRange r : out.attrs) {
    TokenRange cfg = cfg_predicate(b, r);
    if (cfg.empty()) {
      out.remaining.push_back(r);
      continue;
    }
    bool value = false;
    error = CfgError();
    if (!eval_cfg(b, cfg.begin, cfg.end, config, value, error, unknown)) {
      out.errors.push_back(error);
      value = true;  // what it stands on is kept, as by the compiler
    }
    if (value)
      out.cfg.push_back(one_line(b, cfg.begin, cfg.end));
    else
      out.removes = true;
  }
}

}  // namespace cli
}  // namespace wl
