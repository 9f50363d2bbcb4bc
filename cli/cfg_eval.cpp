// A predicate is read by one function per form (`all`, `any`, `not`, a
// name, `name = "value"`), recursing on the nested lists to a fixed depth:
// deeper input is an error at the list, not a deep native stack.
#include "cli/cfg_eval.h"

#include <string_view>

#include "cli/token_queries.h"
#include "model/lex/lexer.h"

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
  // index past it, kNone after an error.
  TokenIndex predicate(TokenIndex p, TokenIndex end, bool& value, int depth) {
    if (is_group(b_, p, end, Delimiter::None)) {
      // A macro's `meta` fragment, handed on in an invisible group.
      if (depth >= kMaxCfgNesting)
        return fail(p, "cfg predicate nested too deeply");
      TokenIndex inner_end = b_[p].end;
      TokenIndex past = predicate(p + 1, inner_end, value, depth + 1);
      if (past == kNone) return kNone;
      if (past != inner_end) return fail(past, "expected 1 cfg-pattern");
      return inner_end;
    }
    if (!is_any_ident(b_, p, end))
      return fail(p < end ? p : end, "expected a cfg predicate");
    std::string_view word = text(b_, p);
    TokenIndex next = p + 1;
    if (is_group(b_, next, end, Delimiter::Parenthesis))
      return list(p, word, end, value, depth);
    if (is_punct(b_, next, end, ':') || is_punct(b_, next, end, '!'))
      return fail(p, "`cfg` predicate key must be an identifier");
    if (is_punct(b_, next, end, '=')) return name_value(p, end, value);
    if (word == "true" || word == "false") {
      value = word == "true";
      return next;
    }
    std::string name(bare(word));
    value = config_.names.count(name) != 0;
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
  TokenIndex name_value(TokenIndex p, TokenIndex end, bool& value) {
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
    note(p, name, v);
    return b_.next(at);
  }

  // `all(...)`, `any(...)` or `not(...)` at `p`.
  TokenIndex list(TokenIndex p, std::string_view word, TokenIndex end,
                  bool& value, int depth) {
    bool is_all = word == "all", is_any = word == "any", is_not = word == "not";
    if (!is_all && !is_any && !is_not)
      return fail(p, "invalid predicate `" + std::string(word) + "`", false);
    if (depth >= kMaxCfgNesting)
      return fail(p, "cfg predicate nested too deeply");
    TokenIndex group = p + 1, q = group + 1, group_end = b_[group].end;
    int count = 0;
    value = is_all;
    while (q < group_end) {
      bool v = false;
      q = predicate(q, group_end, v, depth + 1);
      if (q == kNone) return kNone;
      ++count;
      if (is_all) value = value && v;
      if (is_any) value = value || v;
      if (is_not) value = !v;
      if (q < group_end) {
        if (!is_punct(b_, q, group_end, ','))
          return fail(q, "expected `,` or the end of the predicate list");
        ++q;
      }
    }
    if (is_not && count != 1) return fail(p, "expected 1 cfg-pattern");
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
              std::vector<CfgUnknown>* unknown) {
  PredicateReader r(b, config, error, unknown);
  TokenIndex past = r.predicate(begin, end, value, 0);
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

TokenRange cfg_predicate(const TokenBuffer& b, TokenRange contents) {
  TokenIndex g = call_group(b, contents, "cfg");
  if (g == kNone) return TokenRange{contents.end, contents.end};
  return TokenRange{g + 1, b[g].end};
}

bool expand_cfg_attr(const TokenBuffer& b, TokenRange contents,
                     const CfgConfig& config, std::vector<TokenRange>& out,
                     CfgError& error, std::vector<CfgUnknown>* unknown) {
  // Pending attribute contents, with their nesting; last out first, so the
  // attributes come out in source order.
  std::vector<std::pair<TokenRange, int>> pending{{contents, 0}};
  while (!pending.empty()) {
    TokenRange r = pending.back().first;
    int depth = pending.back().second;
    pending.pop_back();
    TokenIndex g = call_group(b, r, "cfg_attr");
    if (g == kNone) {
      out.push_back(r);
      continue;
    }
    if (depth >= kMaxCfgNesting) {
      error.at = r.begin;
      error.message = "`cfg_attr` nested too deeply";
      return false;
    }
    TokenIndex q = g + 1, end = b[g].end;
    TokenIndex pred_end = element_end(b, q, end);
    if (q == pred_end || pred_end == end) {
      error.at = r.begin;
      error.message =
          "malformed `cfg_attr` attribute input: expected "
          "`cfg_attr(predicate, attribute, ...)`";
      return false;
    }
    bool value = false;
    if (!eval_cfg(b, q, pred_end, config, value, error, unknown)) return false;
    if (!value) continue;
    std::vector<TokenRange> attrs;
    for (q = pred_end + 1; q < end;) {
      TokenIndex e = element_end(b, q, end);
      if (e == q) {
        error.at = q;
        error.message = "expected an attribute in `cfg_attr`";
        return false;
      }
      attrs.push_back(TokenRange{q, e});
      q = e < end ? e + 1 : e;
    }
    for (size_t k = attrs.size(); k-- > 0;)
      pending.emplace_back(attrs[k], depth + 1);
  }
  return true;
}

}  // namespace cli
}  // namespace wl
