//! The unit plan: the core's sources cut into a few translation units,
//! each an `#include` of several sources, balanced by an estimate of each
//! source's compile cost. Since any sources may share a unit, a name at
//! file scope in an anonymous namespace (or `static`) must differ from
//! source to source: `checks/check_unit_names.sh` fails on a clash, on any
//! machine.

use std::fs;
use std::path::{Path, PathBuf};

use crate::tools::{cat, fail_at, log, shown_path};

// Compile cost of a source, estimated from its count of `(` (calls,
// declarations, conditions), fitted to g++ 12 at `-Og` on the core's
// sources each compiled alone: `SOURCE_COST` plus one a `(`; a unit costs
// `UNIT_COST` of its own (the compiler's start, the few standard headers
// the core includes). The plan it gives still balances at `-O0`; see
// "Translation units" in PERFORMANCE.md.
const SOURCE_COST: u64 = 61;
const UNIT_COST: u64 = 152;

/// Writes each unit's text to `core_N.cpp` in `dir`; returns their paths.
/// A file is rewritten only when changed: a compiler cache's direct mode
/// distrusts a source modified just before its compile.
pub fn write_units(units: &[String], dir: &Path) -> Vec<PathBuf> {
    if let Err(e) = fs::create_dir_all(dir) {
        fail_at("cannot create", dir, &e);
    }
    let mut paths = Vec::new();
    for (u, text) in units.iter().enumerate() {
        let path = dir.join(cat(&["core_", &u.to_string(), ".cpp"]));
        let same = match fs::read_to_string(&path) {
            Ok(old) => old == *text,
            Err(_) => false,
        };
        if !same {
            if let Err(e) = fs::write(&path, text) {
                fail_at("cannot write", &path, &e);
            }
        }
        paths.push(path);
    }
    paths
}

/// Cuts the sources into at most `jobs` translation units, which compile
/// side by side, and returns the text of each: an `#include` of each of its
/// sources, named from `src_dir` (on the include path) with `/`: the
/// unit's text then holds no name of the user's folders, which a compiler
/// for Windows would read in the ANSI code page, not as the UTF-8 the unit
/// is written in. A unit includes several sources, so it pays once for the
/// compiler's start, the headers and the inline code they share. Each unit,
/// its estimated cost and its sources go to the script's log.
///
/// Costliest source first, a source joins the least loaded unit that it fits
/// into well short of the longest, else whichever ends sooner: the least
/// loaded unit, or a new one while there are fewer than `jobs`. With two
/// jobs this makes two units of about half the work each; with many jobs the
/// longest unit is the costliest source alone, and the other sources share
/// units shorter than it rather than each paying for the headers (see
/// "Translation units" in PERFORMANCE.md).
pub fn plan(mut todo: Vec<PathBuf>, jobs: usize, src_dir: &Path) -> Vec<String> {
    let mut costs = Vec::new();
    for src in &todo {
        costs.push(cost_of(src));
    }
    let mut units: Vec<String> = Vec::new();
    let mut load: Vec<u64> = Vec::new();
    let mut names: Vec<String> = Vec::new();
    while !todo.is_empty() {
        let mut next = 0;
        for k in 1..todo.len() {
            if costs[k] > costs[next] || (costs[k] == costs[next] && todo[k] < todo[next]) {
                next = k;
            }
        }
        let cost = costs.swap_remove(next);
        let src = todo.swap_remove(next);
        // Joining is allowed up to four fifths of the longest unit, for the
        // estimate's error.
        let mut longest = 0;
        for &l in &load {
            longest = longest.max(l);
        }
        let room = longest * 4 / 5;
        let mut fits = None;
        let mut least = None;
        for u in 0..units.len() {
            if match least {
                Some(l) => load[u] < load[l],
                None => true,
            } {
                least = Some(u);
            }
            if load[u] + cost <= room
                && match fits {
                    Some(f) => load[u] < load[f],
                    None => true,
                }
            {
                fits = Some(u);
            }
        }
        let u = match (fits, least) {
            (Some(u), _) => u,
            (None, Some(l)) if units.len() == jobs || load[l] <= UNIT_COST => l,
            _ => {
                units.push(String::new());
                load.push(UNIT_COST);
                names.push(String::new());
                units.len() - 1
            }
        };
        load[u] += cost;
        units[u] += "#include \"";
        match src.strip_prefix(src_dir) {
            Ok(inside) => {
                let mut first = true;
                for part in inside.iter() {
                    if !first {
                        units[u].push('/');
                    }
                    first = false;
                    units[u] += &part.to_string_lossy();
                }
            }
            Err(_) => units[u] += &shown_path(&src),
        }
        units[u] += "\"\n";
        names[u] += " ";
        names[u] += &file_name(&src);
    }
    for u in 0..units.len() {
        log(&cat(&[
            "unit core_",
            &u.to_string(),
            ".cpp: estimated cost ",
            &(load[u] as usize).to_string(),
            ":",
            &names[u],
        ]));
    }
    units
}

/// A source's estimated compile cost.
fn cost_of(src: &Path) -> u64 {
    let mut cost = SOURCE_COST;
    if let Ok(text) = fs::read(src) {
        for &b in &text {
            if b == b'(' {
                cost += 1;
            }
        }
    }
    cost
}

/// The last part of a path, or "".
fn file_name(path: &Path) -> String {
    match path.file_name() {
        Some(name) => name.to_str().unwrap_or("").to_string(),
        None => String::new(),
    }
}
