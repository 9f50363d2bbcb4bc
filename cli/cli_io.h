// Reading the CLI's inputs and checking that they are text it can work on;
// the output of the programs it runs.
#ifndef WIPELET_CLI_CLI_IO_H
#define WIPELET_CLI_CLI_IO_H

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

// Paths are UTF-8 with `/` between names on every platform: Windows takes
// `/` as well as `\`, and what it hands back is turned to this form, so
// that names shown and compared read the same on every platform.

// `path` in that form: on Windows `\` as `/` and without the `\\?\`
// prefix of a long path (`\\?\UNC\` as `//`); elsewhere `path` itself.
std::string portable_path(std::string path);

// The real path of `path`, or `path` itself when it cannot be resolved.
std::string real_path(const std::string& path);

// The working directory, or an empty string when it cannot be read.
std::string current_dir();

// Whether `path` starts at a root: `/`, or on Windows a drive (`C:/`) or a
// share (`//server/`).
bool is_absolute(const std::string& path);

// `fopen` by UTF-8 name (on Windows through the wide API, long paths
// included).
FILE* open_file(const std::string& path, const char* mode);

bool is_directory(const std::string& path);
bool is_file(const std::string& path);

// The names in folder `dir` (not `.` and `..`) onto `names`; false when it
// cannot be read.
bool list_directory(const std::string& dir, std::vector<std::string>& names);

// The program `name` in the folders of PATH, or an empty string; `name`
// itself when it holds a folder (on Windows `name.exe` when only that is a
// file). On Windows `name.exe`, and the working directory is not searched
// first as the system's own lookup would.
std::string find_program(const std::string& name);

// An empty file for reading and writing, removed when closed (on Windows in
// the user's temporary folder, where `tmpfile` would use the drive's root).
FILE* temporary_file();

// The standard streams read and written byte for byte (on Windows no `\r`
// added before `\n` or taken from `\r\n`, and the console told that the
// text is UTF-8).
void use_binary_streams();

// Runs `args` (the program looked up on PATH unless it names a path) and
// reads its standard output to the end into `out`; standard input from
// `input` when given, standard error passed through or, when `quiet`,
// dropped. False when it cannot be started (`error` says why) or does not
// exit with status 0.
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
