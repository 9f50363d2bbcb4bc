// The deepest input of every kind of nesting, through the parser and both
// derives, on a thread with a small stack: the core runs on the compiler's
// thread, whose stack it does not choose. One level more is a clean
// "nesting is too deep".
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "base/abort.h"
#include "base/text_test_util.h"
#include "expand/derive.h"
#include "model/lex/lexer.h"
#include "model/parse/nesting_test_util.h"
#include "model/parse/parser.h"

namespace wl {
namespace {

// Sanitizer builds pad every frame, so they get more room.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackBytes = size_t{4} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kStackBytes = size_t{4} << 20;
#else
constexpr size_t kStackBytes = size_t{1} << 20;
#endif
#else
constexpr size_t kStackBytes = size_t{1} << 20;
#endif

// Runs `fn(arg)` on a new thread with a stack of `kStackBytes`.
void run_on_small_stack(void (*fn)(void*), void* arg) {
  struct Call {
    void (*fn)(void*);
    void* arg;
    static void* run(void* p) {
      Call* c = static_cast<Call*>(p);
      c->fn(c->arg);
      return nullptr;
    }
  } call{fn, arg};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kStackBytes), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, &Call::run, &call), 0);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// What one run of the parser or a derive said about a source.
struct Outcome {
  bool parsed = false;        // parse: the item parsed
  std::string parse_error;    // the parse error, also as a derive's output
  std::string abort_message;  // a derive's abort
  size_t out_tokens = 0;      // a derive's output entries
};

enum class Step { Parse, Wipelet, WipeletOnDrop };

struct Job {
  const std::string* src;
  Step step;
  Outcome out;
};

void run_job(void* p) {
  Job& job = *static_cast<Job*>(p);
  Ast ast;
  LexResult lexed = lex(*job.src, ast.buf, LexOptions());
  if (!lexed.ok) {
    job.out.parse_error = "lex error";
    return;
  }
  ast.input = lexed.range;
  ast.buf.mark_as_input(ast.input);
  SpannedError err;
  if (job.step == Step::Parse) {
    ItemInput item;
    job.out.parsed = parse_item_input(ast, ast.input, item, err);
    job.out.parse_error = err.message;
    return;
  }
  try {
    TokenStream out = expand_derive(
        ast,
        job.step == Step::Wipelet ? Derive::Wipelet : Derive::WipeletOnDrop,
        &err);
    job.out.parse_error = err.message;
    job.out.out_tokens = out.toks.size();
  } catch (const Abort& a) {
    job.out.abort_message = a.message;
  }
}

Outcome run(const std::string& src, Step what) {
  Job job{&src, what, Outcome()};
  run_on_small_stack(&run_job, &job);
  return job.out;
}

const char kTooDeep[] = "nesting is too deep";

struct Case {
  const char* name;
  // before + open * n + leaf + close * n + after
  const char* before;
  const char* open;
  const char* leaf;
  const char* close;
  const char* after;
  int levels;  // the most that parse
};

// Each kind of nesting at the core's limit parses and both derives expand
// it; one level more is the parse error, which both derives render.
TEST(Depth, DeepestInputOnASmallStack) {
  // The leaves name the type parameter so that the bound inference of the
  // `Wipelet` derive walks down to them.
  const Case cases[] = {
      {"generic type", "struct S<T> { f: ", "Option<", "T", ">", " }",
       kMaxDepth},
      {"reference", "struct S<'a, T> { f: ", "&'a ", "T", "", " }", kMaxDepth},
      {"array", "struct S<T> { f: ", "[", "T", "; 1]", " }", kMaxDepth - 1},
      {"tuple", "struct S<T> { f: ", "(", "T", ",)", " }", kMaxDepth},
      {"where bound", "struct S<T>(T) where T: Into<", "Vec<", "T", ">", ">;",
       kMaxDepth - 1},
      {"array length block", "struct S<T> { f: [T; ", "{", "N", "}", "] }",
       kMaxDepth - 2},
      {"array length parens", "struct S<T> { f: [T; ", "(", "N", ")", "] }",
       kMaxDepth - 2},
      {"enum variant field", "enum E<T> { A(", "Box<", "T", ">", ") }",
       kMaxDepth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string deepest = nested_source(c, c.levels);
    Outcome parsed = run(deepest, Step::Parse);
    EXPECT_TRUE(parsed.parsed) << parsed.parse_error;
    for (Step d : {Step::Wipelet, Step::WipeletOnDrop}) {
      Outcome o = run(deepest, d);
      EXPECT_EQ(o.parse_error, "");
      EXPECT_EQ(o.abort_message, "");
      EXPECT_GT(o.out_tokens, 0u);
    }
    const std::string over = nested_source(c, c.levels + 1);
    EXPECT_EQ(run(over, Step::Parse).parse_error, kTooDeep);
    for (Step d : {Step::Wipelet, Step::WipeletOnDrop}) {
      Outcome o = run(over, d);
      EXPECT_EQ(o.parse_error, kTooDeep);
      EXPECT_EQ(o.abort_message, "");
    }
  }
}

// A bound string is lexed and parsed by the `Wipelet` derive; its nesting
// has the same limit, and one level more aborts with the parse error. The
// on-drop derive leaves the item's options alone.
TEST(Depth, BoundStringOnASmallStack) {
  const Case c = {"bound", "#[wipelet(bound = \"T: Into<", "(",          "u8",
                  ")",     ">\")] struct S<T>(T);",        kMaxDepth - 1};
  const std::string deepest = nested_source(c, c.levels);
  Outcome o = run(deepest, Step::Wipelet);
  EXPECT_EQ(o.parse_error, "");
  EXPECT_EQ(o.abort_message, "");
  EXPECT_GT(o.out_tokens, 0u);
  const std::string over = nested_source(c, c.levels + 1);
  Outcome too_deep = run(over, Step::Wipelet);
  EXPECT_EQ(too_deep.parse_error, "");
  EXPECT_NE(too_deep.abort_message.find("error parsing bounds: "),
            std::string::npos)
      << too_deep.abort_message;
  EXPECT_NE(too_deep.abort_message.find(std::string("(") + kTooDeep + ")"),
            std::string::npos)
      << too_deep.abort_message.substr(0, 60);
  for (const std::string* src : {&deepest, &over}) {
    Outcome on_drop = run(*src, Step::WipeletOnDrop);
    EXPECT_EQ(on_drop.parse_error, "");
    EXPECT_EQ(on_drop.abort_message, "");
  }
}

// Forms without a nesting limit in the core: token groups inside a helper
// attribute are never parsed below the option, and an operator chain is
// read in a loop into a node tree as deep as the chain is long, which the
// bound inference walks without recursing.
TEST(Depth, UnboundedFormsOnASmallStack) {
  const int n = 100000;
  std::string attr = "struct S<T> { #[wipelet(skip";
  std::string chain = "struct S<T> { f: [T; N";
  for (int i = 0; i < n; ++i) attr += '(';
  attr += 'x';
  for (int i = 0; i < n; ++i) {
    attr += ')';
    chain += " + N";
  }
  attr += ")] f: T }";
  chain += "] }";
  for (const std::string* src : {&attr, &chain}) {
    SCOPED_TRACE(src->substr(0, 30));
    EXPECT_TRUE(run(*src, Step::Parse).parsed);
    for (Step d : {Step::Wipelet, Step::WipeletOnDrop}) {
      Outcome o = run(*src, d);
      EXPECT_EQ(o.parse_error, "");
      EXPECT_EQ(o.abort_message, "");
      EXPECT_GT(o.out_tokens, 0u);
    }
  }
}

}  // namespace
}  // namespace wl
