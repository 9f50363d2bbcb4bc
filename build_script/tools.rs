//! Cargo's side of a build script: its variables (the tool lookups as
//! other crates that build C or C++ do them), its instructions, the
//! script's log, and the build's failure messages.

use std::env;
use std::io;
use std::path::Path;
use std::process::{self, Command};

/// One instruction to cargo: `cargo:KEY=VALUE`.
pub fn cargo(key: &str, value: &str) {
    println!("cargo:{}={}", key, value);
}

/// An environment variable, or "" when it is not set (or not Unicode).
pub fn var(name: &str) -> String {
    env::var(name).unwrap_or_default()
}

/// The first of `V_<target>`, `V_<target_with_underscores>`, `HOST_V` (or
/// `TARGET_V`) and `V` that is set: its name and value. Cargo reruns the
/// script when any variable looked at changes.
pub fn lookup(name: &str) -> Option<(String, String)> {
    let target = var("TARGET");
    let kind = if var("HOST") == target {
        "HOST"
    } else {
        "TARGET"
    };
    let mut underscored = target.clone().into_bytes();
    for b in &mut underscored {
        if *b == b'-' {
            *b = b'_';
        }
    }
    let underscored = String::from_utf8(underscored).unwrap_or_default();
    for k in 0..4 {
        let candidate = match k {
            0 => cat(&[name, "_", &target]),
            1 => cat(&[name, "_", &underscored]),
            2 => cat(&[kind, "_", name]),
            _ => name.to_string(),
        };
        cargo("rerun-if-env-changed", &candidate);
        if let Ok(value) = env::var(candidate.as_str()) {
            return Some((candidate, value));
        }
    }
    None
}

/// Appends the words of `text` (split at white space) to `list`.
pub fn split_into(list: &mut Vec<String>, text: &str) {
    let mut rest = text;
    while let Some((word, more)) = next_word(rest) {
        add(list, word);
        rest = more;
    }
}

/// The first word of `text` (split at ASCII white space) and what follows
/// it; none when only white space is left. (A byte loop, as `cut` is.)
pub fn next_word(text: &str) -> Option<(&str, &str)> {
    let bytes = text.as_bytes();
    let mut start = 0;
    while start < bytes.len() && bytes[start].is_ascii_whitespace() {
        start += 1;
    }
    if start == bytes.len() {
        return None;
    }
    let mut end = start;
    while end < bytes.len() && !bytes[end].is_ascii_whitespace() {
        end += 1;
    }
    Some((&text[start..end], &text[end..]))
}

/// Appends a copy of `word` to `list`.
pub fn add(list: &mut Vec<String>, word: &str) {
    list.push(word.to_string());
}

/// `text` up to the first `sep`, and what follows it, if there is a `sep`.
/// (A byte loop: `split` and `lines` bring their searchers' code.)
pub fn cut(text: &str, sep: u8) -> (&str, Option<&str>) {
    let bytes = text.as_bytes();
    for i in 0..bytes.len() {
        if bytes[i] == sep {
            return (&text[..i], Some(&text[i + 1..]));
        }
    }
    (text, None)
}

/// A decimal number of one to nine digits.
pub fn number(text: &str) -> Option<usize> {
    if text.is_empty() || text.len() > 9 {
        return None;
    }
    let mut n = 0;
    for &b in text.as_bytes() {
        if !b.is_ascii_digit() {
            return None;
        }
        n = n * 10 + (b - b'0') as usize;
    }
    Some(n)
}

/// A tool (possibly a wrapper and its tool: `ccache c++`) and the variable
/// it came from, or the default.
pub fn tool(var: &str, default: &str) -> (Vec<String>, String) {
    if let Some((name, value)) = lookup(var) {
        let mut words = Vec::new();
        split_into(&mut words, &value);
        if !words.is_empty() {
            return (words, name);
        }
    }
    // A default is one word.
    let mut words = Vec::new();
    add(&mut words, default);
    (
        words,
        cat(&["the default; set ", var, " to choose another"]),
    )
}

pub fn command(tool: &[String]) -> Command {
    let mut cmd = Command::new(&tool[0]);
    cmd.args(&tool[1..]);
    cmd
}

/// The parts, one after the other.
pub fn cat(parts: &[&str]) -> String {
    let mut text = String::new();
    for part in parts {
        text.push_str(part);
    }
    text
}

/// A path as messages and `#include` lines show it.
pub fn shown_path(path: &Path) -> String {
    path.display().to_string()
}

/// A command's words as one line.
pub fn shown(words: &[String]) -> String {
    let mut line = String::new();
    for word in words {
        if !line.is_empty() {
            line.push(' ');
        }
        line.push_str(word);
    }
    line
}

/// A line of the script's log (its standard output, which cargo keeps and
/// does not read as an instruction), after the package's name.
pub fn log(line: &str) {
    println!("{}: {}", env!("CARGO_PKG_NAME"), line);
}

/// Stops the build for a file that could not be used: "WHAT PATH: ERROR".
pub fn fail_at(what: &str, path: &Path, e: &io::Error) -> ! {
    fail(&cat(&[what, " ", &shown_path(path), ": ", &e.to_string()]))
}

/// Stops the build with one line.
pub fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    process::exit(1);
}

/// Stops the build for a tool: "BEFORE `TOOL` (from VAR)AFTER".
pub fn fail_tool(before: &str, tool: &[String], var: &str, after: &str) -> ! {
    fail(&cat(&[
        before,
        " `",
        &shown(tool),
        "` (from ",
        var,
        ")",
        after,
    ]))
}
