// The pieces of generated code both derives write: implementation headers,
// `&mut self` methods, absolute paths and list attributes.
#ifndef WIPELET_EXPAND_IMPL_HEADER_H
#define WIPELET_EXPAND_IMPL_HEADER_H

#include <initializer_list>

#include "model/emit/stream.h"
#include "model/parse/syntax.h"

namespace wl {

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
