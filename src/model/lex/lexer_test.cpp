/*
 * Tests turning source text into tokens, reading the value of string literals, and the character
 * tables beneath both. Most grammar cases are rows of source and expected text: `lex_render` lexes
 * a row into a fresh buffer, `render` prints the tokens back with their spacing and grouping
 * visible, and `expect_cases` compares. A failed lex prints as `error`, so accepted and refused
 * sources share one table. What that text cannot show, such as spans, group ends, error places and
 * the restoring of the buffer, is tested on the records directly.
 */
#include "model/lex/lexer.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "base/text_test_util.h"
#include "model/lex/chars.h"
#include "model/lex/literal.h"
#include "model/parse/syntax.h"

namespace wl {
namespace {

// Token trees as text: tokens separated by a space, except that nothing
// separates a joint punctuation character from what follows; groups shown
// by their delimiters. `a::b` renders as `a :: b`, `&'a` as `& 'a`.
std::string render(const TokenBuffer& buf, TokenRange range) {
  std::string out;
  // The buffer is flat, with a group's contents right after it, so this stack of pending closers
  // stands in for recursion.
  std::vector<std::pair<TokenIndex, char>> open;  // group end, closer
  bool glue = true;  // no separator before the next token
  for (TokenIndex i = range.begin;; ++i) {
    // A loop, since several groups can end at one index: in `((x))` both end at 3, and both
    // closers are due before token 3 or the end of the range.
    while (!open.empty() && open.back().first == i) {
      out += open.back().second;
      open.pop_back();
      glue = false;
    }
    // Tested after the closers, so that a group ending with the range still gets its own, and
    // before the separator, so that no space trails.
    if (i == range.end) break;
    if (!glue) out += ' ';
    const Token& t = buf[i];
    glue = false;
    switch (t.kind) {
      case TokenKind::Group: {
        // Indexed by the value of `Delimiter`, so both strings must keep the order of that enum.
        static const char kOpen[] = "({[";
        static const char kClose[] = ")}]";
        int d = static_cast<int>(t.delim);
        out += kOpen[d];
        open.emplace_back(t.end, kClose[d]);
        // Nothing separates an opener from its first token, and an empty group prints as `()`.
        glue = true;
        break;
      }
      case TokenKind::Punct:
        out += buf.punct_char(i);
        // The lexer makes the quote of a lifetime joint, which is why `'a` prints in one piece
        // though it is two tokens.
        glue = t.spacing == Spacing::Joint;
        break;
      default:
        out += std::string(buf.text_of(i));
        break;
    }
  }
  return out;
}

// Uses no position table. The reason for a failure is lost here, so a row expecting `error` passes
// whatever the lexer objected to; places are tested separately below.
std::string lex_render(std::string_view src, bool reserved_prefixes = true) {
  TokenBuffer buf;
  LexOptions opts;
  opts.reserved_prefixes = reserved_prefixes;
  LexResult r = lex(src, buf, opts);
  if (!r.ok) return "error";
  return render(buf, r.range);
}

// Both are C strings, so a source with a NUL byte cannot be a row; the tests pass those with an
// explicit length.
struct Case {
  const char* src;
  const char* tokens;
};

void expect_cases(const Case* cases, size_t n) {
  // Runs with the default `reserved_prefixes`, which is true. A mismatch does not stop the loop,
  // so one run shows all failing rows.
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(lex_render(cases[i].src), cases[i].tokens)
        << "source: " << cases[i].src;
}

// Takes the array itself: with a pointer the division would no longer give the number of rows.
#define EXPECT_CASES(table) \
  expect_cases(table, sizeof(table) / sizeof((table)[0]))

TEST(LexerTest, PunctuationSpacing) {
  const Case cases[] = {
      {"a::b", "a :: b"},
      {"a:b", "a : b"},
      {"x->y", "x -> y"},
      {"a<<=b", "a <<= b"},
      {"a + = b", "a + = b"},
      {"..= ...", "..= ..."},
      {"= < > ! ~ + - * / % ^ & | @ . , ; : # $ ?",
       "= < > ! ~ + - * / % ^ & | @ . , ; : # $ ?"},
      {"#!", "#!"},
      {"$crate", "$ crate"},
      // A lifetime, a literal or a comment after a mark leaves it alone.
      {"&'a", "& 'a"},
      {"+'x'", "+ 'x'"},
      {"-1", "- 1"},
      {".5", ". 5"},
      {"+/**/+", "+ +"},
      {"+// c\n+", "+ +"},
      {"+/// d\n+", "+ # [doc = \" d\"] +"},
      {"a*/b", "a */ b"},
      {"(+)", "(+)"},
      {"+(", "error"},
  };
  EXPECT_CASES(cases);
}

TEST(LexerTest, IdentifiersAndLifetimes) {
  // The letters `b`, `c` and `r` start a literal only with the right characters behind them, and
  // are names otherwise. `r#_` gets as far as `raw_identifier`, where `can_be_raw` refuses it. In
  // the U+212B rows no later character is wide, so normalising depends on the width of the first
  // one, which `skip_identifier` notes for names and `lifetime_or_char` for lifetimes.
  const Case cases[] = {
      {"_ _x a1 x_y2", "_ _x a1 x_y2"},
      {"r#type r#a r#_x", "r#type r#a r#_x"},
      {"\xC3\xBC"
       "ber \xE6\x97\xA5\xE6\x9C\xAC",  // über 日本
       "\xC3\xBC"
       "ber \xE6\x97\xA5\xE6\x9C\xAC"},
      // In NFC, as the compiler takes them; literals as written.
      {"a\u0301 r#a\u0301 'a\u0301 \"a\u0301\"",
       "\u00E1 r#\u00E1 '\u00E1 \"a\u0301\""},
      // The only character beyond ASCII the first one.
      {"\u212B \u212Bx r#\u212B '\u212B", "\u00C5 \u00C5x r#\u00C5 '\u00C5"},
      // Unicode 15.1: U+200C and U+200D continue, U+2EBF0 starts.
      {"T\u200DX x\u200Cy \U0002EBF0", "T\u200DX x\u200Cy \U0002EBF0"},
      {"\u200D", "error"},
      {"'a '_ 'static 'r#a", "'a '_ 'static 'r#a"},
      {"<'a>", "< 'a >"},
      {"b c r br cr", "b c r br cr"},
      {"r#", "error"},
      {"r#_", "error"},
      {"r#crate", "error"},
      {"r#self", "error"},
      {"r#super", "error"},
      {"r#Self", "error"},
      {"'r#_", "error"},
      {"'r#self", "error"},
      {"'r#a'", "error"},
      {"'1a", "error"},
      {"'a#", "error"},
      // Reserved prefixes.
      {"foo#bar", "error"},
      {"foo\"x\"", "error"},
      {"r'a'", "error"},
      {"c'a'", "error"},
      {"br'a'", "error"},
  };
  EXPECT_CASES(cases);
}

// Before the 2021 edition a prefix, `#` after a lifetime and a C string are
// tokens of their own; from it on they are one token or an error.
TEST(LexerTest, EditionsBefore2021) {
  // The same source is lexed twice, with only `reserved_prefixes` changed, so that neither setting
  // can drift unnoticed.
  struct EditionCase {
    const char* src;
    const char* edition_2021;
    const char* before;
  };
  // With the option off, `identifier` lets `k` stand before `#`, and `c` goes straight to
  // `identifier`, which takes `cr` as a name and leaves `"x"` as a plain string. `'r#a` then skips
  // the raw branch: the lifetime ends at `#`, giving `'r`, `#` and `a`.
  const EditionCase cases[] = {
      {"k#x", "error", "k # x"},       {"foo\"x\"", "error", "foo \"x\""},
      {"c\"x\"", "c\"x\"", "c \"x\""}, {"cr\"x\"", "cr\"x\"", "cr \"x\""},
      {"'a#", "error", "'a #"},        {"'r#a", "'r#a", "'r # a"},
  };
  for (const EditionCase& c : cases) {
    EXPECT_EQ(lex_render(c.src, true), c.edition_2021) << c.src;
    EXPECT_EQ(lex_render(c.src, false), c.before) << c.src;
  }
}

TEST(LexerTest, CharAndStringLiterals) {
  // A suffix is taken before the main loop goes on, so in `"a"b"c"` the `b` belongs to the first
  // string and does not start a byte string. `r"x"#` has no opening hashes, so it ends at the
  // quote and the `#` is a token of its own. In `'\'` the backslash skips the closing quote and
  // the literal is unterminated, while `'''` does find its end and fails on its contents.
  const Case cases[] = {
      {"'a' '\\n' '\\'' '\"' ' '", "'a' '\\n' '\\'' '\"' ' '"},
      {"'\\u{1F600}' '\xF0\x9F\x98\x80'", "'\\u{1F600}' '\xF0\x9F\x98\x80'"},
      {"'a'suffix b'x' b'\\xFF' b'\\''", "'a'suffix b'x' b'\\xFF' b'\\''"},
      {"\"x\" \"a\\\"b\" \"\\\\\" \"x\"suffix",
       "\"x\" \"a\\\"b\" \"\\\\\" \"x\"suffix"},
      {"\"\\n\\r\\t\\0\\'\\x7F\\u{10_FFFF}\\u{0}\"",
       "\"\\n\\r\\t\\0\\'\\x7F\\u{10_FFFF}\\u{0}\""},
      {"\"a\\\n   b\" \"two\nlines\"", "\"a\\\n   b\" \"two\nlines\""},
      {"\"a\r\nb\"", "\"a\nb\""},  // CRLF is LF
      {"r\"a\\b\" r#\"a\"b\"# r##\"a\"#b\"##",
       "r\"a\\b\" r#\"a\"b\"# r##\"a\"#b\"##"},
      {"r\"x\"# r\"x\"s", "r\"x\" # r\"x\"s"},
      {"b\"\\xFF\\0\" br#\"x\"# c\"\\xFF\xC3\xA9\\u{E9}\" cr\"x\"",
       "b\"\\xFF\\0\" br#\"x\"# c\"\\xFF\xC3\xA9\\u{E9}\" cr\"x\""},
      {"\"a\"b\"c\"", "\"a\"b \"c\""},
      // Unterminated.
      {"\"abc", "error"},
      {"'", "error"},
      {"'\\'", "error"},
      {"'a\nb'", "error"},
      {"r#\"abc\"", "error"},
      {"r##\"abc\"#", "error"},
      {"b\"abc", "error"},
      {"r#1", "error"},
      // Not one character.
      {"''", "error"},
      {"'ab'", "error"},
      {"'\\n\\n'", "error"},
      // Characters that must be escaped.
      {"'''", "error"},
      {"'\n'", "error"},
      {"'\t'", "error"},
      // Bad escapes.
      {"\"\\q\"", "error"},
      {"\"\\x80\"", "error"},
      {"\"\\x7\"", "error"},
      {"'\\x80'", "error"},
      {"\"\\u{D800}\"", "error"},
      {"\"\\u{110000}\"", "error"},
      {"\"\\u{1234567}\"", "error"},
      {"\"\\u{}\"", "error"},
      {"\"\\u{_1}\"", "error"},
      {"\"\\u1234\"", "error"},
      {"\"\\u{12\"", "error"},
      {"'\\\n'", "error"},
      // Byte and C string limits.
      {"b\"\\u{41}\"", "error"},
      {"b\"\xC3\xA9\"", "error"},
      {"b'\xC3\xA9'", "error"},
      {"br\"\xC3\xA9\"", "error"},
      {"c\"\\0\"", "error"},
      {"c\"\\x00\"", "error"},
      {"c\"\\u{0}\"", "error"},
      // Bare CR.
      {"\"a\rb\"", "error"},
      {"r\"a\rb\"", "error"},
      {"'\r'", "error"},
  };
  EXPECT_CASES(cases);
  // The lengths are given because the sources hold a real NUL byte, where a C string would end. A
  // C string literal must refuse it; an ordinary string keeps it.
  EXPECT_EQ(lex_render(std::string_view("cr\"\0\"", 5)), "error");
  EXPECT_EQ(lex_render(std::string_view("\"\0\"", 3)),
            std::string("\"\0\"", 3));

  // 255 hashes are the most a raw string may have; the second check adds one on each side and must
  // fail.
  std::string hashes(255, '#');
  std::string raw = "r" + hashes + "\"x\"" + hashes;
  EXPECT_EQ(lex_render(raw), raw);
  EXPECT_EQ(lex_render("r#" + hashes + "\"x\"#" + hashes), "error");
}

TEST(LexerTest, NumberLiterals) {
  // After `1`, a `.` belongs to the number unless another `.` or an identifier follows, so `1.e5`
  // is three tokens but `2.` is one. `0x1e5` is an integer, as `e` is a hex digit, whereas `0o7e1`
  // reads an exponent and fails for being a float in base 8. `0b12` takes both digits first and is
  // then refused for the 2, instead of splitting into two tokens. In `00x1` the `x1` is merely a
  // suffix.
  const Case cases[] = {
      {"0 7 1_000 0x1F 0o17 0b1010 0u8 00x1",
       "0 7 1_000 0x1F 0o17 0b1010 0u8 00x1"},
      {"1.0 1e10 1.5E-3 1e+5 1e_5 0e5 0.5",
       "1.0 1e10 1.5E-3 1e+5 1e_5 0e5 0.5"},
      {"1u8 1.0f64 0x1fi32 1_u8 0x1e5 0b1u8",
       "1u8 1.0f64 0x1fi32 1_u8 0x1e5 0b1u8"},
      {"2.", "2."},
      {"(2.)", "(2.)"},
      {"1..2", "1 .. 2"},
      {"1.max(2)", "1 . max (2)"},
      {"1.e5", "1 . e5"},
      {"1._", "1 . _"},
      {"x.0.1", "x . 0.1"},
      {"1.0.0", "1.0 . 0"},
      {"0x", "error"},
      {"0b_", "error"},
      {"0xi32", "error"},
      {"0b2", "error"},
      {"0b12", "error"},
      {"0o8", "error"},
      {"0b1.0", "error"},
      {"0x1.0", "error"},
      {"0o7e1", "error"},
      {"1e", "error"},
      {"1e+", "error"},
      {"1.0e", "error"},
      {"1.0E_", "error"},
  };
  EXPECT_CASES(cases);
}

TEST(LexerTest, CommentsAndDocComments) {
  const Case cases[] = {
      {"a // x\nb /* y */ c", "a b c"},
      {"/* /* nested */ still */ a", "a"},
      {"//// no\n/*** no */ /**/ a", "a"},
      {"/***/ /*/ x */ a", "a"},
      {"/// text", "# [doc = \" text\"]"},
      {"///text\nx", "# [doc = \"text\"] x"},
      {"//! inner", "# ! [doc = \" inner\"]"},
      {"/** block */", "# [doc = \" block \"]"},
      {"/*! x */", "# ! [doc = \" x \"]"},
      {"/*!*/", "# ! [doc = \"\"]"},
      {"/** a /* b */ c */", "# [doc = \" a /* b */ c \"]"},
      {"(/// d\nx)", "(# [doc = \" d\"] x)"},
      // Escaped as Rust's `char::escape_debug` does.
      {"/// it's \"q\" \\ \t", "# [doc = \" it\\'s \\\"q\\\" \\\\ \\t\"]"},
      {"/**a\nb\x01*/", "# [doc = \"a\\nb\\u{1}\"]"},
      {"///\xC3\xA9"
       "e\xCC\x81\xE2\x80\x8B",  // é, e + U+0301, U+200B
       "# [doc = \"\xC3\xA9"
       "e\\u{301}\\u{200b}\"]"},
      {"///\xF3\xA0\x80\x81\xF0\x9F\x98\x80",  // a tag character, an emoji
       "# [doc = \"\\u{e0001}\xF0\x9F\x98\x80\"]"},
      // CRLF is LF; a bare CR is not allowed.
      {"///x\r\ny", "# [doc = \"x\"] y"},
      {"/**a\r\nb*/", "# [doc = \"a\\nb\"]"},
      {"///a\rb", "error"},
      {"///a\r", "error"},
      {"/**a\rb*/", "error"},
      {"// plain \r comment\n/* and \r */ a", "a"},
      {"/* open", "error"},
      {"/* /* */", "error"},
      {"/**", "error"},
  };
  EXPECT_CASES(cases);
}

TEST(LexerTest, GroupsWhitespaceAndStrayCharacters) {
  // Whitespace beyond ASCII is recognised only after decoding, in the default branch of `run`. A
  // BOM is skipped at offset 0 alone; later it is neither whitespace nor the start of a name. The
  // malformed rows are refused by `utf8_fault` before a token is made, even inside a string.
  const Case cases[] = {
      {"f(a, [b]{c})", "f (a , [b] {c})"},
      {"() [] {}", "() [] {}"},
      {"((((x))))", "((((x))))"},
      {"\xEF\xBB\xBF"
       "a",
       "a"},  // BOM
      {"a\xC2\x85"
       "b\xE2\x80\xA8"
       "c\xE2\x80\x8E"
       "d\v\fe",
       "a b c d e"},
      {"", ""},
      {" \n\t", ""},
      {"(", "error"},
      {"a )", "error"},
      {"(]", "error"},
      {"{ ( }", "error"},
      {"(a))", "error"},
      {"\xE2\x82\xAC", "error"},  // €
      {"\\", "error"},
      {"`", "error"},
      {"a\x01", "error"},
      {"\xCC\x81", "error"},          // a combining mark cannot start a name
      {"\xF0\x9F\x98\x80", "error"},  // an emoji
      {"a\xEF\xBB\xBF", "error"},     // a BOM later on
      // Malformed UTF-8: a stray byte, overlong, surrogate, truncated.
      {"a\xFF", "error"},
      {"\xC0\x80", "error"},
      {"\xED\xA0\x80", "error"},
      {"\"\xE2\x82\"", "error"},
      {"\xF4\x90\x80\x80", "error"},
  };
  EXPECT_CASES(cases);
  // The length takes in the NUL, which must count as a stray character and not as the end of the
  // text.
  EXPECT_EQ(lex_render(std::string_view("a\0", 2)), "error");
}

// Token, node and span indexes do not stand in for each other or for a
// bare number; a bare number makes one only when asked to, and tokens stay
// plain data.
static_assert(!std::is_convertible<TokenIndex, NodeIndex>::value &&
                  !std::is_convertible<NodeIndex, TokenIndex>::value &&
                  !std::is_convertible<TokenIndex, SpanIndex>::value &&
                  !std::is_convertible<SpanIndex, NodeIndex>::value,
              "index kinds mix");
static_assert(!std::is_convertible<uint32_t, TokenIndex>::value &&
                  !std::is_convertible<TokenIndex, uint32_t>::value &&
                  std::is_constructible<TokenIndex, uint32_t>::value,
              "indexes convert from and to numbers implicitly");
// This fails as soon as a record or one of its fields gets a default member initialiser or its own
// default constructor.
static_assert(std::is_trivial<Token>::value && std::is_trivial<Node>::value,
              "records of indexes are no longer plain data");

TEST(LexerTest, TokenKindsAndStructure) {
  TokenBuffer buf;
  // A token already in the buffer shows that the range starts behind it and that group ends are
  // indexes into the whole buffer, not into the new part.
  buf.add_ident("before", SpanIndex(0));
  LexResult r = lex("x 'a 1 \"s\" + (y [z])", buf, LexOptions{});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.range.begin.value, 1u);
  EXPECT_EQ(r.range.end.value, buf.size());
  // A group comes before its contents and its closer has no entry; `'a` takes two. The ten tokens
  // therefore have the indexes 1 to 10.
  const TokenKind kinds[] = {
      TokenKind::Ident,   TokenKind::Punct,   TokenKind::Ident,
      TokenKind::Literal, TokenKind::Literal, TokenKind::Punct,
      TokenKind::Group,   TokenKind::Ident,   TokenKind::Group,
      TokenKind::Ident,
  };
  ASSERT_EQ(buf.size(), 11u);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(buf[TokenIndex(i + 1)].kind, kinds[i]) << i;
    EXPECT_TRUE(buf[TokenIndex(i + 1)].origin == kNone) << i;
  }
  EXPECT_EQ(buf[TokenIndex(7)].delim, Delimiter::Parenthesis);
  // `z`, at index 10, is the last token of both groups, so both end at 11, which is also the size
  // of the buffer.
  EXPECT_EQ(buf[TokenIndex(7)].end.value, 11u);
  EXPECT_EQ(buf[TokenIndex(9)].delim, Delimiter::Bracket);
  EXPECT_EQ(buf[TokenIndex(9)].end.value, 11u);
  EXPECT_EQ(buf.next(TokenIndex(1)).value, 2u);
  EXPECT_EQ(buf.text_of(TokenIndex(0)), "before");
}

