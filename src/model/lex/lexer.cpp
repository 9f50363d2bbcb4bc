// Rust source text to token trees, the way the compiler's `proc_macro` turns
// a string into a `TokenStream`.
//
// One pass over the text with an explicit stack of open groups. The text is
// checked to be UTF-8 first, so the scanners decode without further checks.
// A CR before LF counts as absent, as it does in the compiler, which removes
// it before lexing; any other CR inside a literal or doc comment is an error.
#include "model/lex/lexer.h"

#include "model/lex/chars.h"
#include "model/lex/literal.h"
#include "model/lex/nfc.h"

namespace wl {

const char* const kLexErrorMessage = "cannot parse string into token stream";

namespace {

// Larger inputs could overflow the buffer's 32-bit offsets.
constexpr size_t kMaxInput = size_t{1} << 28;

// ---- Positions ----------------------------------------------------------

// Line and column of byte offsets; moving forward costs the bytes passed,
// so positions taken in order cost linear time in total.
class PosTracker {
 public:
  PosTracker(StrView src, size_t base) : src_(src), base_(base), off_(base) {}

  SourcePos at(size_t o) {
    if (o < off_) {
      off_ = base_;
      line_ = 1;
      column_ = 0;
    }
    if (o > src_.size()) o = src_.size();
    for (; off_ < o; ++off_) {
      unsigned char b = static_cast<unsigned char>(src_[off_]);
      if (b == '\n') {
        ++line_;
        column_ = 0;
      } else if ((b & 0xC0) != 0x80) {
        ++column_;
      }
    }
    return SourcePos{line_, column_};
  }

 private:
  StrView src_;
  size_t base_;
  size_t off_;
  uint32_t line_ = 1;
  uint32_t column_ = 0;
};

// ---- The lexer ----------------------------------------------------------

class Lexer {
 public:
  Lexer(StrView src, size_t start, TokenBuffer& buf, const LexOptions& opts)
      : src_(src), pos_(start), buf_(buf), opts_(opts), tracker_(src, start) {}

  // Lexes everything; false with `fault` set on the first error.
  bool run();
  size_t fault = 0;
  SourcePos fault_pos() { return tracker_.at(fault); }

 private:
  struct Open {
    TokenIndex group;
    char close;
    size_t off;
  };

  unsigned char byte_at(size_t i) const {
    return i < src_.size() ? static_cast<unsigned char>(src_[i]) : 0;
  }
  bool fail(size_t at) {
    fault = at;
    return false;
  }
  SpanIndex span_at(size_t off);

  bool line_comment();
  bool block_comment();
  bool doc_comment(size_t start, size_t b, size_t e, bool inner);
  void punct();
  void open(Delimiter d, char close);
  bool close();
  bool identifier();
  bool raw_identifier();
  void add_name(size_t start, size_t name, size_t end, bool wide,
                SpanIndex span);
  bool lifetime_or_char();
  bool char_literal(size_t start, size_t quote, Quoted q);
  bool string_literal(size_t start, size_t quote, Quoted q);
  bool raw_string_literal(size_t start, size_t hashes, Quoted q);
  bool number();
  void add_literal(size_t b, size_t e);

