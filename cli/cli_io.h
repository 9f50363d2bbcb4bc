// Reading the CLI's inputs and checking that they are text it can work on.
#ifndef WIPELET_TOOLS_CLI_IO_H
#define WIPELET_TOOLS_CLI_IO_H

#include <stdint.h>

#include <string>
#include <string_view>

namespace wl {
namespace cli {

// An input as named in messages: the path as given, or `<stdin>` for `-`.
std::string input_name(const char* path);

// Reads a whole file, or standard input for `-`. On failure `error` gets
// the reason (`No such file or directory`, `Is a directory`, ...).
bool read_input(const char* path, std::string& out, std::string& error);

// A problem with the bytes of a text, at a line (from 1) and a column in
// characters (from 1).
struct TextProblem {
  uint32_t line = 0;  // 0: no problem
  uint32_t column = 0;
  std::string message;
  explicit operator bool() const { return line != 0; }
};

// The first byte sequence that is not UTF-8, or the first NUL character.
TextProblem check_text(std::string_view text);

}  // namespace cli
}  // namespace wl

#endif