TEST(LexerTest, Positions) {
  // Columns count characters; a BOM takes no column.
  wl::Vec<SourcePos> pos;
  // Puts an entry at index 0, so that spans counted from the start of the call instead of the
  // table would be found out.
  pos.push_back({9, 9});
  LexOptions opts;
  opts.positions = &pos;
  TokenBuffer buf;
  LexResult r =
      lex("\xEF\xBB\xBF"
          "a\n  \xC3\xA9(b)\n\t'lt /// d",
          buf, opts);
  ASSERT_TRUE(r.ok);
  // `close` is the place of the closing delimiter for a group and the same as `span` for other
  // tokens.
  struct Expected {
    SourcePos span, close;
  };
  // The two bytes of é take one column, which puts the `(` at column 3, and a tab also counts as
  // one. The five tokens of the doc comment all carry the place where its `///` starts.
  const Expected want[] = {
      {{1, 0}, {1, 0}},  // a
      {{2, 2}, {2, 2}},  // é
      {{2, 3}, {2, 5}},  // ( )
      {{2, 4}, {2, 4}},  // b
      {{3, 1}, {3, 1}},  // '
      {{3, 2}, {3, 2}},  // lt
      {{3, 5}, {3, 5}},  // #
      {{3, 5}, {3, 5}},  // [ ]
      {{3, 5}, {3, 5}},  // doc
      {{3, 5}, {3, 5}},  // =
      {{3, 5}, {3, 5}},  // " d"
  };
  ASSERT_EQ(buf.size(), sizeof want / sizeof want[0]);
  // Marks the entries already taken. Positions alone could not show a shared entry, because the
  // tokens of a doc comment have equal ones.
  std::vector<bool> used(pos.size(), false);
  for (uint32_t i = 0; i < buf.size(); ++i) {
    const Token& t = buf[TokenIndex(i)];
    uint32_t span = t.span.value;
    uint32_t close = t.close_span.value;
    // These two stop the test, since the values index `pos` and `used` below.
    ASSERT_LT(span, pos.size());
    ASSERT_LT(close, pos.size());
    EXPECT_EQ(pos[span].line, want[i].span.line) << i;
    EXPECT_EQ(pos[span].column, want[i].span.column) << i;
    EXPECT_EQ(pos[close].line, want[i].close.line) << i;
    EXPECT_EQ(pos[close].column, want[i].close.column) << i;
    // Every span is an entry of its own, after the ones already there.
    EXPECT_GE(span, 1u);
    EXPECT_FALSE(used[span]) << i;
    used[span] = true;
    if (t.kind == TokenKind::Group) {
      EXPECT_FALSE(used[close]) << i;
      used[close] = true;
    } else {
      EXPECT_EQ(close, span) << i;
    }
  }
  // That is 11 tokens, 2 closers and the entry put in first: 14.
  EXPECT_EQ(pos.size(), buf.size() + 3);  // two groups close, one entry was in
}

