// Speed and memory of the core, per input token: parsing, and each derive
// through the C entry point (the shim's own path: buffer check, parse,
// expansion, output entries).
//
//   corpus/MODE                the real definitions of the corpus, all of
//                              them per iteration
//   SHAPE/MODE/N               one synthetic item of about N tokens, N from
//                              10 to 10^6, for a flat curve
//
// MODE is `lex` (the source text to tokens, identifiers in NFC), `parse`,
// `wipelet` or `on_drop`. Counters: `per_token` is the time
// per input token (with an SI prefix: `n` is nanoseconds), `bytes_per_token`
// the peak heap growth of one run over its input tokens, `tokens` the input
// size. Inputs are lexed once, outside the timing (but in `lex`). The corpus
// is read from WIPELET_CORPUS, else from its default place
// (checks/corpus_path.sh); without it only the synthetic curve runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <string>
#include <vector>

#include "bridge/abi.h"
#include "bridge/shim_input_test_util.h"
#include "model/parse/parser.h"
#include "support/json_lines.h"

// Heap accounting: live bytes and their peak, for bytes per token.
namespace {
size_t g_live = 0;
size_t g_peak = 0;

void* counted_alloc(size_t n) {
  void* p = malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  g_live += malloc_usable_size(p);
  if (g_live > g_peak) g_peak = g_live;
  return p;
}

void counted_free(void* p) {
  if (p == nullptr) return;
  g_live -= malloc_usable_size(p);
  free(p);
}
}  // namespace

void* operator new(size_t n) { return counted_alloc(n); }
void* operator new[](size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }

