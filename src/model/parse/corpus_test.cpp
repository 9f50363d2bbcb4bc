// Round trip over real-world definitions: every definition of the corpus
// must parse, and printing its model must reproduce its tokens exactly.
#include <gtest/gtest.h>
#include <stdio.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/text_test_util.h"
#include "model/emit/print.h"
#include "model/lex/lexer.h"
#include "model/parse/parser.h"
#include "support/json_lines.h"

namespace wl {
namespace {

const char* const kCorpus = WIPELET_SOURCE_DIR "/../shared/corpus/dev.jsonl.xz";

// Compares the printed stream with the input token trees [begin, end) of
// `buf`: each copy must name the next input tree, each new group must stand
// for the next input group and hold its contents. Returns "" or a message.
std::string compare(const TokenStream& out, size_t& o, size_t o_end,
                    const TokenBuffer& buf, TokenIndex i, TokenIndex end) {
  while (o < o_end && i < end) {
    const OutToken& t = out.toks[o];
    if (t.op == OutOp::Copy) {
      if (t.text_off != i.value)
        return "copy of token " + std::to_string(t.text_off) + " where token " +
               std::to_string(i.value) + " was due";
      ++o;
      i = buf.next(i);
    } else if (t.op == OutOp::Group && buf[i].kind == TokenKind::Group &&
               t.delim == buf[i].delim) {
      size_t inner = o + 1;
      std::string m = compare(out, inner, t.end, buf, i + 1, buf[i].end);
      if (!m.empty()) return m;
      if (inner != t.end) return "group printed with extra tokens";
      o = t.end;
      i = buf.next(i);
    } else {
      return "new token where token " + std::to_string(i.value) + " was due";
    }
  }
  if (o < o_end) return "extra tokens printed";
  if (i < end) return "token " + std::to_string(i.value) + " not printed";
  return "";
}

// Every node covers its children, which follow each other in source order
// (a qualified self's brackets hold the start of the path after it).
std::string check_nodes(const Ast& ast) {
  for (NodeIndex n{0}; n.value < ast.nodes.size(); ++n.value) {
    const Node& p = ast[n];
    std::string where = std::string(node_kind_name(p.kind)) + " node " +
                        std::to_string(n.value) + ": ";
    if (p.first > p.end) return where + "ends before it starts";
    NodeIndex prev = kNone;
    for (NodeIndex c = p.child; c != kNone; c = ast[c].next) {
      const Node& k = ast[c];
      if (k.first < p.first || k.end > p.end)
        return where + "child " + node_kind_name(k.kind) + " outside it";
      if (prev != kNone && ast[prev].kind != NodeKind::QSelf &&
          ast[prev].end > k.first)
        return where + "children overlap";
      prev = c;
    }
    if (prev != p.last_child) return where + "wrong last child";
  }
  return "";
}

TEST(Corpus, EveryDefinitionRoundTrips) {
  json::CorpusLines corpus = json::read_corpus(kCorpus);
  if (corpus.status == 1)
    GTEST_SKIP() << "skipped: the corpus of real-world definitions "
                    "(shared/corpus/dev.jsonl.xz beside the project) is absent";
  ASSERT_EQ(corpus.status, 0) << corpus.error;
  const std::vector<std::string>& ids = corpus.ids;
  const std::vector<std::string>& srcs = corpus.srcs;
  ASSERT_FALSE(srcs.empty());

  size_t accepted = 0, tokens = 0;
  std::vector<std::string> failures;
  std::chrono::steady_clock::duration parse_time{};
  for (size_t k = 0; k < srcs.size(); ++k) {
    Ast ast;
    LexResult lexed = lex(srcs[k], ast.buf, LexOptions());
    std::string why;
    if (!lexed.ok) {
      why = "does not lex";
    } else {
      // The input tokens stand for themselves, as the shim's do.
      for (TokenIndex i{0}; i.value < ast.buf.size(); ++i)
        ast.buf[i].origin = i;
      ast.input = lexed.range;
      tokens += lexed.range.end - lexed.range.begin;
      ItemInput item;
      SpannedError err;
      auto t0 = std::chrono::steady_clock::now();
      bool ok = parse_item_input(ast, ast.input, item, err);
      parse_time += std::chrono::steady_clock::now() - t0;
      if (!ok) {
        why = err.message;
      } else {
        TokenStream out;
        print_item(ast, item, out);
        size_t o = 0;
        why = compare(out, o, out.toks.size(), ast.buf, lexed.range.begin,
                      lexed.range.end);
        if (why.empty()) why = check_nodes(ast);
      }
    }
    if (why.empty())
      ++accepted;
    else
      failures.push_back(ids[k] + ": " + why);
  }

  double ms = std::chrono::duration<double, std::milli>(parse_time).count();
  printf(
      "corpus: %zu/%zu definitions round-trip; parsing %zu tokens took "
      "%.1f ms\n",
      accepted, srcs.size(), tokens, ms);
  for (size_t k = 0; k < failures.size() && k < 20; ++k)
    ADD_FAILURE() << failures[k];
  EXPECT_EQ(accepted, srcs.size());
}

}  // namespace
}  // namespace wl
