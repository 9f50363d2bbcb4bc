#include "base/containers.h"

#include <gtest/gtest.h>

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
