/*
 * Turns one `#[wipelet(...)]` attribute into its option entries, and finds a skip by running each
 * attribute in a list through that reader.
 */
#include "attrs/helper_attr.h"

#include "base/abort.h"
#include "model/emit/render_text.h"

namespace wl {

bool wipelet_options(Ast& ast, NodeIndex attr, bool whole,
                     Vec<MetaEntry>& options) {
  NodeIndex meta = attr_meta(ast, attr);
  if (ast[meta].kind != NodeKind::MetaList ||
      !is_word(ast, meta_path(ast, meta), "wipelet"))
    return false;
  SpannedError err;
  if (!parse_meta_list(ast, ast[meta].aux_token(), options, err))
    abort_expansion(
        "error parsing attribute: " +
        (whole ? debug_attribute(ast, attr) : debug_meta_list(ast, meta)) +
        " (" + err.message + ")");
  return true;
}

bool attr_skip(Ast& ast, const AttributeList& attrs) {
  bool found = false;
  Vec<MetaEntry> options;
  for (NodeIndex attr : attrs) {
    options.clear();
    if (!wipelet_options(ast, attr, false, options)) continue;
    for (const MetaEntry& o : options) {
      // Only the bare word counts: `skip = true`, `skip(x)` and other names are passed over
      // without an error.
      if (ast[o.meta].kind != NodeKind::MetaWord ||
          !is_word(ast, meta_path(ast, o.meta), "skip"))
        continue;
      // `found` spans all the attributes, so `skip, skip` in one list and two separate
      // `#[wipelet(skip)]` both abort.
      if (found) abort_expansion(kDuplicateSkip);
      found = true;
    }
  }
  return found;
}

}  // namespace wl
