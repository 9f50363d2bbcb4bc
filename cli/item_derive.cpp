/*
 * Runs one derive of a scanned item: derive_input builds an Ast, run_mode expands it in the mode
 * the derive asks for, and the outcome comes back as tokens or as a message with its place. The
 * other functions build the labels shown for items and derives.
 */
#include "cli/item_derive.h"

#include "cli/modes.h"

namespace wl {
namespace cli {

std::string item_path(const ScannedFile& file, const ScannedItem& item) {
  std::string s = item.module;
  if (!s.empty()) s += "::";
  if (item.ident != kNone) s += file.buf.text_of(item.ident);
  return s;
}

std::string derive_label(const DeriveUse& d) {
  std::string s = derive_name(d.derive);
  if (!d.name.empty()) s += " (as " + d.name + ")";
  if (!d.cfg_attr.empty()) s += " (cfg_attr(" + d.cfg_attr + "))";
  return s;
}

std::string cfg_label(const std::vector<std::string>& cfg) {
  std::string s;
  for (const std::string& c : cfg)
    s += (s.empty() ? "cfg(" : ", cfg(") + c + ")";
  return s;
}

DeriveResult run_item_derive(const ScannedFile& file, const ScannedItem& item,
                             size_t k) {
  DeriveResult r;
  const DeriveUse& d = item.derives[k];
  // Tested before an Ast is built, as there is no type to expand.
  if (!item.is_type) {  // the compiler points at the attribute
    r.pos = span_position(file, kCallSite, item.attrs[d.attr].hash);
    r.message =
        "`derive` may only be applied to `struct`s, `enum`s and `union`s";
    return r;
  }
  Ast ast;
  derive_input(file, item, k, ast);
  Outcome o =
      run_mode(ast, d.derive == Derive::Wipelet ? Mode::Wipelet : Mode::OnDrop);
  // Only the first case sets `ok`; the other two leave `tokens` empty and fill `pos` and `message`
  // instead.
  switch (o.kind) {
    case Kind::Ok:
      r.ok = true;
      r.tokens = std::move(o.out);
      break;
    case Kind::CompileError:  // at the error's span
      r.pos = span_position(file, o.span, d.path);
      r.message = std::move(o.out);
      break;
    case Kind::Abort:  // at the derive's name, as a derive's panic
      r.pos = span_position(file, kCallSite, d.path);
      r.message = std::move(o.out);
      break;
  }
  return r;
}

}  // namespace cli
}  // namespace wl
