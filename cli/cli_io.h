// Reading the CLI's inputs and checking that they are text it can work on;
// the output of the programs it runs.
#ifndef WIPELET_TOOLS_CLI_IO_H
#define WIPELET_TOOLS_CLI_IO_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <string_view>
#include <vector>

namespace wl {
namespace cli {

// An input as named in messages: the path as given, or `<stdin>` for `-`.
std::string input_name(const char* path);

// Reads a whole file, or standard input for `-`. On failure `error` gets
// the reason (`No such file or directory`, `Is a directory`, ...).
bool read_input(const char* path, std::string& out, std::string& error);

// The real path of `path`, or `path` itself when it cannot be resolved.
std::string real_path(const std::string& path);

// Runs `args` (the program looked up on PATH) and reads its standard output
// to the end into `out`; standard input from `input` when given, standard
// error passed through or, when `quiet`, dropped. False when it cannot be
// started (`error` says why) or does not exit with status 0.
bool run_capture(const std::vector<std::string>& args, FILE* input, bool quiet,
                 std::string& out, std::string& error);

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
