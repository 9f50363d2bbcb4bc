// The whole-file forms' inputs: the files read and scanned, with the
// settings they were read under, and the errors met on the way.
#ifndef WIPELET_CLI_INPUTS_H
#define WIPELET_CLI_INPUTS_H

#include <stdint.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/build_config.h"
#include "cli/source_scan.h"

namespace wl {
namespace cli {

// The program's name in its messages: `wipelet-expand` or `cargo-wipelet`.
extern const char* program_name;

// An input that could not be read, is not text, does not lex, or a
// derive's error: `line` 0 when there is no place in the file.
struct InputError {
  std::string file;
  uint32_t line = 0;
  uint32_t column = 0;
  std::string message;
};

// One source file read and scanned, and the crate target it belongs to
// (empty for files given by name).
struct SourceUnit {
  std::string name;  // as shown
  std::string package;
  std::string target;
  ScannedFile scan;
};

// How the files of one crate target (or the files given by name) are
// read: its package and target label (empty for files), the configuration,
// the edition, and the names of our derives' crates in its code.
struct ReadSettings {
  std::string package, target;
  CfgConfig config;
  int edition = 2021;
  std::vector<std::string> our_crates{"wipelet_derive", "wipelet"};
  std::string out_dir;  // the build script's, when it ran
};

// Exit status: 0; 2 after an error in a file or a derive; 1 when an input
// cannot be read or is not text (which wins).
struct Inputs {
  std::vector<std::unique_ptr<SourceUnit>> files;
  std::vector<InputError> errors;
  int status = 0;
  bool crate_mode = false;  // one "no derives" message for all, not per file
  std::string root;         // a crate's files are shown relative to it (the
                            // workspace root), else to the working directory
  std::set<std::string> loaded;         // real paths, so a file is scanned once
  ReadSettings files_settings;          // for files and folders given by name
  BuildConfig build;                    // the configuration, as reported
  std::string form = "wipelet-expand";  // or `cargo wipelet`
  // The package and target of each target read (`cargo wipelet`): a
  // baseline's types elsewhere are not compared.
  std::set<std::string> scope;
  bool walking = false;              // reading a folder's files
  size_t skipped_files = 0;          // of them, those without derives
  std::vector<std::string> members;  // the workspace's packages
};

// A file, `-` (standard input), or a directory (every `.rs` file under it,
// in name order), each file on its own.
void add_path(Inputs& in, const char* path);

// Reads and scans one file of a crate whose place in it `module` and `cfg`
// give, with the crate's macros in `macros`, and adds it to `in`; null
// (after the error) when it cannot be read, is not text, or does not lex.
SourceUnit* read_source_file(Inputs& in, const char* path,
                             const std::string& name, const std::string& module,
                             const std::vector<std::string>& cfg,
                             const ReadSettings& settings,
                             MacroContext macros = MacroContext());

// Drops the notes on globs of the crate's own modules when no input renames
// a derive: then such a glob cannot bring in one under another name.
void prune_notes(Inputs& in);

// The "no derives" message, when no input has a derive, seen or unseen.
void note_when_no_derives(const Inputs& in);

// `FILE:LINE:COLUMN: message` on stderr and in `in.errors`; the status
// raised to `status` (1 or 2) unless higher.
void add_error(Inputs& in, const std::string& file, SourcePos pos,
               const std::string& message, int status);

}  // namespace cli
}  // namespace wl

#endif