TEST(LexerTest, FixedSpan) {
  TokenBuffer buf;
  LexOptions opts;
  // Takes effect because `positions` stays null. The source has nested groups, a lifetime and a
  // doc comment, so closers and made-up attribute tokens are covered too.
  opts.fixed_span = SpanIndex(7);
  ASSERT_TRUE(lex("a (b [c]) 'x /// d", buf, opts).ok);
  for (TokenIndex i{0}; i.value < buf.size(); ++i) {
    EXPECT_EQ(buf[i].span.value, 7u) << i.value;
    EXPECT_EQ(buf[i].close_span.value, 7u) << i.value;
  }
}

TEST(LexerTest, ErrorsReportTheirPlaceAndRestoreTheBuffer) {
  struct ErrorCase {
    const char* src;
    SourcePos at;
  };
  // For an unclosed group the place is that of the innermost one still open: in the second row `[
  // ]` is complete, so the `(` is named. By then the tracker has already moved on to the `]`, so
  // it has to go back to the start and count again. Columns are in characters here as well: in the
  // row with é and €, the fault is at byte 3 but column 2.
  const ErrorCase cases[] = {
      {"(", {1, 0}},
      {"a\n ( [ ]", {2, 1}},  // the unclosed delimiter
      {"a )", {1, 2}},
      {"(]", {1, 1}},
      {"x /* open", {1, 2}},
      {"x \"open", {1, 2}},
      {"\"ab\\qc\"", {1, 3}},  // the bad escape
      {"b\"\xC3\xA9\"", {1, 2}},
      {"///a\rb", {1, 4}},
      {"\xC3\xA9 \xE2\x82\xAC", {1, 2}},  // é €
      {"\xC3\xA9\n\xFF", {2, 0}},
      {"0b102", {1, 4}},  // the bad digit
      {"\xEF\xBB\xBF"
       "\\",
       {1, 0}},
  };
  for (const ErrorCase& c : cases) {
    TokenBuffer buf;
    // The buffer and the position table each start with one entry, so that clearing them on
    // failure would not pass for restoring them.
    buf.add_ident("kept", SpanIndex(0));
    wl::Vec<SourcePos> pos;
    pos.push_back({5, 5});
    LexOptions opts;
    opts.positions = &pos;
    LexResult r = lex(c.src, buf, opts);
    EXPECT_FALSE(r.ok) << c.src;
    EXPECT_EQ(r.error_pos.line, c.at.line) << c.src;
    EXPECT_EQ(r.error_pos.column, c.at.column) << c.src;
    // Some rows fail after tokens were added, such as `(`, whose group is already in the buffer.
    // Tokens, text and positions must each be cut back to their old size.
    EXPECT_EQ(buf.size(), 1u) << c.src;
    EXPECT_EQ(buf.text, "kept") << c.src;
    EXPECT_EQ(pos.size(), 1u) << c.src;
  }
  EXPECT_STREQ(kLexErrorMessage, "cannot parse string into token stream");
}

