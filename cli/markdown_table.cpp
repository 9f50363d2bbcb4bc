/*
 * Lays out rows as a Markdown table whose columns also line up as plain text, and formats strings
 * for its cells.
 */
#include "cli/markdown_table.h"

#include <algorithm>

namespace wl {
namespace cli {
namespace {

// The characters of UTF-8 text: the width of a cell in a terminal.
size_t chars(const std::string& s) {
  // Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts as 1.
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

void print_line(std::string& s, const std::vector<std::string>& r,
                const std::vector<size_t>& width) {
  s += '|';
  for (size_t c = 0; c < width.size(); ++c) {
    const std::string& cell = c < r.size() ? r[c] : std::string();
    // The subtraction is unsigned, so `width[c]` must be at least the cell's count.
    s += ' ' + cell + std::string(width[c] - chars(cell), ' ') + " |";
  }
  s += '\n';
}

}  // namespace

void MarkdownTable::print(std::string& s) const {
  // The first row must exist and fixes the column count; no later row may be longer.
  std::vector<size_t> width(rows_[0].size(), 3);
  for (const auto& r : rows_)
    for (size_t c = 0; c < r.size(); ++c)
      width[c] = std::max(width[c], chars(r[c]));
  for (size_t i = 0; i < rows_.size(); ++i) {
    print_line(s, rows_[i], width);
    if (i == 0) {
      s += '|';
      // The extra 2 covers the spaces around a cell: width 3 gives five dashes.
      for (size_t w : width) s += std::string(w + 2, '-') + "|";
      s += '\n';
    }
  }
}

std::string cell_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    // A bare bar would end the cell, even inside backticks: `a|b` becomes `a\|b`.
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

std::string cell_code(const std::string& s) { return "`" + cell_text(s) + "`"; }

std::string code_list(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) {
    // Even an empty item adds two backticks, so `s` is empty only before the first.
    if (!s.empty()) s += ", ";
    s += cell_code(i);
  }
  return s;
}

}  // namespace cli
}  // namespace wl
