// Golden tests of the derives: each file under testdata/ (the on-drop
// derive) and testdata/wipelet/ (the wipe derive) holds a definition, a
// "---- expansion" line, and the expected output (one line per generated
// item), the abort message, or the rendered compile error.
// `core_tests --bless` (checks/bless.sh) rewrites the expectations; review
// the diff.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/abort.h"
#include "base/golden_test_util.h"
#include "base/text_test_util.h"
#include "expand/derive.h"
#include "model/emit/print.h"
#include "model/emit/render_text.h"
#include "model/lex/lexer.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

const char kMarker[] = "---- expansion\n";

// Each top-level brace group ends an item, so items get a line each.
std::string render_items(const TokenStream& out, const TokenBuffer& input) {
  std::string text;
  TokenStream item;
  for (uint32_t i = 0; i < out.toks.size(); i = out.toks[i].end) {
    TokenStream one;
    for (uint32_t k = i; k < out.toks[i].end; ++k)
      one.toks.push_back(out.toks[k]);
    for (OutToken& t : one.toks) t.end -= i;
    one.text = out.text;
    item.append(one);
    if (out.toks[i].op == OutOp::Group &&
        out.toks[i].delim == Delimiter::Brace) {
      text += render_stream(item, input) + "\n";
      item = TokenStream();
    }
  }
  if (!item.empty()) text += render_stream(item, input) + "\n";
  return text;
}

std::string expand_source(const std::string& src, Derive derive) {
  Ast ast;
  wl::Vec<SourcePos> positions;
  LexOptions opts;
  opts.positions = &positions;
  LexResult lexed = lex(src, ast.buf, opts);
  if (!lexed.ok) return "lex error\n";
  ast.input = lexed.range;
  ast.buf.mark_as_input(ast.input);
  try {
    SpannedError err;
    TokenStream out = expand_derive(ast, derive, &err);
    std::string text = render_items(out, ast.buf);
    if (!err.message.empty()) {
      SourcePos p =
          err.start == kCallSite ? SourcePos{0, 0} : positions[err.start.value];
      text += "compile error at " + std::to_string(p.line) + ":" +
              std::to_string(p.column) + "\n";
    }
    return text;
  } catch (const Abort& a) {
    return "abort: " + a.message + "\n";
  }
}

void check_golden_files(const char* folder, Derive derive) {
  fs::path dir = fs::path(WIPELET_SOURCE_DIR) / folder;
  bool bless = bless_golden_files();
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    std::string whole = ss.str();
    size_t at = whole.find(kMarker);
    ASSERT_NE(at, std::string::npos) << e.path();
    std::string src = whole.substr(0, at);
    std::string expected = whole.substr(at + sizeof kMarker - 1);
    std::string actual = expand_source(src, derive);
    if (bless) {
      std::ofstream(e.path()) << src << kMarker << actual;
    } else {
      EXPECT_EQ(expected, actual)
          << e.path().filename() << " (checks/bless.sh core accepts it)";
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(OnDropGolden, Files) {
  check_golden_files("src/expand/testdata", Derive::WipeletOnDrop);
}

TEST(WipeletGolden, Files) {
  check_golden_files("src/expand/testdata/wipelet", Derive::Wipelet);
}

// Copied tokens keep the input's spans and are reused whole; everything the
// derive writes carries the call-site span; `::` and `=>` are joint + alone.
TEST(OnDropTokens, SpansAndSpacing) {
  Ast ast;
  wl::Vec<SourcePos> positions;
  LexOptions opts;
  opts.positions = &positions;
  LexResult lexed = lex("enum E<T> { V { x: T } }", ast.buf, opts);
  ASSERT_TRUE(lexed.ok);
  ast.input = lexed.range;
  ast.buf.mark_as_input(ast.input);
  TokenStream out = expand_derive(ast, Derive::WipeletOnDrop);
  std::vector<uint32_t> copied;
  for (size_t i = 0; i < out.toks.size(); ++i) {
    const OutToken& t = out.toks[i];
    if (t.op == OutOp::Copy) {
      copied.push_back(t.text_off);
      EXPECT_EQ(t.span, ast.buf[TokenIndex(t.text_off)].span);
      continue;
    }
    EXPECT_EQ(t.span, kCallSite) << i;
    if (t.op == OutOp::Punct) {
      char c = static_cast<char>(t.text_off);
      bool joint = t.spacing == Spacing::Joint;
      bool next_colon =
          i + 1 < out.toks.size() && out.toks[i + 1].op == OutOp::Punct &&
          (out.toks[i + 1].text_off == ':' || out.toks[i + 1].text_off == '>');
      EXPECT_EQ(joint, (c == ':' || c == '=') && next_colon) << i;
    }
  }
  // `E`, `T` (impl generics), `E`, `T` (type generics) twice over, then `<`
  // and `>`; in the body `E`, `V`, `x`, `x`.
  std::vector<uint32_t> names;
  for (uint32_t i : copied) names.push_back(i);
  std::string copied_text;
  for (uint32_t i : names)
    copied_text += std::string(ast.buf.text_of(TokenIndex(i))) + " ";
  EXPECT_EQ(copied_text, "< T > E < T > E V x x < T > E < T > ");
}

TEST(CompileError, RendersAtSpans) {
  SpannedError err;
  err.message = "unexpected token";
  err.start = SpanIndex(7);
  err.end = SpanIndex(9);
  TokenStream out = render_compile_error(err);
  ASSERT_EQ(out.toks.size(), 9u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(out.toks[i].span.value, 7u);
  EXPECT_EQ(out.toks[7].op, OutOp::Group);
  EXPECT_EQ(out.toks[7].delim, Delimiter::Brace);
  EXPECT_EQ(out.toks[7].span.value, 9u);
  EXPECT_EQ(out.toks[8].op, OutOp::String);
  EXPECT_EQ(out.toks[8].span.value, 9u);
  EXPECT_EQ(out.toks[0].spacing, Spacing::Joint);
  EXPECT_EQ(out.toks[1].spacing, Spacing::Alone);
  TokenBuffer none;
  EXPECT_EQ(render_stream(out, none),
            ":: core :: compile_error ! { \"unexpected token\" }");
}

}  // namespace
}  // namespace wl
