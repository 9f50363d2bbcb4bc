// The derives from parsed input to output tokens, and the entry pattern
// they share: parse, then build, or render the parse error.
#ifndef WIPELET_EXPAND_DERIVE_H
#define WIPELET_EXPAND_DERIVE_H

#include "model/emit/stream.h"
#include "model/parse/parser.h"
#include "model/parse/syntax.h"

namespace wl {

enum class Derive { Wipelet, WipeletOnDrop };

// `impl ::wipelet::Wipelet for NAME { ... }`, then for the item option
// `drop` a `Drop` implementation calling it.
TokenStream derive_wipelet_impl(Ast& ast, const ItemInput& item);

// `impl Drop for NAME { ... }` followed by the marker implementation.
TokenStream derive_wipelet_on_drop_impl(Ast& ast, const ItemInput& item);
// `#[doc(hidden)] impl ::wipelet::WipeletOnDrop for NAME {}`
TokenStream impl_wipelet_on_drop(const Ast& ast, const ItemInput& item);

// `::core::compile_error! { "message" }` at the error's spans.
TokenStream render_compile_error(const SpannedError& error);

// Parses `ast.input` and runs the derive's builder. A definition that does
// not parse gives the rendered error as the whole output (and `parse_error`
// is set when given); a builder's abort propagates as `Abort`.
TokenStream expand_derive(Ast& ast, Derive derive,
                          SpannedError* parse_error = nullptr);

}  // namespace wl

#endif
