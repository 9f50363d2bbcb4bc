// Fuzz target: the JSON reader and the audit's `--check`, which reads a
// baseline written by anyone. An input with a NUL byte is a baseline (before
// it) and the report of now (after it); otherwise the input is both. Nothing
// may crash, hang or leak; a document read must hold what the reader says.
//
//   fuzz/fuzz.sh json SECONDS     (builds into build-fuzz/ and runs)
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "cli/audit_check.h"
#include "cli/json_value.h"

namespace {

using wl::json::Value;

std::string baseline_path;

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "fuzz_json: %s\n", what);
  abort();
}

// Each value's payload matches its type. The reader's depth limit bounds
// the recursion.
void check_value(const Value& v) {
  if (v.type != Value::Type::Array && !v.items.empty())
    fail("items in a value that is no array");
  if (v.type != Value::Type::Object && !v.members.empty())
    fail("members in a value that is no object");
  if (v.type != Value::Type::String && !v.str.empty())
    fail("text in a value that is no string");
  for (const Value& item : v.items) check_value(item);
  for (const auto& m : v.members) check_value(m.second);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = getenv("TMPDIR");
  baseline_path = std::string(tmp && *tmp ? tmp : ".") + "/fuzz-json-XXXXXX";
  int fd = mkstemp(&baseline_path[0]);
  if (fd < 0) fail("cannot make a scratch file");
  close(fd);
  atexit([] { unlink(baseline_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  std::string_view was = in.substr(0, nul);
  std::string now(nul == std::string_view::npos ? in : in.substr(nul + 1));

  Value v;
  std::string error;
  if (wl::json::parse(was, v, error)) {
    check_value(v);
  } else if (error.empty()) {
    fail("a document refused without a reason");
  }

  FILE* f = fopen(baseline_path.c_str(), "wb");
  if (!f) fail("cannot write the baseline");
  fwrite(was.data(), 1, was.size(), f);
  fclose(f);
  int status = wl::cli::check_against(baseline_path, now);
  if (status != 0 && status != 1 && status != 3)
    fail("--check returned a status it does not document");
  return 0;
}