// Every prefix of a text holding each kind of token either lexes or fails
// cleanly; run under the sanitizers this finds out-of-bounds reads.
TEST(LexerTest, EveryPrefixIsHandled) {
  const std::string src =
      "\xEF\xBB\xBF/// d\r\n//! i\n/** b */ /*! c */ #[a(b = \"s\\u{41}\\\n\")]"
      " r#x 'a 'r#b '\\'' b'\\xFF' \"x\"y r##\"q\"#\"## br\"z\" c\"\\xFF\" "
      "cr#\"w\"# 0x1F 0b1_0 1.5e-3 2. 1..2 x.0.1 \xC3\xA9\xCC\x81 "
      "a::<T>->{[()]}; /* /* n */ */ \xE2\x80\xA8";
  // The whole text has to lex, or the prefixes would not get past the first mistake in it.
  ASSERT_EQ(lex_render(src).find("error"), std::string::npos);
  for (size_t n = 0; n <= src.size(); ++n) {
    TokenBuffer buf;
    wl::Vec<SourcePos> pos;
    LexOptions opts;
    opts.positions = &pos;
    LexResult r = lex(std::string_view(src.data(), n), buf, opts);
    // Either outcome is allowed: one byte is a truncated BOM and fails, three bytes are a whole
    // one and give no tokens. Only what a failure leaves behind is checked.
    if (!r.ok) {
      EXPECT_EQ(buf.size(), 0u) << n;
      EXPECT_TRUE(pos.empty()) << n;
    }
  }
}

