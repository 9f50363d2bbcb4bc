//! The Rust side of the token buffer.
//!
//! The compiler's token trees are flattened in pre-order into one entry
//! array and one text buffer; their spans and the token trees themselves stay
//! here, in tables that the core names by index. The core's answer, in the
//! same pre-order shape, is rebuilt into a `TokenStream`: copies reuse the
//! compiler's own token trees, new tokens get the span they are given. Both
//! walks keep an explicit stack, so deep nesting cannot exhaust the thread's.
//!
//! Why it is shaped so: the derive runs inside the compiler, where the
//! calls into the compiler's proc-macro bridge (per group and per stream,
//! not per leaf) are the cost, so each group is opened once and written in
//! one call; and the crate is built without optimisation in every clean
//! build, so the per-token loops use no closures and instantiate library
//! code for few types (figures in PERFORMANCE.md, "The bridge").

mod shim;

use std::fmt::Write;
use std::{ptr, slice, str};

use proc_macro::token_stream::IntoIter;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use self::shim::*;

pub use self::shim::{WL_DERIVE_WIPELET, WL_DERIVE_WIPELET_ON_DROP};

/// Runs derive `derive` of the core over `input`. An abort of the expansion
/// becomes a panic with exactly the core's message.
pub fn expand(derive: u32, input: TokenStream) -> TokenStream {
    let input = Input::flatten(input);
    let reply = Reply::expand(derive, &input);
    match reply.0.status {
        WL_STATUS_TOKENS => input.rebuild(reply.tokens(), reply.text()),
        WL_STATUS_ABORT => {
            let message = String::from_utf8_lossy(reply.text()).into_owned();
            drop(reply);
            panic!("{}", message)
        }
        status => panic!("internal error: unknown expansion status {}", status),
    }
}

/// The core's answer, which owns its entries and text; released however
/// the rebuild ends.
struct Reply(WlResult);

impl Reply {
    fn expand(derive: u32, input: &Input) -> Reply {
        let mut reply = Reply(WlResult {
            status: WL_STATUS_ABORT,
            tokens: ptr::null(),
            token_count: 0,
            text: ptr::null(),
            text_len: 0,
            owner: ptr::null_mut(),
        });
        let (tokens, text) = (&input.tokens, &input.text);
        // SAFETY: the entries and the text outlive the call, which fills
        // `reply.0`; only `Reply`'s drop releases it.
        unsafe {
            wl_expand(
                derive,
                tokens.as_ptr(),
                tokens.len(),
                text.as_ptr().cast(),
                text.len(),
                &mut reply.0,
            );
        }
        reply
    }

    /// The output entries, borrowed from the reply.
    fn tokens(&self) -> &[WlOutToken] {
        // SAFETY: the core hands out `token_count` entries, owned by the
        // result until it is released.
        unsafe { self.slice(self.0.tokens, self.0.token_count) }
    }

    /// The token text, or the abort message.
    fn text(&self) -> &[u8] {
        // SAFETY: as for the entries, `text_len` bytes.
        unsafe { self.slice(self.0.text.cast::<u8>(), self.0.text_len) }
    }

    /// `len` values at `data`, as long as the reply lives.
    ///
    /// # Safety
    ///
    /// Unless `len` is 0, `data` must point to `len` initialised values that
    /// the reply's result owns (valid and unchanged until it is released).
    unsafe fn slice<T>(&self, data: *const T, len: usize) -> &[T] {
        if len == 0 {
            &[]
        } else {
            // SAFETY: the caller's promise; the borrow of `self` bounds the
            // slice's life by the result's.
            unsafe { slice::from_raw_parts(data, len) }
        }
    }
}

impl Drop for Reply {
    fn drop(&mut self) {
        // SAFETY: `self.0` was filled by `wl_expand` and is freed once.
        unsafe { wl_result_free(&mut self.0) }
    }
}

/// Input tokens of a typical definition (most of the corpus's have fewer).
const TYPICAL_TOKENS: usize = 256;

/// The flattened input and the compiler's objects that its entries name.
struct Input {
    tokens: Vec<WlInToken>,
    text: String,
    spans: Vec<Span>,
    /// Every input token tree, numbered like `tokens`.
    trees: Vec<TokenTree>,
}

