// JSON written as the CLI's reports lay it out: the members and elements of
// a value on one line, separated by `, `, but where a line break is asked
// for; an array may hold one element a line, indented a space a level.
#ifndef WIPELET_CLI_JSON_WRITER_H
#define WIPELET_CLI_JSON_WRITER_H

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace wl {
namespace cli {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_object();
  void end_object();
  // With `one_a_line`, each element starts a line of its own, and the
  // closing bracket of a non-empty array too.
  void begin_array(bool one_a_line = false);
  void end_array();

  // The name of the open object's next member, whose value follows.
  JsonWriter& key(std::string_view name);
  // The open object's next member starts a line of its own.
  void break_line() { break_line_ = true; }

  void string(std::string_view s);
  void number(uint64_t n);
  void boolean(bool b);
  void null();
  void strings(const std::vector<std::string>& items);  // an array of them

 private:
  struct Level {
    bool first = true;
    bool one_a_line = false;
  };

  void separate();  // before a value or a member
  void indent(size_t depth);

  std::string& out_;
  std::vector<Level> open_;
  bool after_key_ = false;
  bool break_line_ = false;
};

}  // namespace cli
}  // namespace wl

#endif