TEST(LexerTest, DeepNestingAndLongLines) {
  // Open groups are kept in a vector, not on the call stack, so this depth costs only memory; a
  // recursive lexer could overflow here.
  const size_t depth = 200000;
  std::string nested(depth, '(');
  nested += std::string(depth, ')');
  TokenBuffer buf;
  ASSERT_TRUE(lex(nested, buf, LexOptions{}).ok);
  EXPECT_EQ(buf.size(), depth);
  // No token follows the innermost group, so the first and the last group have the same end, one
  // past the last entry.
  EXPECT_EQ(buf[TokenIndex(0)].end.value, depth);
  EXPECT_EQ(buf[TokenIndex::at(depth - 1)].end.value, depth);

  TokenBuffer unclosed;
  EXPECT_FALSE(lex(std::string(depth, '['), unclosed, LexOptions{}).ok);

  // One line of many tokens: positions cost linear time.
  std::string line;
  // Each round adds three bytes but two characters and two tokens, so the last `+`, the 200000th
  // character, is at column 199999. No time is measured: counting from the start of the line for
  // each token would only show as a very slow run.
  for (size_t i = 0; i < 100000; ++i) line += "\xC3\xA9+";
  wl::Vec<SourcePos> pos;
  LexOptions opts;
  opts.positions = &pos;
  TokenBuffer flat;
  ASSERT_TRUE(lex(line, flat, opts).ok);
  ASSERT_EQ(flat.size(), 200000u);
  EXPECT_EQ(pos[flat.tokens.back().span.value].column, 199999u);
}

