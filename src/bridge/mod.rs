//! The Rust side of the token buffer.
//!
//! The compiler's token trees are flattened in pre-order into one entry
//! array and one text buffer; their spans and the token trees themselves stay
//! here, in tables that the core names by index. The core's answer, in the
//! same pre-order shape, is rebuilt into a `TokenStream`: copies reuse the
//! compiler's own token trees, new tokens get the span they are given. Both
//! walks keep an explicit stack, so deep nesting cannot exhaust the thread's.

mod shim;

use std::{mem, ptr, slice, str};

use proc_macro::token_stream::IntoIter;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use self::shim::*;

pub use self::shim::{WL_DERIVE_WIPELET, WL_DERIVE_WIPELET_ON_DROP};

/// Runs derive `derive` of the core over `input`. An abort of the expansion
/// becomes a panic with exactly the core's message.
pub fn expand(derive: u32, input: TokenStream) -> TokenStream {
    let input = Input::flatten(input);
    let mut reply = Reply(WlResult {
        status: WL_STATUS_ABORT,
        tokens: ptr::null(),
        token_count: 0,
        text: ptr::null(),
        text_len: 0,
        owner: ptr::null_mut(),
    });
    let (tokens, text) = (&input.tokens, &input.text);
    // SAFETY: the entries and the text outlive the call; the core fills
    // `reply`, whose buffers stay valid until `wl_result_free`, and hands
    // out `token_count` entries and `text_len` bytes.
    let (tokens, text) = unsafe {
        wl_expand(
            derive,
            tokens.as_ptr(),
            tokens.len(),
            text.as_ptr().cast(),
            text.len(),
            &mut reply.0,
        );
        (
            raw_slice(reply.0.tokens, reply.0.token_count),
            raw_slice(reply.0.text.cast::<u8>(), reply.0.text_len),
        )
    };
    match reply.0.status {
        WL_STATUS_TOKENS => input.rebuild(tokens, text),
        WL_STATUS_ABORT => {
            let message = String::from_utf8_lossy(text).into_owned();
            drop(reply);
            panic!("{}", message)
        }
        status => panic!("internal error: unknown expansion status {}", status),
    }
}

/// The core's answer; released however the rebuild ends.
struct Reply(WlResult);

impl Drop for Reply {
    fn drop(&mut self) {
        // SAFETY: `self.0` was filled by `wl_expand` and is freed once.
        unsafe { wl_result_free(&mut self.0) }
    }
}

unsafe fn raw_slice<'a, T>(data: *const T, len: usize) -> &'a [T] {
    if len == 0 {
        &[]
    } else {
        slice::from_raw_parts(data, len)
    }
}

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
        let mut input = Input {
            tokens: Vec::new(),
            text: String::new(),
            spans: Vec::new(),
            trees: Vec::new(),
        };
        // The groups entered: each one's entry and the rest of its parent.
        let mut open: Vec<(usize, IntoIter)> = Vec::new();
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
            let index = input.tokens.len();
            let span = input.span(tree.span());
            let mut entry = WlInToken {
                kind: WL_GROUP,
                delim: 0,
                spacing: WL_ALONE,
                reserved: 0,
                text_off: input.text.len() as u32,
                text_len: 0,
                end: index as u32 + 1,
                span,
                close_span: span,
            };
            let text = match &tree {
                TokenTree::Group(group) => {
                    entry.delim = DELIMITERS
                        .iter()
                        .position(|d| *d == group.delimiter())
                        .unwrap() as u8;
                    entry.close_span = input.span(group.span_close());
                    open.push((index, mem::replace(&mut rest, group.stream().into_iter())));
                    String::new()
                }
                TokenTree::Ident(ident) => {
                    entry.kind = WL_IDENT;
                    ident.to_string()
                }
                TokenTree::Punct(punct) => {
                    entry.kind = WL_PUNCT;
                    entry.spacing = if punct.spacing() == Spacing::Joint {
                        WL_JOINT
                    } else {
                        WL_ALONE
                    };
                    punct.as_char().to_string()
                }
                TokenTree::Literal(literal) => {
                    entry.kind = WL_LITERAL;
                    literal.to_string()
                }
            };
            entry.text_len = text.len() as u32;
            input.text.push_str(&text);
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

    fn span(&mut self, span: Span) -> u32 {
        self.spans.push(span);
        (self.spans.len() - 1) as u32
    }

    fn rebuild(&self, tokens: &[WlOutToken], text: &[u8]) -> TokenStream {
        let (open, top) = (Vec::new(), Vec::new());
        let mut out = Output { open, top };
        for (i, token) in tokens.iter().enumerate() {
            out.close_groups_before(i);
            let span = self.span_at(token.span);
            let token_text = || {
                let bytes = &text[token.text_off as usize..][..token.text_len as usize];
                str::from_utf8(bytes).expect("internal error: token text is not UTF-8")
            };
            let tree = match token.op {
                WL_OUT_COPY => self.trees[token.text_off as usize].clone(),
                WL_OUT_IDENT => TokenTree::Ident(match token_text().strip_prefix("r#") {
                    Some(raw) => Ident::new_raw(raw, span),
                    None => Ident::new(token_text(), span),
                }),
                WL_OUT_PUNCT => {
                    let ch = char::from_u32(token.text_off)
                        .expect("internal error: punctuation is not a char");
                    let joint = token.spacing == WL_JOINT;
                    let mut punct = Punct::new(
                        ch,
                        if joint {
                            Spacing::Joint
                        } else {
                            Spacing::Alone
                        },
                    );
                    punct.set_span(span);
                    TokenTree::Punct(punct)
                }
                WL_OUT_LITERAL | WL_OUT_STRING => {
                    let mut literal = if token.op == WL_OUT_STRING {
                        Literal::string(token_text())
                    } else {
                        token_text()
                            .parse()
                            .expect("internal error: invalid literal from the core")
                    };
                    literal.set_span(span);
                    TokenTree::Literal(literal)
                }
                WL_OUT_GROUP => {
                    out.open.push((
                        DELIMITERS[token.delim as usize],
                        span,
                        token.end as usize,
                        Vec::new(),
                    ));
                    continue;
                }
                op => panic!("internal error: unknown output operation {}", op),
            };
            out.push(tree);
        }
        out.close_groups_before(usize::MAX);
        out.top.into_iter().collect()
    }

    fn span_at(&self, index: u32) -> Span {
        if index == WL_CALL_SITE {
            Span::call_site()
        } else {
            self.spans[index as usize]
        }
    }
}

/// The output being rebuilt.
struct Output {
    /// The groups being filled: delimiter, span, end and contents so far.
    open: Vec<(Delimiter, Span, usize, Vec<TokenTree>)>,
    top: Vec<TokenTree>,
}

impl Output {
    fn push(&mut self, tree: TokenTree) {
        self.open
            .last_mut()
            .map_or(&mut self.top, |group| &mut group.3)
            .push(tree);
    }

    /// Finishes the groups that end before entry `i`.
    fn close_groups_before(&mut self, i: usize) {
        while self.open.last().map_or(false, |group| i >= group.2) {
            let (delim, span, _, trees) = self.open.pop().unwrap();
            let mut group = Group::new(delim, trees.into_iter().collect());
            group.set_span(span);
            self.push(TokenTree::Group(group));
        }
    }
}
