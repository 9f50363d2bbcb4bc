#include "base/containers.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "base/text_test_util.h"

namespace wl {
namespace {

// Growth must not read an argument that lives in the storage it frees.
TEST(Containers, AliasedArgumentsSurviveGrowth) {
  Vec<uint32_t> plain;
  plain.push_back(7);
  for (int i = 0; i < 100; ++i) plain.push_back(plain[0]);
  EXPECT_EQ(plain.size(), 101u);
  EXPECT_EQ(plain.back(), 7u);

  Vec<Text> owning;
  owning.push_back(Text("first"));
  for (int i = 0; i < 100; ++i) owning.push_back(owning[0]);
  EXPECT_EQ(owning.back(), "first");
  Vec<Text> copy = owning;
  owning.clear();
  EXPECT_EQ(copy.size(), 101u);
  EXPECT_EQ(copy[100], "first");

  Text t = "abc";
  for (int i = 0; i < 6; ++i) t.append(StrView(t));
  EXPECT_EQ(t.size(), 3u * 64);
  EXPECT_EQ(t.substr(189), "abc");
  t.assign(t.substr(1, 2));
  EXPECT_EQ(t, "bc");
}

// The text stays NUL-terminated through every edit; resized elements are
// zero.
TEST(Containers, TextEditsAndResize) {
  Text t;
  EXPECT_STREQ(t.c_str(), "");
  t += "ab";
  t += 'c';
  t.resize(5);
  EXPECT_EQ(t, StrView("abc\0\0", 5));
  t.resize(2);
  EXPECT_STREQ(t.c_str(), "ab");
  t.pop_back();
  EXPECT_STREQ(t.c_str(), "a");
  Text moved = wl::move(t);
  EXPECT_TRUE(t.empty());
  EXPECT_STREQ(t.c_str(), "");
  EXPECT_EQ(moved + "z" + StrView("y"), "azy");
  std::string out = moved;
  EXPECT_EQ(out, "a");

  Vec<uint64_t> v;
  v.resize(3);
  v[1] = 5;
  v.resize(10);
  EXPECT_EQ(v[1], 5u);
  EXPECT_EQ(v[9], 0u);
  v.assign(4, 2);
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v[3], 2u);
}

// An element whose copy fails on demand, as a copy does when memory runs
// out.
struct CopyMayFail {
  static int live;
  static int copies_left;  // copies that succeed before one fails; -1: all
  int value;
  explicit CopyMayFail(int v) : value(v) { ++live; }
  CopyMayFail(const CopyMayFail& o) : value(o.value) {
    if (copies_left == 0) throw std::bad_alloc();
    if (copies_left > 0) --copies_left;
    ++live;
  }
  CopyMayFail(CopyMayFail&& o) noexcept : value(o.value) { ++live; }
  ~CopyMayFail() { --live; }
};
int CopyMayFail::live = 0;
int CopyMayFail::copies_left = -1;

// A copy that throws leaves the array as it was and leaks nothing (the
// sanitizer build checks the memory).
TEST(Containers, FailedCopiesLeaveTheArrayAsItWas) {
  {
    Vec<CopyMayFail> v;
    for (int i = 0; i < 8; ++i) v.push_back(CopyMayFail(i));
    CopyMayFail extra(8);
    CopyMayFail::copies_left = 0;
    EXPECT_THROW(v.push_back(extra), std::bad_alloc);
    CopyMayFail::copies_left = 3;  // fails halfway through
    EXPECT_THROW(Vec<CopyMayFail> copy(v), std::bad_alloc);
    CopyMayFail::copies_left = -1;
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[7].value, 7);
    v.push_back(extra);
    EXPECT_EQ(v.back().value, 8);
  }
  EXPECT_EQ(CopyMayFail::live, 0);
}

// Plain data whose default is not zero bytes, as the syntax model's
// optional indexes are.
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
struct NoneByDefault {
  uint32_t node = kNoIndex;
  uint32_t sep = kNoIndex;
};

struct alignas(256) OverAligned {
  uint8_t byte;
};

