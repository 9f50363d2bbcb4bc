// The words the language keeps from names, in one table from which the
// parser's word tests are read.
#ifndef WIPELET_MODEL_PARSE_KEYWORDS_H
#define WIPELET_MODEL_PARSE_KEYWORDS_H

#include <stdint.h>

#include "base/containers.h"

namespace wl {

// What a keyword does besides keeping a name from being used.
enum : uint8_t {
  kKeywordPlain = 0,
  kKeywordStartsExpr = 1,   // can begin an expression: `if`, `self`, `true`
  kKeywordPathSegment = 2,  // a path segment: `self`, `super`, `crate`, `Self`
  kKeywordStartsItem = 4,   // begins an item wherever it stands: `fn`, `pub`
};

// X(word, the edition from which it is a keyword, what it does), every
// keyword of every edition, reserved words included, in byte order.
// clang-format off
#define WL_KEYWORDS(X) \
  X(Self, 2015, kKeywordStartsExpr | kKeywordPathSegment) \
  X(abstract, 2015, kKeywordPlain) \
  X(as, 2015, kKeywordPlain) \
  X(async, 2018, kKeywordStartsExpr) \
  X(await, 2018, kKeywordPlain) \
  X(become, 2015, kKeywordStartsExpr) \
  X(box, 2015, kKeywordStartsExpr) \
  X(break, 2015, kKeywordStartsExpr) \
  X(const, 2015, kKeywordStartsExpr) \
  X(continue, 2015, kKeywordStartsExpr) \
  X(crate, 2015, kKeywordStartsExpr | kKeywordPathSegment) \
  X(do, 2015, kKeywordStartsExpr) \
  X(dyn, 2018, kKeywordPlain) \
  X(else, 2015, kKeywordPlain) \
  X(enum, 2015, kKeywordStartsItem) \
  X(extern, 2015, kKeywordStartsItem) \
  X(false, 2015, kKeywordStartsExpr) \
  X(final, 2015, kKeywordPlain) \
  X(fn, 2015, kKeywordStartsItem) \
  X(for, 2015, kKeywordStartsExpr) \
  X(gen, 2024, kKeywordPlain) \
  X(if, 2015, kKeywordStartsExpr) \
  X(impl, 2015, kKeywordStartsItem) \
  X(in, 2015, kKeywordPlain) \
  X(let, 2015, kKeywordStartsExpr) \
  X(loop, 2015, kKeywordStartsExpr) \
  X(macro, 2015, kKeywordPlain) \
  X(match, 2015, kKeywordStartsExpr) \
  X(mod, 2015, kKeywordStartsItem) \
  X(move, 2015, kKeywordStartsExpr) \
  X(mut, 2015, kKeywordPlain) \
  X(override, 2015, kKeywordPlain) \
  X(priv, 2015, kKeywordPlain) \
  X(pub, 2015, kKeywordStartsItem) \
  X(ref, 2015, kKeywordPlain) \
  X(return, 2015, kKeywordStartsExpr) \
  X(self, 2015, kKeywordStartsExpr | kKeywordPathSegment) \
  X(static, 2015, kKeywordStartsExpr) \
  X(struct, 2015, kKeywordStartsItem) \
  X(super, 2015, kKeywordStartsExpr | kKeywordPathSegment) \
  X(trait, 2015, kKeywordStartsItem) \
  X(true, 2015, kKeywordStartsExpr) \
  X(try, 2018, kKeywordStartsExpr) \
  X(type, 2015, kKeywordStartsItem) \
  X(typeof, 2015, kKeywordPlain) \
  X(unsafe, 2015, kKeywordStartsExpr) \
  X(unsized, 2015, kKeywordPlain) \
  X(use, 2015, kKeywordStartsExpr) \
  X(virtual, 2015, kKeywordPlain) \
  X(where, 2015, kKeywordPlain) \
  X(while, 2015, kKeywordStartsExpr) \
  X(yield, 2015, kKeywordStartsExpr)
// clang-format on

struct KeywordRow {
  StrView word;
  uint16_t edition;  // older editions may name things with it
  uint8_t roles;     // kKeyword* flags
};

// The row of a keyword of any edition; nullptr for any other word, a raw
// identifier among them.
const KeywordRow* find_keyword(StrView word);

// Any keyword of any edition: never an identifier where the language wants
// one in its newest edition.
inline bool is_keyword(StrView word) { return find_keyword(word) != nullptr; }

// A word the parser takes as a name: no keyword, or one only since 2018 or
// later, which crates of edition 2015 use as a plain name. `k` is the word's
// row, or nullptr.
inline bool names_in_some_edition(const KeywordRow* k) {
  return k == nullptr || k->edition > 2015;
}

// A keyword with the given role.
inline bool keyword_has_role(StrView word, uint8_t role) {
  const KeywordRow* k = find_keyword(word);
  return k != nullptr && (k->roles & role) != 0;
}

}  // namespace wl

#endif
