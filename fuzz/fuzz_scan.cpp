// Fuzz target: arbitrary text through the CLI's whole-file scan, then every
// derive it found rebuilt as the compiler would hand it over and run, with
// the positions and labels the audit shows. Nothing may crash, hang or
// leak; every token the scan names must lie inside its file.
//
//   fuzz/fuzz.sh scan SECONDS     (builds into build-fuzz/ and runs)
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "cli/expand_file.h"
#include "cli/source_scan.h"

namespace {

using namespace wl;
using namespace wl::cli;

[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "fuzz_scan: %s\n", what);
  abort();
}

// A token the scan hands out: none, or one of the file's.
void check_token(const ScannedFile& file, TokenIndex at) {
  if (at != kNone && at.value >= file.buf.size())
    fail("a scanned token lies past the file's tokens");
}

void check_position(const ScannedFile& file, TokenIndex at) {
  check_token(file, at);
  if (at == kNone) return;
  SourcePos p = token_position(file, at);
  if (p.line == 0 || p.column == 0) fail("a token's position is not 1-based");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  // A configuration that decides some names and leaves others undecided,
  // so that both paths of the cfg evaluation are taken.
  static const CfgConfig config = [] {
    CfgConfig c;
    c.set("unix");
    c.set("debug_assertions");
    c.set("target_os", "linux");
    c.set("feature", "std");
    c.target_known = true;
    return c;
  }();
  ScannedFile file;
  scan_source(src, file, config, "fuzz", {"test"});
  if (!file.lexed) {
    if (!file.items.empty()) fail("items from a file that does not lex");
    return 0;
  }
  for (const ScannedItem& item : file.items) {
    for (const ItemAttr& a : item.attrs) check_position(file, a.hash);
    check_token(file, item.keyword);
    check_position(file, item.ident);
    if (item.rest.end.value > file.buf.size() ||
        item.rest.begin.value > item.rest.end.value)
      fail("an item's tokens are not a range of the file's");
    item_path(file, item);
    cfg_label(item.cfg);
    for (size_t k = 0; k < item.derives.size(); ++k) {
      const DeriveUse& d = item.derives[k];
      if (d.attr >= item.attrs.size())
        fail("a derive names an attribute the item does not have");
      check_position(file, d.path);
      derive_label(d);
      DeriveResult r = run_item_derive(file, item, k);
      if (!r.ok && r.message.empty()) fail("a failed derive without a message");
    }
  }
  for (const UnseenDerive& u : file.unseen) check_position(file, u.at);
  for (const ImportNote& n : file.notes) check_position(file, n.at);
  for (const ModuleDecl& m : file.modules) {
    check_position(file, m.ident);
    if (m.name.empty()) fail("a module declaration without a name");
  }
  return 0;
}