impl Input {
    fn flatten(stream: TokenStream) -> Input {
        // Room for a typical definition, so that the tables seldom grow.
        let mut input = Input {
            tokens: Vec::with_capacity(TYPICAL_TOKENS),
            text: String::with_capacity(TYPICAL_TOKENS * 4),
            spans: Vec::with_capacity(TYPICAL_TOKENS),
            trees: Vec::with_capacity(TYPICAL_TOKENS),
        };
        // The groups entered: each one's entry and the rest of its parent.
        let mut open: Vec<(usize, IntoIter)> = Vec::with_capacity(16);
        let mut rest = stream.into_iter();
        loop {
            let tree = match rest.next() {
                Some(tree) => tree,
                None => match open.pop() {
                    Some((group, parent)) => {
                        input.tokens[group].end = input.tokens.len() as u32;
                        rest = parent;
                        continue;
                    }
                    None => break,
                },
            };
            let index = input.tokens.len() as u32;
            let span = input.spans.len() as u32;
            input.spans.push(tree.span());
            let text_off = input.text.len() as u32;
            let mut entry = WlInToken {
                kind: WL_GROUP,
                delim: 0,
                spacing: WL_ALONE,
                reserved: 0,
                text_off,
                text_len: 0,
                end: index + 1,
                span,
                close_span: span,
            };
            // `write!` into a `String` cannot fail. A leaf is written through
            // the tree's `Display`, which is the leaf's.
            match &tree {
                TokenTree::Group(group) => {
                    entry.delim = shim::delimiter_code(group.delimiter());
                    entry.close_span = span + 1;
                    input.spans.push(group.span_close());
                    let contents = group.stream().into_iter();
                    open.push((index as usize, rest));
                    rest = contents;
                }
                TokenTree::Ident(_) => {
                    entry.kind = WL_IDENT;
                    let _ = write!(input.text, "{}", tree);
                }
                TokenTree::Punct(punct) => {
                    entry.kind = WL_PUNCT;
                    if punct.spacing() == Spacing::Joint {
                        entry.spacing = WL_JOINT;
                    }
                    input.text.push(punct.as_char());
                }
                TokenTree::Literal(_) => {
                    entry.kind = WL_LITERAL;
                    let _ = write!(input.text, "{}", tree);
                }
            }
            entry.text_len = input.text.len() as u32 - text_off;
            input.tokens.push(entry);
            input.trees.push(tree);
        }
        let limit = WL_CALL_SITE as usize;
        assert!(
            input.tokens.len() < limit && input.spans.len() < limit && input.text.len() < limit,
            "input too large for the expansion"
        );
        input
    }

    fn rebuild(&self, tokens: &[WlOutToken], text: &[u8]) -> TokenStream {
        let call_site = Span::call_site();
        // Checked once here rather than token by token.
        let text = str::from_utf8(text).expect("internal error: token text is not UTF-8");
        // The trees made so far: the finished top-level ones, then the
        // contents of each open group in turn.
        let mut trees: Vec<TokenTree> = Vec::with_capacity(tokens.len());
        // The groups being filled: where their contents start in `trees`,
        // the entry they end before, delimiter and span.
        let mut open: Vec<(usize, usize, Delimiter, Span)> = Vec::with_capacity(16);
        let mut i = 0;
        while i <= tokens.len() {
            while let Some(&(start, end, delimiter, span)) = open.last() {
                if i < end {
                    break;
                }
                open.pop();
                // An empty group (the `()` of a call) needs no hand-over.
                let contents = if trees.len() == start {
                    TokenStream::new()
                } else {
                    trees.drain(start..).collect()
                };
                let mut group = Group::new(delimiter, contents);
                group.set_span(span);
                trees.push(TokenTree::Group(group));
            }
            if i == tokens.len() {
                break;
            }
            let token = &tokens[i];
            i += 1;
            let span = if token.span == WL_CALL_SITE {
                call_site
            } else {
                self.spans[token.span as usize]
            };
            let tree = match token.op {
                WL_OUT_COPY => self.trees[token.text_off as usize].clone(),
                WL_OUT_IDENT => {
                    let name = token_text(token, text);
                    let raw = name.len() > 2 && name.as_bytes()[..2] == *b"r#";
                    TokenTree::Ident(if raw {
                        Ident::new_raw(&name[2..], span)
                    } else {
                        Ident::new(name, span)
                    })
                }
                WL_OUT_PUNCT => {
                    let ch = char::from_u32(token.text_off)
                        .expect("internal error: punctuation is not a char");
                    let spacing = if token.spacing == WL_JOINT {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(ch, spacing);
                    punct.set_span(span);
                    TokenTree::Punct(punct)
                }
                WL_OUT_STRING => {
                    let mut literal = Literal::string(token_text(token, text));
                    literal.set_span(span);
                    TokenTree::Literal(literal)
                }
                WL_OUT_LITERAL => {
                    let mut literal: Literal = token_text(token, text)
                        .parse()
                        .expect("internal error: invalid literal from the core");
                    literal.set_span(span);
                    TokenTree::Literal(literal)
                }
                WL_OUT_GROUP => {
                    let delimiter = match shim::delimiter(token.delim) {
                        Some(delimiter) => delimiter,
                        None => panic!("internal error: unknown delimiter {}", token.delim),
                    };
                    open.push((trees.len(), token.end as usize, delimiter, span));
                    continue;
                }
                op => panic!("internal error: unknown output operation {}", op),
            };
            trees.push(tree);
        }
        // Collected from a `Drain`, as the groups are.
        trees.drain(0..).collect()
    }
}

fn token_text<'a>(token: &WlOutToken, text: &'a str) -> &'a str {
    let start = token.text_off as usize;
    &text[start..start + token.text_len as usize]
}