namespace wl {
namespace {

enum class Mode { Lex, Parse, Wipelet, OnDrop };
const char* const kModeNames[] = {"lex", "parse", "wipelet", "on_drop"};

// One definition, lexed: the shim's buffer and the same tokens as a buffer
// whose tokens stand for themselves (the parser's input).
struct Def {
  std::string src;
  ShimInput shim;
  TokenBuffer buf;
  TokenRange range;
};

bool load_def(const std::string& src, Def& d) {
  if (!shim_input_from_source(src, d.shim)) return false;
  LexResult r = lex(src, d.buf, LexOptions{});
  if (!r.ok) return false;
  d.buf.mark_as_input(r.range);
  d.range = r.range;
  d.src = src;
  return true;
}

// Runs `mode` once over `d`; returns something to keep.
size_t run_once(Mode mode, const Def& d) {
  if (mode == Mode::Lex) {
    TokenBuffer buf;
    LexResult r = lex(d.src, buf, LexOptions{});
    return buf.size() + (r.ok ? 1 : 0);
  }
  if (mode == Mode::Parse) {
    Ast ast;
    ast.buf = d.buf;
    ast.input = d.range;
    ItemInput item;
    SpannedError err;
    bool ok = parse_item_input(ast, ast.input, item, err);
    return ast.nodes.size() + (ok ? 1 : 0);
  }
  wl_result r;
  uint32_t derive =
      mode == Mode::Wipelet ? WL_DERIVE_WIPELET : WL_DERIVE_WIPELET_ON_DROP;
  wl_expand(derive, d.shim.tokens.data(), d.shim.tokens.size(),
            d.shim.text.data(), d.shim.text.size(), &r);
  size_t n = r.token_count;
  wl_result_free(&r);
  return n;
}

void run_bench(benchmark::State& state, Mode mode,
               const std::vector<Def>* defs) {
  size_t tokens = 0;
  for (const Def& d : *defs) tokens += d.shim.tokens.size();
  // Peak heap of one run of the largest definition, over its tokens.
  const Def* largest = &defs->front();
  for (const Def& d : *defs)
    if (d.shim.tokens.size() > largest->shim.tokens.size()) largest = &d;
  size_t base = g_live;
  g_peak = base;
  benchmark::DoNotOptimize(run_once(mode, *largest));
  double peak = static_cast<double>(g_peak - base);

  for (auto _ : state)
    for (const Def& d : *defs) benchmark::DoNotOptimize(run_once(mode, d));

  state.counters["tokens"] = static_cast<double>(tokens);
  state.counters["per_token"] =
      benchmark::Counter(static_cast<double>(tokens),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
  state.counters["bytes_per_token"] =
      peak / static_cast<double>(largest->shim.tokens.size());
}

// ---- Synthetic items ---------------------------------------------------

// Each shape repeats one unit `units` times; `tokens_per_unit` sizes the
// repetition for a target token count.
struct Shape {
  const char* name;
  size_t tokens_per_unit;
  std::string (*build)(size_t units);
};

std::string num(size_t k) { return std::to_string(k); }

const Shape kShapes[] = {
    // Named fields: `fK: u32,`.
    {"fields", 4,
     [](size_t units) {
       std::string s = "pub struct S {";
       for (size_t k = 0; k < units; ++k) s += "f" + num(k) + ": u32, ";
       return s + "}";
     }},
    // Variants with tuple fields: `VK(u8, Vec<u8>),`.
    {"variants", 9,
     [](size_t units) {
       std::string s = "pub enum E {";
       for (size_t k = 0; k < units; ++k) s += "V" + num(k) + "(u8, Vec<u8>), ";
       return s + "}";
     }},
    // Type parameters, each the type of one field: bound inference per
    // parameter over every field.
    {"params", 6,
     [](size_t units) {
       std::string head = "pub struct P<", body = "> {";
       for (size_t k = 0; k < units; ++k) {
         head += "T" + num(k) + ", ";
         body += "p" + num(k) + ": T" + num(k) + ", ";
       }
       return head + body + "}";
     }},
    // One long expression: an array length `1 + 1 + ...`.
    {"expr", 2,
     [](size_t units) {
       std::string s = "pub struct A { a: [u8; 1";
       for (size_t k = 0; k < units; ++k) s += " + 1";
       return s + "] }";
     }},
    // Attributes: a doc attribute on every field.
    {"attrs", 9,
     [](size_t units) {
       std::string s = "pub struct D {";
       for (size_t k = 0; k < units; ++k)
         s += "#[doc = \"x\"] d" + num(k) + ": u8, ";
       return s + "}";
     }},
    // Identifiers beyond ASCII: precomposed, CJK, and decomposed (which NFC
    // composes), `\u00E9K: \u65E5K, a\u0301K: u8,`.
    {"unicode", 8,
     [](size_t units) {
       std::string s = "pub struct U {";
       for (size_t k = 0; k < units; ++k)
         s += "\u00E9" + num(k) + ": \u65E5" + num(k) + ", a\u0301" + num(k) +
              ": u8, ";
       return s + "}";
     }},
};

std::string synthetic(const Shape& shape, size_t target_tokens) {
  size_t units = target_tokens / shape.tokens_per_unit;
  return shape.build(units == 0 ? 1 : units);
}

// ---- The corpus --------------------------------------------------------

bool read_corpus(const std::string& path, std::vector<Def>& defs) {
  json::CorpusLines corpus = json::read_corpus(path.c_str());
  for (const std::string& src : corpus.srcs) {
    Def d;
    if (load_def(src, d)) defs.push_back(wl::move(d));
  }
  return corpus.status == 0 && !defs.empty();
}

// Kept for the whole run: the benchmarks point into them.
std::vector<Def> g_corpus;
std::vector<std::vector<Def>> g_synthetic;

}  // namespace
}  // namespace wl

int main(int argc, char** argv) {
  using namespace wl;
  std::string corpus = json::corpus_path();
  const Mode modes[] = {Mode::Lex, Mode::Parse, Mode::Wipelet, Mode::OnDrop};
  if (read_corpus(corpus, g_corpus)) {
    for (Mode m : modes)
      benchmark::RegisterBenchmark(
          (std::string("corpus/") + kModeNames[static_cast<int>(m)]).c_str(),
          run_bench, m, &g_corpus)
          ->Unit(benchmark::kMillisecond);
  } else {
    fprintf(stderr, "core_bench: no corpus at %s; synthetic items only\n",
            corpus.c_str());
  }

  const size_t sizes[] = {10, 100, 1000, 10000, 100000, 1000000};
  g_synthetic.reserve(sizeof kShapes / sizeof kShapes[0] *
                      (sizeof sizes / sizeof sizes[0]));
  for (const Shape& shape : kShapes) {
    for (size_t n : sizes) {
      Def d;
      if (!load_def(synthetic(shape, n), d)) {
        fprintf(stderr, "core_bench: synthetic %s item does not lex\n",
                shape.name);
        return 1;
      }
      g_synthetic.emplace_back();
      g_synthetic.back().push_back(wl::move(d));
      for (Mode m : modes)
        benchmark::RegisterBenchmark(
            (std::string(shape.name) + "/" + kModeNames[static_cast<int>(m)] +
             "/" + std::to_string(n))
                .c_str(),
            run_bench, m, &g_synthetic.back())
            ->Unit(benchmark::kMicrosecond);
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
