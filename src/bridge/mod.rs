//! The Rust side of the token buffer.
//!
//! The compiler's token trees are flattened in pre-order into one entry
//! array and one text buffer; their spans and the token trees themselves stay
//! here, in tables that the core names by index. The core's answer, in the
//! same pre-order shape, is rebuilt into a `TokenStream`: copies reuse the
//! compiler's own token trees, new tokens get the span they are given. Both
//! walks keep an explicit stack, so deep nesting cannot exhaust the thread's.

mod shim;

use std::os::raw::c_char;
use std::{ptr, slice, str};

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use self::shim::*;

pub use self::shim::WL_DERIVE_WIPELET_ON_DROP;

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
    // SAFETY: the entries and the text outlive the call; the core fills
    // `reply`, whose buffers stay valid until `wl_result_free`.
    unsafe {
        let text = input.text.as_ptr() as *const c_char;
        wl_expand(
            derive,
            input.tokens.as_ptr(),
            input.tokens.len(),
            text,
            input.text.len(),
            &mut reply.0,
        );
    }
    // SAFETY: the core hands out `token_count` entries and `text_len` bytes.
    let (tokens, text) = unsafe {
        (
            raw_slice(reply.0.tokens, reply.0.token_count),
            raw_slice(reply.0.text as *const u8, reply.0.text_len),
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
        let mut open: Vec<(usize, proc_macro::token_stream::IntoIter)> = Vec::new();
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
                text_off: 0,
                text_len: 0,
                end: index as u32 + 1,
                span,
                close_span: span,
            };
            match &tree {
                TokenTree::Group(group) => {
                    entry.delim = match group.delimiter() {
                        Delimiter::Parenthesis => WL_PARENTHESIS,
                        Delimiter::Brace => WL_BRACE,
                        Delimiter::Bracket => WL_BRACKET,
                        Delimiter::None => WL_NONE,
                    };
                    entry.close_span = input.span(group.span_close());
                    open.push((
                        index,
                        std::mem::replace(&mut rest, group.stream().into_iter()),
                    ));
                }
                TokenTree::Ident(ident) => input.leaf(&mut entry, WL_IDENT, &ident.to_string()),
                TokenTree::Punct(punct) => {
                    entry.spacing = if punct.spacing() == Spacing::Joint {
                        WL_JOINT
                    } else {
                        WL_ALONE
                    };
                    input.leaf(
                        &mut entry,
                        WL_PUNCT,
                        punct.as_char().encode_utf8(&mut [0; 4]),
                    );
                }
                TokenTree::Literal(literal) => {
                    input.leaf(&mut entry, WL_LITERAL, &literal.to_string())
                }
            }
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

    fn leaf(&mut self, entry: &mut WlInToken, kind: u8, text: &str) {
        entry.kind = kind;
        entry.text_off = self.text.len() as u32;
        entry.text_len = text.len() as u32;
        self.text.push_str(text);
    }

    fn rebuild(&self, tokens: &[WlOutToken], text: &[u8]) -> TokenStream {
        // The groups being filled: delimiter, span, end and contents so far.
        let mut open: Vec<(Delimiter, Span, usize, Vec<TokenTree>)> = Vec::new();
        let mut top: Vec<TokenTree> = Vec::new();
        let mut i = 0;
        loop {
            while open.last().map_or(false, |group| i >= group.2) {
                let (delim, span, _, trees) = open.pop().unwrap();
                let mut group = Group::new(delim, trees.into_iter().collect());
                group.set_span(span);
                open.last_mut()
                    .map_or(&mut top, |parent| &mut parent.3)
                    .push(TokenTree::Group(group));
            }
            let token = match tokens.get(i) {
                Some(token) => *token,
                None => break,
            };
            let span = self.span_at(token.span);
            let tree = match token.op {
                WL_OUT_COPY => self
                    .trees
                    .get(token.text_off as usize)
                    .cloned()
                    .unwrap_or_else(|| malformed("copy of an unknown token")),
                WL_OUT_IDENT => {
                    let name = text_at(text, &token);
                    TokenTree::Ident(if let Some(raw) = name.strip_prefix("r#") {
                        Ident::new_raw(raw, span)
                    } else {
                        Ident::new(name, span)
                    })
                }
                WL_OUT_PUNCT => {
                    let ch = char::from_u32(token.text_off)
                        .unwrap_or_else(|| malformed("punctuation is not a char"));
                    let mut punct = Punct::new(
                        ch,
                        if token.spacing == WL_JOINT {
                            Spacing::Joint
                        } else {
                            Spacing::Alone
                        },
                    );
                    punct.set_span(span);
                    TokenTree::Punct(punct)
                }
                WL_OUT_LITERAL | WL_OUT_STRING => {
                    let source = text_at(text, &token);
                    let mut literal = if token.op == WL_OUT_STRING {
                        Literal::string(source)
                    } else {
                        source
                            .parse::<Literal>()
                            .unwrap_or_else(|_| malformed("invalid literal"))
                    };
                    literal.set_span(span);
                    TokenTree::Literal(literal)
                }
                WL_OUT_GROUP => {
                    let end = token.end as usize;
                    if end <= i
                        || open
                            .last()
                            .map_or(end > tokens.len(), |parent| end > parent.2)
                    {
                        malformed("group end out of range");
                    }
                    let delim = match token.delim {
                        WL_PARENTHESIS => Delimiter::Parenthesis,
                        WL_BRACE => Delimiter::Brace,
                        WL_BRACKET => Delimiter::Bracket,
                        WL_NONE => Delimiter::None,
                        _ => malformed("unknown delimiter"),
                    };
                    open.push((delim, span, end, Vec::new()));
                    i += 1;
                    continue;
                }
                _ => malformed("unknown operation"),
            };
            open.last_mut()
                .map_or(&mut top, |parent| &mut parent.3)
                .push(tree);
            i += 1;
        }
        top.into_iter().collect()
    }

    fn span_at(&self, index: u32) -> Span {
        if index == WL_CALL_SITE {
            Span::call_site()
        } else {
            *self
                .spans
                .get(index as usize)
                .unwrap_or_else(|| malformed("unknown span"))
        }
    }
}

fn text_at<'a>(text: &'a [u8], token: &WlOutToken) -> &'a str {
    let (start, len) = (token.text_off as usize, token.text_len as usize);
    let bytes = text
        .get(start..start.saturating_add(len))
        .unwrap_or_else(|| malformed("text out of range"));
    str::from_utf8(bytes).unwrap_or_else(|_| malformed("text is not UTF-8"))
}

fn malformed(what: &str) -> ! {
    panic!(
        "internal error: malformed expansion from the core: {}",
        what
    )
}
