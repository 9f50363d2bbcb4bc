// The C entry point from many threads at once: the compiler may expand
// derives in parallel, so expansions must share nothing. Built under
// ThreadSanitizer by the test command, which then reports any data race.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/text_test_util.h"
#include "bridge/shim_input_test_util.h"
#include "support/json_lines.h"

namespace wl {
namespace {

const char* const kGolden = WIPELET_SOURCE_DIR "/src/expand/testdata";

// The definitions of the golden files (every option of both derives) and of
// the corpus of real-world definitions when it is there.
std::vector<std::string> definitions() {
  std::vector<std::string> srcs;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kGolden)) {
    if (e.path().extension() != ".txt") continue;
    std::ifstream f(e.path());
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    srcs.push_back(text.substr(0, text.find("---- expansion")));
  }
  json::CorpusLines corpus = json::read_corpus(json::corpus_path());
  EXPECT_NE(corpus.status, 2) << corpus.error;
  for (std::string& src : corpus.srcs) srcs.push_back(wl::move(src));
  return srcs;
}

bool same(const Expansion& a, const Expansion& b) {
  return a.status == b.status && a.text == b.text &&
         a.tokens.size() == b.tokens.size() &&
         (a.tokens.empty() ||
          memcmp(a.tokens.data(), b.tokens.data(),
                 a.tokens.size() * sizeof(wl_out_token)) == 0);
}

const uint32_t kDerives[] = {WL_DERIVE_WIPELET, WL_DERIVE_WIPELET_ON_DROP};

TEST(CEntryThreads, EightThreadsMatchOneThread) {
  std::vector<ShimInput> inputs;
  for (const std::string& src : definitions()) {
    ShimInput in;
    if (shim_input_from_source(src, in)) inputs.push_back(in);
  }
  ASSERT_GT(inputs.size(), 10u);

  // Results in one thread first: per input, one per derive.
  std::vector<Expansion> expected;
  for (const ShimInput& in : inputs)
    for (uint32_t d : kDerives) expected.push_back(expand_buffer(d, in));

  // Thread t takes inputs t, t + 8, ...; all start together.
  constexpr unsigned kThreads = 8;
  std::vector<std::vector<Expansion>> got(kThreads);
  std::atomic<unsigned> waiting{kThreads};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() != 0) std::this_thread::yield();
      for (size_t k = t; k < inputs.size(); k += kThreads)
        for (uint32_t d : kDerives)
          got[t].push_back(expand_buffer(d, inputs[k]));
    });
  }
  for (std::thread& th : threads) th.join();

  size_t compared = 0, mismatches = 0;
  for (unsigned t = 0; t < kThreads; ++t) {
    size_t r = 0;
    for (size_t k = t; k < inputs.size(); k += kThreads) {
      for (size_t d = 0; d < 2; ++d, ++r) {
        ++compared;
        const Expansion& one = expected[2 * k + d];
        if (same(got[t][r], one) && got[t][r].freed) continue;
        if (++mismatches <= 10)
          ADD_FAILURE() << "input " << k << ", derive " << kDerives[d]
                        << ": differs in thread " << t;
      }
    }
  }
  printf("threads: %zu expansions of %zu definitions in %u threads\n", compared,
         inputs.size(), kThreads);
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace wl