  StrView src_;
  size_t pos_;
  TokenBuffer& buf_;
  const LexOptions& opts_;
  PosTracker tracker_;
  Vec<Open> stack_;
  Text scratch_;  // doc strings, CRLF-stripped literal text, names in NFC
};

SpanIndex Lexer::span_at(size_t off) {
  if (!opts_.positions) return opts_.fixed_span;
  opts_.positions->push_back(tracker_.at(off));
  return SpanIndex::at(opts_.positions->size() - 1);
}

bool Lexer::run() {
  size_t n = src_.size();
  while (pos_ < n) {
    unsigned char b = static_cast<unsigned char>(src_[pos_]);
    bool ok = true;
    switch (b) {
      case ' ':
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
        ++pos_;
        break;
      case '/':
        if (byte_at(pos_ + 1) == '/')
          ok = line_comment();
        else if (byte_at(pos_ + 1) == '*')
          ok = block_comment();
        else
          punct();
        break;
      case '(':
        open(Delimiter::Parenthesis, ')');
        break;
      case '[':
        open(Delimiter::Bracket, ']');
        break;
      case '{':
        open(Delimiter::Brace, '}');
        break;
      case ')':
      case ']':
      case '}':
        ok = close();
        break;
      case '"':
        ok = string_literal(pos_, pos_, Quoted::Str);
        break;
      case '\'':
        ok = lifetime_or_char();
        break;
      case 'r':
        if (byte_at(pos_ + 1) == '#' && is_id_start(char_at(src_, pos_ + 2)))
          ok = raw_identifier();
        else if (byte_at(pos_ + 1) == '#' || byte_at(pos_ + 1) == '"')
          ok = raw_string_literal(pos_, pos_ + 1, Quoted::Str);
        else
          ok = identifier();
        break;
      case 'b':
      case 'c': {
        Quoted q = b == 'b' ? Quoted::ByteStr : Quoted::CStr;
        unsigned char b1 = byte_at(pos_ + 1);
        unsigned char b2 = byte_at(pos_ + 2);
        if (b == 'c' && !opts_.reserved_prefixes)
          ok = identifier();  // C strings came with the 2021 edition
        else if (b1 == '\'' && b == 'b')
          ok = char_literal(pos_, pos_ + 1, Quoted::Byte);
        else if (b1 == '"')
          ok = string_literal(pos_, pos_ + 1, q);
        else if (b1 == 'r' && (b2 == '"' || b2 == '#'))
          ok = raw_string_literal(pos_, pos_ + 2, q);
        else
          ok = identifier();
        break;
      }
      default: {
        if (is_digit(b)) {
          ok = number();
        } else if (is_punct_char(b)) {
          punct();
        } else {
          size_t len;
          uint32_t c = char_at(src_, pos_, &len);
          if (is_whitespace(c))
            pos_ += len;
          else if (is_id_start(c))
            ok = identifier();
          else
            ok = fail(pos_);
        }
        break;
      }
    }
    if (!ok) return false;
  }
  if (!stack_.empty()) return fail(stack_.back().off);
  return true;
}

// `//` to the end of the line; `///` (not `////`) and `//!` are doc comments.
bool Lexer::line_comment() {
  size_t start = pos_;
  const char* nl = static_cast<const char*>(
      memchr(src_.data() + start, '\n', src_.size() - start));
  size_t end = nl ? static_cast<size_t>(nl - src_.data()) : src_.size();
  pos_ = end;
  unsigned char c2 = byte_at(start + 2);
  bool inner = c2 == '!';
  bool outer = c2 == '/' && byte_at(start + 3) != '/';
  if (!inner && !outer) return true;
  return doc_comment(start, start + 3, end, inner);
}

// `/* ... */`, nested; `/**` (not `/***` or `/**/`) and `/*!` are docs.
bool Lexer::block_comment() {
  size_t start = pos_;
  size_t n = src_.size();
  unsigned char c2 = byte_at(start + 2);
  unsigned char c3 = byte_at(start + 3);
  bool inner = c2 == '!';
  bool outer = c2 == '*' && c3 != '*' && c3 != '/';
  size_t depth = 1;
  size_t i = start + 2;
  while (i < n) {
    if (src_[i] == '/' && byte_at(i + 1) == '*') {
      ++depth;
      i += 2;
    } else if (src_[i] == '*' && byte_at(i + 1) == '/') {
      i += 2;
      if (--depth == 0) break;
    } else {
      ++i;
    }
  }
  if (depth != 0) return fail(start);
  pos_ = i;
  if (!inner && !outer) return true;
  return doc_comment(start, start + 3, i - 2, inner);
}

// A doc comment with text [b, e) as the compiler hands it to a macro:
// `#` (`!`) `[doc = "text"]`, every token with the comment's span.
bool Lexer::doc_comment(size_t start, size_t b, size_t e, bool inner) {
  scratch_.assign(StrView("\"", 1));
  for (size_t i = b; i < e;) {
    size_t len;
    uint32_t c = char_at(src_, i, &len);
    if (c == '\r') {
      if (byte_at(i + 1) != '\n') return fail(i);
    } else {
      append_escaped(scratch_, c);
    }
    i += len;
  }
  scratch_ += '"';
  buf_.add_punct('#', Spacing::Alone, span_at(start));
  if (inner) buf_.add_punct('!', Spacing::Alone, span_at(start));
  TokenIndex g = buf_.open_group(Delimiter::Bracket, span_at(start));
  buf_.add_ident("doc", span_at(start));
  buf_.add_punct('=', Spacing::Alone, span_at(start));
  buf_.add_literal(scratch_, span_at(start));
  buf_.close_group(g, span_at(start));
  return true;
}

// A punctuation character is joint when another one follows directly. The
// quote of a lifetime does not count (`&'a` has an alone `&`), and a comment
// counts as whitespace.
void Lexer::punct() {
  unsigned char next = byte_at(pos_ + 1);
  bool joint = is_punct_char(next);
  if (next == '/' && (byte_at(pos_ + 2) == '/' || byte_at(pos_ + 2) == '*'))
    joint = false;
  buf_.add_punct(src_[pos_], joint ? Spacing::Joint : Spacing::Alone,
                 span_at(pos_));
  ++pos_;
}

void Lexer::open(Delimiter d, char close) {
  TokenIndex g = buf_.open_group(d, span_at(pos_));
  stack_.push_back(Open{g, close, pos_});
  ++pos_;
}

bool Lexer::close() {
  if (stack_.empty() || stack_.back().close != src_[pos_]) return fail(pos_);
  buf_.close_group(stack_.back().group, span_at(pos_));
  stack_.pop_back();
  ++pos_;
  return true;
}

// An identifier. One directly followed by `#`, `"` or `'` is a reserved
// prefix and an error.
bool Lexer::identifier() {
  size_t start = pos_;
  bool wide = false;
  size_t end = skip_identifier(src_, start, &wide);
  unsigned char next = byte_at(end);
  if (opts_.reserved_prefixes && (next == '#' || next == '"' || next == '\''))
    return fail(start);
  add_name(start, start, end, wide, span_at(start));
  pos_ = end;
  return true;
}

// The identifier [start, end), whose name (past an `r#`) starts at `name`,
// in NFC, as the compiler normalises every identifier and lifetime; `wide`
// when the name is not all ASCII.
void Lexer::add_name(size_t start, size_t name, size_t end, bool wide,
                     SpanIndex span) {
  if (!wide) {
    buf_.add_ident(src_.substr(start, end - start), span);
    return;
  }
  scratch_.assign(src_.substr(start, name - start));
  append_nfc(src_.substr(name, end - name), scratch_);
  buf_.add_ident(scratch_, span);
}

// Names that cannot be raw identifiers or raw lifetimes.
bool can_be_raw(StrView name) {
  return name != "_" && name != "crate" && name != "self" && name != "super" &&
         name != "Self";
}

// `r#name`, kept with its `r#`.
bool Lexer::raw_identifier() {
  size_t start = pos_;
  bool wide = false;
  size_t end = skip_identifier(src_, start + 2, &wide);
  if (!can_be_raw(src_.substr(start + 2, end - start - 2))) return fail(start);
  add_name(start, start + 2, end, wide, span_at(start));
  pos_ = end;
  return true;
}

// `'a` (a joint `'` and an identifier), `'r#a`, or a character literal.
bool Lexer::lifetime_or_char() {
  size_t q = pos_;
  size_t len1;
  uint32_t c1 = char_at(src_, q + 1, &len1);
  uint32_t c2 = char_at(src_, q + 1 + len1);
  if (c2 == '\'' || !(is_id_start(c1) || is_digit(c1)))
    return char_literal(q, q, Quoted::Char);
  size_t name = q + 1;
  size_t end;
  bool wide = len1 > 1;
  if (c1 == 'r' && c2 == '#' && is_id_start(char_at(src_, q + 3)) &&
      opts_.reserved_prefixes) {
    end = skip_identifier(src_, q + 3, &wide);
    // `'r#ab'` would be a character literal of several characters.
    if (!can_be_raw(src_.substr(q + 3, end - q - 3)) || byte_at(end) == '\'')
      return fail(q);
  } else {
    end = skip_id_continue(src_, q + 1 + len1, &wide);
    // `'ab'` is a character literal of several characters, `'a#` a
    // reserved prefix, `'1a` a lifetime starting with a digit.
    unsigned char next = byte_at(end);
    if (next == '\'' || (next == '#' && opts_.reserved_prefixes) ||
        is_digit(c1))
      return fail(q);
  }
  buf_.add_punct('\'', Spacing::Joint, span_at(q));
  add_name(name, name, end, wide, span_at(name));
  pos_ = end;
  return true;
}

// `'x'` or `b'x'` with an optional suffix; `quote` is the opening quote.
bool Lexer::char_literal(size_t start, size_t quote, Quoted q) {
  size_t n = src_.size();
  size_t len1;
  uint32_t c1 = char_at(src_, quote + 1, &len1);
  size_t i;
  if (c1 != '\\' && char_at(src_, quote + 1 + len1) == '\'') {
    i = quote + 1 + len1;
  } else {
    // Up to the closing quote; a line break (not followed by a quote), a
    // `/` or the end means it is unterminated.
    for (i = quote + 1;; ++i) {
      if (i >= n || src_[i] == '/') return fail(start);
      char c = src_[i];
      if (c == '\'') break;
      if (c == '\n' && byte_at(i + 1) != '\'') return fail(start);
      if (c == '\\') ++i;
    }
  }
  size_t f = check_quoted(src_, quote + 1, i, q, nullptr);
  if (f != kNoFault) return fail(f);
  size_t end = skip_identifier(src_, i + 1);
  add_literal(start, end);
  pos_ = end;
  return true;
}

// `"..."`, `b"..."`, `c"..."` with an optional suffix.
bool Lexer::string_literal(size_t start, size_t quote, Quoted q) {
  size_t close = quoted_end(src_, quote);
  if (close == kNoFault) return fail(start);
  size_t f = check_quoted(src_, quote + 1, close - 1, q, nullptr);
  if (f != kNoFault) return fail(f);
  size_t end = skip_identifier(src_, close);
  add_literal(start, end);
  pos_ = end;
  return true;
}

// `r#"..."#`, `br"..."`, `cr"..."` with an optional suffix; `hashes` is
// just past the prefix letters.
bool Lexer::raw_string_literal(size_t start, size_t hashes, Quoted q) {
  RawSpan r;
  if (!raw_span(src_, hashes, r)) return fail(start);
  size_t f = check_raw(src_, r.body, r.stop, q, nullptr);
  if (f != kNoFault) return fail(f);
  size_t end = skip_identifier(src_, r.end);
  add_literal(start, end);
  pos_ = end;
  return true;
}

// Integers in any base and decimal floats, with an optional suffix. `1.` is
// a float unless `.` or an identifier follows (`1..2`, `1.max(2)`).
bool Lexer::number() {
  size_t start = pos_;
  size_t i = start + 1;
  auto eat_digits = [&](int base) {
    bool any = false;
    for (;; ++i) {
      unsigned char c = byte_at(i);
      if (c == '_') continue;
      int d = hex_value(c);
      if (d < 0 || (base == 10 && d > 9)) return any;
      any = true;
    }
  };
  int base = 10;
  bool is_float = false;
  bool exponent_ok = true;
  bool done = false;
  if (src_[start] == '0') {
    unsigned char c = byte_at(i);
    if (c == 'b' || c == 'o' || c == 'x') {
      base = c == 'b' ? 2 : c == 'o' ? 8 : 16;
      ++i;
      // Binary and octal digits are checked below, as the compiler does.
      if (!eat_digits(base == 16 ? 16 : 10)) return fail(start);
    } else if (is_digit(c) || c == '_') {
      eat_digits(10);
    } else if (c != '.' && c != 'e' && c != 'E') {
      done = true;
    }
  } else {
    eat_digits(10);
  }
  auto eat_exponent = [&] {
    ++i;
    if (byte_at(i) == '+' || byte_at(i) == '-') ++i;
    return eat_digits(10);
  };
  if (!done) {
    unsigned char c = byte_at(i);
    if (c == '.' && byte_at(i + 1) != '.' &&
        !is_id_start(char_at(src_, i + 1))) {
      is_float = true;
      ++i;
      if (is_digit(byte_at(i))) {
        eat_digits(10);
        if (byte_at(i) == 'e' || byte_at(i) == 'E')
          exponent_ok = eat_exponent();
      }
    } else if (c == 'e' || c == 'E') {
      is_float = true;
      exponent_ok = eat_exponent();
    }
  }
  if (!exponent_ok || (is_float && base != 10)) return fail(start);
  if (base == 2 || base == 8) {
    for (size_t k = start + 2; k < i; ++k) {
      if (src_[k] != '_' && src_[k] - '0' >= base) return fail(k);
    }
  }
  size_t end = skip_identifier(src_, i);
  add_literal(start, end);
  pos_ = end;
  return true;
}

// A literal's text, CRLF as LF.
void Lexer::add_literal(size_t b, size_t e) {
  StrView text = src_.substr(b, e - b);
  if (memchr(text.data(), '\r', text.size()) == nullptr) {
    buf_.add_literal(text, span_at(b));
    return;
  }
  scratch_.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    scratch_ += text[i];
  }
  buf_.add_literal(scratch_, span_at(b));
}

}  // namespace

LexResult lex(StrView src, TokenBuffer& buf, const LexOptions& opts) {
  LexResult result;
  size_t tokens0 = buf.tokens.size();
  size_t text0 = buf.text.size();
  size_t positions0 = opts.positions ? opts.positions->size() : 0;
  auto first = TokenIndex::at(tokens0);
  result.range = TokenRange{first, first};

  if (src.size() > kMaxInput) return result;
  size_t start = src.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  Lexer lexer(src, start, buf, opts);
  size_t bad = utf8_fault(src);
  bool ok = bad == kNoFault ? lexer.run() : false;
  if (!ok) {
    lexer.fault = bad == kNoFault ? lexer.fault : bad;
    result.error_pos = lexer.fault_pos();
    buf.tokens.resize(tokens0);
    buf.text.resize(text0);
    if (opts.positions) opts.positions->resize(positions0);
    return result;
  }
  result.ok = true;
  result.range.end = TokenIndex::at(buf.tokens.size());
  return result;
}

}  // namespace wl