TEST(LexerTest, StringLiteralValue) {
  struct ValueCase {
    const char* lit;
    const char* value;
    const char* suffix;
  };
  const ValueCase cases[] = {
      {"\"abc\"", "abc", ""},
      {"\"\"", "", ""},
      {"\"a\\nb\\t\\\\\\\"\\'\\r\"", "a\nb\t\\\"'\r", ""},
      {"\"\\x41\\u{1F600}\\u{e_9}\"", "A\xF0\x9F\x98\x80\xC3\xA9", ""},
      {"\"a\\\n  \t b\"", "ab", ""},
      {"\"a\\\r\n  b\"", "ab", ""},
      {"\"a\r\nb\"", "a\nb", ""},
      {"\"\xC3\xA9\"", "\xC3\xA9", ""},
      {"r\"a\\nb\"", "a\\nb", ""},
      {"r#\"a\"b\"#", "a\"b", ""},
      {"r##\"a\"#b\"##", "a\"#b", ""},
      {"r\"a\r\nb\"", "a\nb", ""},
      {"\"x\"suf", "x", "suf"},
      {"r#\"x\"#_s1", "x", "_s1"},
      {"\"T: A\"", "T: A", ""},
  };
  for (const ValueCase& c : cases) {
    // Old contents show that both results are replaced, not added to or left alone, even when the
    // new ones are empty, as for `""`.
    Text value = "stale";
    StrView suffix = "stale";
    ASSERT_TRUE(string_literal_value(c.lit, value, suffix)) << c.lit;
    EXPECT_EQ(value, c.value) << c.lit;
    EXPECT_EQ(suffix, c.suffix) << c.lit;
  }
  // The five characters are the quotes, `a`, a backslash and the digit 0; the NUL appears only in
  // the value, which is why that is compared by length.
  std::string with_nul("\"a\\0\"", 5);
  Text value;
  StrView suffix;
  ASSERT_TRUE(string_literal_value(with_nul, value, suffix));
  EXPECT_EQ(value, StrView("a\0", 2));

  // Other kinds of literal are refused, as is a string with anything but a suffix after it. What
  // `value` and `suffix` hold after a refusal is not checked.
  const char* const not_strings[] = {
      "",        "b\"x\"",  "c\"x\"",    "br\"x\"",  "cr\"x\"",
      "'x'",     "1",       "x",         "r",        "r#x",
      "\"abc",   "\"\\q\"", "\"\\x80\"", "\"x\"y z", "\"x\"\"y\"",
      "r#\"x\"", "r\"x\"#", "\"a\rb\"",  "\"\xFF\"", "\"\\u{D800}\"",
  };
  for (const char* lit : not_strings)
    EXPECT_FALSE(string_literal_value(lit, value, suffix)) << lit;
}

