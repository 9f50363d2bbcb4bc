// Token trees, output streams and model elements as text, for messages.
#ifndef WIPELET_MODEL_EMIT_RENDER_TEXT_H
#define WIPELET_MODEL_EMIT_RENDER_TEXT_H

#include "model/emit/stream.h"
#include "model/parse/syntax.h"

namespace wl {

// Token trees as text: one space between tokens, none after a joint
// punctuation mark, braces padded (`{ a }`, `{ }`), other groups not (`(a)`).
Text render_tokens(const TokenBuffer& buf, TokenRange r);
// An output stream as text; copied entries are looked up in `input`.
Text render_stream(const TokenStream& s, const TokenBuffer& input);

// Structural dumps for abort messages.
Text debug_path(const Ast& ast, NodeIndex path);
Text debug_union_body(const Ast& ast, const ItemBody& body);
Text debug_meta_list(const Ast& ast, NodeIndex meta);
// An Attribute node whose meta item is in list form.
Text debug_attribute(const Ast& ast, NodeIndex attr);

}  // namespace wl

#endif
