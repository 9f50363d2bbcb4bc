#!/usr/bin/env python3
"""The macro expander against the compiler: cli/tests/macro_rules/oracle.rs
(a table of macros, one module per case) is expanded by nightly Rust
(`-Zunpretty=expanded`) and by `wipelet-expand --macros`; the two must hold
the same tokens, case by case.

usage: macro_oracle.py CLI RUST_TOKENS
Exits 77 (skipped, which ctest shows in its summary) when nightly Rust is
not installed.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nightly_check import SKIP, tokens  # noqa: E402
from scratch_crate import ROOT, TARGET, nightly_installed, write_crate  # noqa: E402

# What the compiler adds to every crate it prints (releases differ in
# order and in the `macro_use`).
ADDED = [["#", "!", "[", "feature", "(", "prelude_import", ")", "]"],
         ["#", "[", "prelude_import", "]", "use", "std", ":", ":", "prelude",
          ":", ":", "rust_2021", ":", ":", "*", ";"],
         ["#", "[", "macro_use", "]", "extern", "crate", "std", ";"],
         ["extern", "crate", "std", ";"]]


def without(toks, part):
    """`toks` without the first occurrence of the list `part`."""
    for i in range(len(toks) - len(part) + 1):
        if toks[i:i + len(part)] == part:
            return toks[:i] + toks[i + len(part):]
    return toks


def cases(toks):
    """The top-level modules of a token list: name -> tokens, in order."""
    out, i, depth, name = {}, 0, 0, "(crate root)"
    out[name] = []
    while i < len(toks):
        t = toks[i]
        if depth == 0 and t == "mod" and i + 2 < len(toks) and toks[i + 2] == "{":
            name = toks[i + 1]
            out[name] = []
        if t in ("{", "(", "["):
            depth += 1
        elif t in ("}", ")", "]"):
            depth -= 1
        out[name].append(t)
        if depth == 0 and t == "}" and name != "(crate root)":
            name = "(crate root)"
        i += 1
    return out


def main():
    cli, rust_tokens = (os.path.abspath(p) for p in sys.argv[1:3])
    fixture = os.path.join(ROOT, "cli", "tests", "macro_rules", "oracle.rs")
    if not nightly_installed():
        print("SKIPPED: nightly Rust (cargo +nightly) is not installed")
        return SKIP
    crate = write_crate("macro-oracle", False)
    shutil.copy(fixture, os.path.join(crate, "src", "lib.rs"))
    expanded = os.path.join(crate, "expanded.rs")
    if os.path.exists(expanded):
        os.remove(expanded)
    run = subprocess.run(
        ["cargo", "+nightly", "rustc", "--quiet", "--profile=check", "--",
         "-Zunpretty=expanded", "-o", expanded],
        cwd=crate, env=dict(os.environ, CARGO_TARGET_DIR=TARGET),
        capture_output=True, text=True)
    if run.returncode != 0 or not os.path.exists(expanded):
        print(f"FAIL: the compiler does not build the fixture\n{run.stderr}")
        return 1
    with open(expanded) as f:
        theirs = tokens(rust_tokens, f.read())
    for part in ADDED:
        theirs = without(theirs, part)
    ours_run = subprocess.run([cli, "--macros", fixture], capture_output=True,
                              text=True)
    if ours_run.returncode != 0:
        print(f"FAIL: wipelet-expand --macros exited {ours_run.returncode}\n"
              f"{ours_run.stderr}")
        return 1
    ours = tokens(rust_tokens, ours_run.stdout)
    # The compiler prints a `let` statement handed on as a fragment with its
    # own `;`, so `$s;` comes out as `let x = 1;;`: an empty statement more.
    theirs = [t for k, t in enumerate(theirs)
              if not (t == ";" and k > 0 and theirs[k - 1] == ";")]
    want, got = cases(theirs), cases(ours)
    failures = 0
    for name in want.keys() | got.keys():
        w, g = want.get(name, []), got.get(name, [])
        if w == g:
            continue
        failures += 1
        at = next((k for k, (a, b) in enumerate(zip(w, g)) if a != b),
                  min(len(w), len(g)))
        print(f"FAIL {name}: first difference at token {at}\n"
              f"  compiler: {' '.join(w[max(0, at - 8):at + 8])}\n"
              f"  ours:     {' '.join(g[max(0, at - 8):at + 8])}")
    print(f"macro oracle: {len(want) - failures} cases passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