TEST(LexerTest, UnicodeTables) {
  struct CharCase {
    uint32_t c;
    bool start, cont, escaped;
  };
  // `_` does not start a name in this table; `is_id_start` adds it. The value 0x110000 is `kEnd`,
  // which must belong to no class, or a scan could take the end of the text for a character.
  const CharCase cases[] = {
      {'a', true, true, false},
      {'Z', true, true, false},
      {'_', false, true, false},
      {'0', false, true, false},
      {'$', false, false, false},
      {0x7F, false, false, true},
      {0x00E9, true, true, false},
      {0x00AA, true, true, false},
      {0x00B7, false, true, false},
      {0x0301, false, true, true},
      {0x4E00, true, true, false},
      {0x20AC, false, false, false},
      {0x200B, false, false, true},
      {0x00A0, false, false, true},
      {0x1F600, false, false, false},
      {0x2A6DF, true, true, false},
      {0xE0001, false, false, true},
      {0xE0100, false, true, true},
      {0x10FFFF, false, false, true},
      {0x110000, false, false, false},
      // Added after Unicode 15.0.
      {0x200C, false, true, true},
      {0x200D, false, true, true},
      {0x30FB, false, true, false},
      {0x2EBF0, true, true, false},
      {0x105C0, true, true, false},
      {0x0897, false, true, true},
      {0x323B0, true, true, false},
      {0x1AE0, false, true, true},
      {0x1E6DF, false, false, true},
  };
  for (const CharCase& c : cases) {
    EXPECT_EQ(is_xid_start(c.c), c.start) << std::hex << c.c;
    EXPECT_EQ(is_xid_continue(c.c), c.cont) << std::hex << c.c;
    EXPECT_EQ(is_debug_escaped(c.c), c.escaped) << std::hex << c.c;
  }
}

}  // namespace
}  // namespace wl