// One row per edge where the containers once went wrong; each holds when
// the fault is absent (the sanitizer build catches those that read freed or
// null memory). The rows run one by one, so a crash names its row.
struct EdgeCase {
  const char* edge;
  bool (*holds)();
};
const EdgeCase kEdgeCases[] = {
    {"resize constructs elements whose defaults are not zero bytes",
     [] {
       Vec<NoneByDefault> v;
       v.resize(2);
       return v[1].node == kNoIndex && v[1].sep == kNoIndex;
     }},
    {"a text refuses a size that wraps, and stays as it was",
     [] {
       Text t = "kept";
       bool refused = false;
       try {
         t.resize(SIZE_MAX);
       } catch (const std::bad_alloc&) {
         refused = true;
       }
       try {
         t.reserve(SIZE_MAX);
         refused = false;
       } catch (const std::bad_alloc&) {
       }
       return refused && t == "kept";
     }},
    {"assign copies an element of the array before freeing it",
     [] {
       Vec<Text> v;
       v.push_back(Text("only"));
       v.assign(20, v[0]);
       Vec<uint32_t> plain;
       plain.push_back(9);
       plain.assign(20, plain[0]);
       return v.size() == 20 && v[19] == "only" && plain[19] == 9;
     }},
    {"a failed copy in assign leaves the array as it was",
     [] {
       Vec<CopyMayFail> v;
       v.push_back(CopyMayFail(1));
       CopyMayFail with(2);
       CopyMayFail::copies_left = 2;
       bool threw = false;
       try {
         v.assign(5, with);
       } catch (const std::bad_alloc&) {
         threw = true;
       }
       CopyMayFail::copies_left = -1;
       return threw && v.size() == 1 && v[0].value == 1;
     }},
    {"storage is aligned for an over-aligned element",
     [] {
       Vec<OverAligned> v;
       for (int i = 0; i < 20; ++i) v.push_back(OverAligned{});
       Vec<OverAligned> copy = v;
       return reinterpret_cast<uintptr_t>(v.data()) % 256 == 0 &&
              reinterpret_cast<uintptr_t>(copy.data()) % 256 == 0;
     }},
    {"an array or a text moved into itself keeps its contents",
     [] {
       Vec<Text> v;
       v.push_back(Text("kept"));
       Vec<Text>& same = v;  // the alias hides the self-move from the compiler
       v = wl::move(same);
       Text t = "kept";
       Text& self = t;
       t = wl::move(self);
       return v.size() == 1 && v[0] == "kept" && t == "kept";
     }},
    {"an array refuses a count whose size in bytes wraps",
     [] {
       const size_t wraps = SIZE_MAX / 8 + 2;  // times 8 is 8 past the top
       Vec<uint64_t> plain;
       plain.push_back(1);
       Vec<Text> owning;
       int refused = 0;
       try {
         plain.reserve(wraps);
       } catch (const std::bad_alloc&) {
         ++refused;
       }
       try {
         owning.reserve(SIZE_MAX / sizeof(Text) + 2);
       } catch (const std::bad_alloc&) {
         ++refused;
       }
       return refused == 2 && plain.size() == 1 && plain[0] == 1;
     }},
    {"a text assigned a view of itself copies before it clears",
     [] {
       Text whole = "abc";
       whole.assign(StrView(whole));
       Text prefix = "abcdef";
       prefix.assign(prefix.substr(0, 2));
       Text suffix = "abcdef";
       suffix.assign(suffix.substr(4));
       return whole == "abc" && prefix == "ab" && suffix == "ef";
     }},
    {"a text that never allocated reads its NUL",
     [] {
       const Text never;
       return never[0] == '\0';
     }},
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.edge; }

class ContainerEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ContainerEdges, Hold) {
  EXPECT_TRUE(GetParam().holds());
  EXPECT_EQ(CopyMayFail::live, 0);
}
INSTANTIATE_TEST_SUITE_P(Containers, ContainerEdges,
                         ::testing::ValuesIn(kEdgeCases));

TEST(Containers, ViewOperations) {
  StrView w = "alpha beta";
  EXPECT_EQ(w.find(' '), 5u);
  EXPECT_EQ(w.find('z'), StrView::npos);
  EXPECT_EQ(w.substr(6), "beta");
  EXPECT_EQ(w.substr(6, 100), "beta");
  EXPECT_EQ(w.substr(10), "");
  EXPECT_EQ(w.substr(11), "");  // past the end: empty, not out of bounds
  EXPECT_NE(w, "alpha");
  std::string s = "beta";
  EXPECT_EQ(w.substr(6), StrView(s));
}

}  // namespace
}  // namespace wl
