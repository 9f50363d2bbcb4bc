// The derives from parsed input to output tokens, and the entry pattern
// they share: parse, then build, or render the parse error.
#ifndef WIPELET_EXPAND_DERIVE_H
#define WIPELET_EXPAND_DERIVE_H

#include <initializer_list>

#include "model/parser.h"
#include "model/stream.h"
#include "model/syntax.h"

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

// Appends `#[name(word, word)]` with call-site spans.
void list_attribute(TokenStream& out, const char* name,
                    std::initializer_list<const char*> words);

// Appends `::a::b::c` with call-site spans.
void absolute_path(TokenStream& out, std::initializer_list<const char*> segs);

// An implementation header is `impl IMPL_GENERICS` TRAIT `for NAME
// TYPE_GENERICS WHERE_CLAUSE`, the generics all printed from `generics`;
// the caller appends the trait between the two calls.
void impl_header_start(const Ast& ast, const GenericsDef& generics,
                       TokenStream& out);
void impl_header_end(const Ast& ast, const ItemInput& item,
                     const GenericsDef& generics, TokenStream& out);

// `fn NAME(&mut self)`; returns the opened brace group of its body.
size_t method_mut_self(const char* name, TokenStream& out);

}  // namespace wl

#endif
