//! What the build scripts of the derive and of `cargo-wipelet` share: the
//! lookup of the compiler, archiver and flags as other crates that build C
//! or C++ do it, and the build's failure messages. The derive's script
//! includes it as a module, the CLI's by `#[path]`; it stays plain code for
//! the derive's compile (see `build.rs`).

use std::env;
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
    let mut underscored = String::new();
    for c in target.chars() {
        underscored.push(if c == '-' { '_' } else { c });
    }
    let names = [
        cat(&[name, "_", &target]),
        cat(&[name, "_", &underscored]),
        cat(&[kind, "_", name]),
        name.to_string(),
    ];
    for name in &names {
        cargo("rerun-if-env-changed", name);
        if let Ok(value) = env::var(name.as_str()) {
            return Some((name.to_string(), value));
        }
    }
    None
}

pub fn split(words: &str) -> Vec<String> {
    let mut list = Vec::new();
    for word in words.split_whitespace() {
        list.push(word.to_string());
    }
    list
}

/// A tool (possibly a wrapper and its tool: `ccache c++`) and the variable
/// it came from, or the default.
pub fn tool(var: &str, default: &str) -> (Vec<String>, String) {
    if let Some((name, value)) = lookup(var) {
        let words = split(&value);
        if !words.is_empty() {
            return (words, name);
        }
    }
    // A default is one word.
    (
        split(default),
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
