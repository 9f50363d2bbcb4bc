/*
 * Appends JSON to the caller's string call by call; values and keys go through separate(), which
 * picks the comma, space or line break before them from the innermost Level and the flags set by
 * key() and break_line().
 */
#include "cli/json_writer.h"

#include "support/json.h"

namespace wl {
namespace cli {

void JsonWriter::indent(size_t depth) {
  out_ += '\n';
  out_.append(depth, ' ');
}

void JsonWriter::separate() {
  // A value after its key takes no comma, because key() has already separated the member as a
  // whole.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_.empty()) return;
  Level& level = open_.back();
  if (!level.first) out_ += ',';
  if (level.one_a_line || (break_line_ && !level.first))
    indent(open_.size());
  else if (!level.first)
    out_ += ' ';
  level.first = false;
  break_line_ = false;
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  open_.push_back(Level{});
}

void JsonWriter::end_object() {
  open_.pop_back();
  out_ += '}';
}

void JsonWriter::begin_array(bool one_a_line) {
  separate();
  out_ += '[';
  open_.push_back(Level{true, one_a_line});
}

void JsonWriter::end_array() {
  Level level = open_.back();
  open_.pop_back();
  // The level is popped first, so the bracket stands one space left of the elements.
  if (level.one_a_line && !level.first) indent(open_.size());
  out_ += ']';
}

JsonWriter& JsonWriter::key(std::string_view name) {
  separate();
  json::append_string(out_, name);
  out_ += ": ";
  after_key_ = true;
  return *this;
}

void JsonWriter::string(std::string_view s) {
  separate();
  json::append_string(out_, s);
}

void JsonWriter::number(uint64_t n) {
  separate();
  out_ += std::to_string(n);
}

void JsonWriter::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::strings(const std::vector<std::string>& items) {
  begin_array();
  for (const std::string& s : items) string(s);
  end_array();
}

}  // namespace cli
}  // namespace wl
