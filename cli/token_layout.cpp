#include "cli/token_layout.h"

#include <vector>

#include "model/emit/render_text.h"
#include "model/lex/lexer.h"
#include "model/lex/token.h"

namespace wl {
namespace cli {
namespace {

// Words after which a `(`, `[` or `::` is not glued on: `match (a, b)`,
// `impl ::x::Y`.
bool spaced_keyword(std::string_view w) {
  static const char* const kWords[] = {
      "as",     "async",  "await",  "break", "const", "continue", "dyn",
      "else",   "enum",   "fn",     "for",   "if",    "impl",     "in",
      "let",    "loop",   "match",  "move",  "mut",   "pub",      "ref",
      "return", "static", "struct", "trait", "type",  "union",    "unsafe",
      "use",    "where",  "while",  "yield"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

class Layout {
 public:
  // `one_line`: everything on one line, as the compiler prints a type in
  // its messages: blocks as `{ a; b }`, closures' parameters as `|x: u8|`.
  explicit Layout(bool one_line) : one_line_(one_line) {}

  std::string out;

  void leaf(const TokenBuffer& b, TokenIndex i) {
    const Token& t = b[i];
    std::string_view text = b.text_of(i);
    Prev cur;
    cur.kind = t.kind;
    cur.joint = t.kind == TokenKind::Punct && t.spacing == Spacing::Joint;
    cur.c = t.kind == TokenKind::Punct ? text[0] : 0;
    cur.word = t.kind == TokenKind::Ident ? text : std::string_view();
    cur.path_sep = cur.c == ':' && prev_.c == ':' && prev_.joint;
    cur.arrow = cur.c == '>' && prev_.c == '=' && prev_.joint;
    if (cur.c == '&' || cur.c == '*' || cur.c == '-' || cur.c == '!')
      cur.prefix = prefix_position();
    if (one_line_ && cur.c == '|' && !cur.joint) {
      if (closure_params_ && closure_depth_ == stack_.size()) {
        cur.closure_close = true;  // glued to the last parameter
        closure_params_ = false;
      } else if (!prev_.joint && (prefix_position() || prev_.word == "move")) {
        cur.closure_open = true;  // glued to the first parameter
        closure_params_ = true;
        closure_depth_ = stack_.size();
      }
    }
    if (cur.c == '<' && !prev_.joint) {
      angles_.push_back(prev_.word == "impl" || prev_.word == "for");
    } else if (cur.c == '>' && !prev_.joint && !angles_.empty()) {
      cur.spaced_gt = angles_.back();
      angles_.pop_back();
    }
    separate(cur);
    out.append(text.data(), text.size());
    prev_ = cur;
    if ((cur.c == ';' && in_block()) ||
        (cur.c == ',' && !stack_.empty() && in_block()))
      newline_ = true;
  }

  // `inline_brace`: a short brace group without statements, kept on one
  // line (`S { a, b }`, `{ x.f() }`).
  void open(Delimiter d, bool empty, bool attribute, bool inline_brace) {
    Open o{d, Shape::Plain, attribute, prev_.arrow};
    if (d == Delimiter::None) {  // invisible: nothing written
      stack_.push_back(o);
      return;
    }
    Prev cur;
    cur.kind = TokenKind::Group;
    cur.open = d;
    separate(cur);
    prev_ = cur;
    if (d != Delimiter::Brace) {
      out += d == Delimiter::Parenthesis ? '(' : '[';
    } else if (empty) {
      out += "{}";
      o.shape = Shape::Empty;
      prev_ = Prev{};
      prev_.kind = TokenKind::Group;
      prev_.close = d;
      newline_ = true;
    } else if (inline_brace || one_line_) {
      out += '{';
      o.shape = Shape::Inline;
    } else {
      out += '{';
      o.shape = Shape::Block;
      ++indent_;
      newline_ = true;
    }
    stack_.push_back(o);
  }

  void close() {
    Open o = stack_.back();
    stack_.pop_back();
    if (o.delim == Delimiter::None || o.shape == Shape::Empty) return;
    Prev cur;
    cur.kind = TokenKind::Group;
    cur.close = o.delim;
    if (o.shape == Shape::Block) {
      --indent_;
      newline_ = true;
    }
    separate(cur);
    prev_ = cur;
    switch (o.shape) {
      case Shape::Block:  // a new line follows, unless punctuation goes on
        out += '}';
        newline_ = true;
        break;
      case Shape::Inline:
        out += '}';
        prev_.close = Delimiter::None;  // the line goes on
        prev_.inline_close = true;
        if (o.arm && in_block()) newline_ = true;
        break;
      default:
        out += o.delim == Delimiter::Parenthesis ? ')' : ']';
        if (o.attribute && in_block()) newline_ = true;
    }
  }

 private:
  struct Prev {
    TokenKind kind = TokenKind::Group;
    Delimiter open = Delimiter::None;   // an opening delimiter
    Delimiter close = Delimiter::None;  // a closing one
    bool joint = false;
    bool path_sep = false;  // the second `:` of `::`
    bool prefix = false;    // a unary `&`, `*`, `-` or `!`
    bool start = false;
    bool inline_close = false;   // `}` of a one-line brace group
    bool arrow = false;          // the `>` of `=>`
    bool spaced_gt = false;      // `>` closing `impl<...>` or `for<...>`
    bool closure_open = false;   // `|` before a closure's parameters
    bool closure_close = false;  // and after them
    char c = 0;
    std::string_view word;
  };
  // How an open group is laid out: brace groups as a block over lines, on
  // one line, or `{}`; other groups in the line.
  enum class Shape { Plain, Block, Inline, Empty };
  struct Open {
    Delimiter delim;
    Shape shape;
    bool attribute;  // `#[...]`
    bool arm;        // after `=>`: a match arm's body
  };
  std::vector<Open> stack_;
  std::vector<bool> angles_;  // open `<`: whether its `>` is spaced
  Prev prev_ = start_prev();
  int indent_ = 0;
  bool newline_ = false;
  bool one_line_;
  bool closure_params_ = false;  // between a closure's two `|`
  size_t closure_depth_ = 0;     // the groups open at its first `|`

  static Prev start_prev() {
    Prev p;
    p.start = true;
    return p;
  }

  bool in_block() const {
    for (size_t k = stack_.size(); k-- > 0;) {
      if (stack_[k].delim == Delimiter::None) continue;
      return stack_[k].shape == Shape::Block;
    }
    return true;
  }

  bool prefix_position() const {
    if (prev_.start || prev_.open != Delimiter::None) return true;
    if (prev_.kind == TokenKind::Punct) return true;
    if (prev_.kind == TokenKind::Ident) return spaced_keyword(prev_.word);
    return false;
  }

  bool glued(const Prev& cur) const {
    const Prev& p = prev_;
    if (p.start) return true;
    if (p.open == Delimiter::Parenthesis || p.open == Delimiter::Bracket)
      return true;
    if (cur.close == Delimiter::Parenthesis || cur.close == Delimiter::Bracket)
      return true;
    if (p.joint || p.path_sep || p.prefix || p.closure_open) return true;
    if (cur.closure_close) return true;
    if (p.c == '#' || p.c == '.' || p.c == '<') return true;
    if (cur.c == ',' || cur.c == ';' || cur.c == '.' || cur.c == '?')
      return true;
    bool ident_before = p.kind == TokenKind::Ident && !spaced_keyword(p.word);
    if (cur.c == ':') {
      if (!cur.joint) return true;  // `a: T`
      // `::`: glued to a name or a closing bracket, not to a keyword.
      return ident_before || (p.c == '>' && !p.spaced_gt) ||
             p.close != Delimiter::None || p.c == '&';
    }
    if (cur.c == '!' && ident_before) return true;  // a macro
    if (cur.c == '<')  // generics, but `where <T as Tr>::A: B`
      return p.kind == TokenKind::Ident &&
             (!spaced_keyword(p.word) || p.word == "impl" || p.word == "for");
    if (cur.c == '>') return true;
    if (one_line_ && cur.open == Delimiter::Parenthesis && p.word == "fn")
      return true;  // a function pointer type, `fn(u8)`
    if (cur.open == Delimiter::Parenthesis || cur.open == Delimiter::Bracket)
      return ident_before || p.c == '!' || p.c == '>' ||
             p.close == Delimiter::Parenthesis || p.close == Delimiter::Bracket;
    return false;
  }

  void separate(const Prev& cur) {
    if (one_line_) newline_ = false;
    bool continues = cur.c == ',' || cur.c == ';' || cur.c == '.' ||
                     cur.c == '?' || cur.close == Delimiter::Parenthesis ||
                     cur.close == Delimiter::Bracket;
    if (newline_ && !(continues && (prev_.close == Delimiter::Brace ||
                                    prev_.inline_close))) {
      if (!out.empty()) out += '\n';
      out.append(static_cast<size_t>(indent_ > 0 ? indent_ : 0) * 4, ' ');
      newline_ = false;
      return;
    }
    newline_ = false;
    if (!glued(cur)) out += ' ';
  }
};

// A brace group short enough for one line, with no statements or blocks.
bool inline_brace(const TokenBuffer& b, TokenIndex g) {
  if (b[g].end - g > 24) return false;
  for (TokenIndex k = g + 1; k < b[g].end; ++k) {
    const Token& t = b[k];
    if (t.kind == TokenKind::Group && t.delim == Delimiter::Brace) return false;
    if (t.kind == TokenKind::Punct && b.punct_char(k) == ';') return false;
  }
  return true;
}

// The layout of `tokens`, over lines or on one.
std::string layout(std::string_view tokens, bool one_line) {
  TokenBuffer b;
  LexResult lexed = lex(tokens, b, LexOptions{});
  if (!lexed.ok) return std::string(tokens);
  Layout w(one_line);
  wl::Vec<TokenIndex> ends;  // the open groups' ends
  TokenIndex prev = kNone;
  for (TokenIndex i = lexed.range.begin; i < lexed.range.end; ++i) {
    while (!ends.empty() && i >= ends.back()) {
      w.close();
      ends.pop_back();
    }
    const Token& t = b[i];
    if (t.kind == TokenKind::Group) {
      bool attribute = t.delim == Delimiter::Bracket && prev != kNone &&
                       b[prev].kind == TokenKind::Punct &&
                       (b.punct_char(prev) == '#' || b.punct_char(prev) == '!');
      w.open(t.delim, t.end == i + 1, attribute, inline_brace(b, i));
      ends.push_back(t.end);
    } else {
      w.leaf(b, i);
    }
    prev = i;
  }
  while (!ends.empty()) {
    w.close();
    ends.pop_back();
  }
  w.out += '\n';
  return w.out;
}

}  // namespace

std::string plain_layout(std::string_view tokens) {
  return layout(tokens, false);
}

std::string one_line(const TokenBuffer& b, TokenIndex begin, TokenIndex end) {
  Text t = render_tokens(b, TokenRange{begin, end});
  std::string s = layout(std::string_view(t.data(), t.size()), true);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace cli
}  // namespace wl
