/*
 * Checks the strict JSON reader and the line parser built on it, using tables of inputs paired
 * with the exact error text expected. An empty expected error marks input that must be accepted,
 * so each row fixes both the verdict and the message. Document errors carry a zero-based offset,
 * while line errors carry a one-based column. Changing an error's wording or position therefore
 * breaks these tests.
 */
#include "support/json.h"

#include <gtest/gtest.h>

#include <string>

#include "support/json_lines.h"

namespace wl {
namespace json {
namespace {

TEST(Json, StrictValues) {
  struct Case {
    const char* text;
    const char* error;  // "" when the text is one document
  } cases[] = {
      {"0", ""},
      {"-0.5e+3", ""},
      {"1E9", ""},
      {" [1, -2.25, \"a\", true, false, null, {}] ", ""},
      {"{\"a\": {\"b\": [[]]}}", ""},
      {"1-+e", "invalid number (offset 1)"},
      {"01", "invalid number (offset 1)"},
      {"1.", "invalid number (offset 2)"},
      {".5", "expected a value (offset 0)"},
      {"-", "invalid number (offset 0)"},
      {"1e", "invalid number (offset 2)"},
      {"1e+", "invalid number (offset 3)"},
      {"[1,]", "expected a value (offset 3)"},
      {"{\"a\":1,}", "expected a string (offset 7)"},
      {"{1:2}", "expected a string (offset 1)"},
      {"{\"a\" 1}", "expected `:` (offset 5)"},
      {"[1 2]", "expected `,` or `]` (offset 3)"},
      {"tru", "expected a value (offset 0)"},
      {"nullx", "text after the document (offset 4)"},
      {"\"\\ud800\"", "lone surrogate escape (offset 1)"},
      {"", "expected a value (offset 0)"},
  };
  for (const Case& c : cases) {
    Value v;
    std::string error;
    bool ok = parse(c.text, v, error);
    EXPECT_EQ(ok, *c.error == '\0') << c.text;
    // On success the error string is replaced by "", so whatever parse leaves in it then is not
    // tested.
    EXPECT_EQ(ok ? "" : error, c.error) << c.text;
  }
}

TEST(Json, ValuesRead) {
  Value v;
  std::string error;
  ASSERT_TRUE(
      parse("{\"n\": -12.5e1, \"s\": \"\\u00e9\\ud83d\\ude00\", "
            "\"a\": [true, null], \"o\": {\"k\": false}}",
            v, error))
      << error;
  // -12.5e1 is -12.5 times 10, exactly -125, so comparing doubles for equality is sound here.
  EXPECT_EQ(v["n"].number, -125);
  EXPECT_EQ(v["s"].str, "\xc3\xa9\xf0\x9f\x98\x80");
  // Must stop the test on a mismatch, since the next lines index both items.
  ASSERT_EQ(v["a"].items.size(), 2u);
  EXPECT_TRUE(v["a"].items[0].boolean);
  EXPECT_TRUE(v["a"].items[1].is_null());
  EXPECT_EQ(v["o"]["k"].type, Value::Type::Bool);
  EXPECT_TRUE(v["missing"].is_null());
}

TEST(Json, NestingIsBounded) {
  for (int depth : {kMaxDepth, kMaxDepth + 1}) {
    std::string text(static_cast<size_t>(depth), '[');
    text.append(static_cast<size_t>(depth), ']');
    Value v;
    std::string error;
    EXPECT_EQ(parse(text, v, error), depth == kMaxDepth) << depth;
    size_t i = 0;
    // read_value signals success with a null return, and the depth limit must hold here too.
    EXPECT_EQ(read_value(text, i, nullptr) == nullptr, depth == kMaxDepth);
  }
}

TEST(JsonLines, MembersOtherThanSrcAreCheckedStrictly) {
  struct Case {
    const char* line;
    const char* id;     // the raw text kept, when the line is read
    const char* error;  // "" when the line is read
  } cases[] = {
      {"{\"id\": [1, \"x\"], \"src\": \"struct S;\"}", "[1, \"x\"]", ""},
      {"{\"src\": \"struct S;\"}", "null", ""},
      {"{\"id\": 1-+e, \"src\": \"struct S;\"}", "",
       "invalid number (column 9)"},
      {"{\"id\": {1: 2}, \"src\": \"struct S;\"}", "",
       "expected a string (column 9)"},
      {"{\"id\": [1", "", "truncated line (column 10)"},
      {"{\"id\": 1, \"src\": 2}", "", "\"src\" is not a string (column 18)"},
  };
  for (const Case& c : cases) {
    std::string id, src, error;
    bool ok = parse_line(c.line, id, src, &error);
    EXPECT_EQ(ok, *c.error == '\0') << c.line;
    EXPECT_EQ(ok ? "" : error, c.error) << c.line;
    // Rejected rows hold a placeholder id, so the outputs are compared only after a successful
    // read.
    if (ok) {
      EXPECT_EQ(id, c.id) << c.line;
      EXPECT_EQ(src, "struct S;") << c.line;
    }
  }
}

}  // namespace
}  // namespace json
}  // namespace wl
