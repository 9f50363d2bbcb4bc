// Markdown tables as the audit prints them: columns padded to their widest
// cell, so that a table reads in a terminal as it renders in a pull
// request; and the text of their cells.
#ifndef WIPELET_CLI_MARKDOWN_TABLE_H
#define WIPELET_CLI_MARKDOWN_TABLE_H

#include <string>
#include <vector>

namespace wl {
namespace cli {

class MarkdownTable {
 public:
  explicit MarkdownTable(std::vector<std::string> header) {
    rows_.push_back(std::move(header));
  }
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  bool empty() const { return rows_.size() == 1; }

  // The header, its rule and the rows, a line each, onto `s`.
  void print(std::string& s) const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

// Plain text in a cell: `|` escaped.
std::string cell_text(const std::string& s);

// Inline code in a cell.
std::string cell_code(const std::string& s);

// Inline code for each item, separated by `, `.
std::string code_list(const std::vector<std::string>& items);

}  // namespace cli
}  // namespace wl

#endif
