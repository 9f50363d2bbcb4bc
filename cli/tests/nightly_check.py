#!/usr/bin/env python3
"""Checks wipelet-expand's whole-file form against the compiler itself.

For each fixture in cli/tests/testdata/, a scratch crate depending on the derive
crate and the stand-in runtime is expanded by nightly Rust
(`-Zunpretty=expanded`). Every expansion the CLI prints must appear in the
compiler's output as the same token sequence, the compiler must have
generated as many implementations as the CLI printed, and every error the
CLI reports must be one the compiler reports at the same line and column
with the same message (for a derive's panic: its help text "message: ...").

usage: nightly_check.py CLI RUST_TOKENS
Exits 77 (skipped) when nightly Rust is not installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys

SKIP = 77


def tokens(rust_tokens, text):
    """The tokens of `text`, without what the compiler's printer leaves out
    or adds by itself: optional commas (after a block such as a match arm's
    body, and trailing ones before a closing bracket or a where clause's
    `{`), and `r#` on identifiers that are not keywords."""
    run = subprocess.run([rust_tokens, "-"], input=text.encode(),
                         capture_output=True, check=True)
    out = []
    for tok in run.stdout.decode().split("\n")[:-1]:
        if tok == "," and out and out[-1] == "}":
            continue
        if tok in ("{", "}", ")", "]", ">") and out and out[-1] == ",":
            out.pop()
        if tok.startswith("r#"):
            tok = tok[2:]
        out.append(tok)
    return out


def find(haystack, needle, start):
    """Index of the first occurrence of list `needle` in `haystack`."""
    n = len(needle)
    first = needle[0]
    i = start
    while True:
        try:
            i = haystack.index(first, i)
        except ValueError:
            return -1
        if haystack[i:i + n] == needle:
            return i
        i += 1


def count(haystack, needle):
    n, found, i = len(needle), 0, 0
    while True:
        i = find(haystack, needle, i)
        if i < 0:
            return found
        found, i = found + 1, i + n


def main():
    cli, rust_tokens = (os.path.abspath(p) for p in sys.argv[1:3])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    os.chdir(root)
    if shutil.which("cargo") is None or subprocess.run(
            ["cargo", "+nightly", "--version"],
            capture_output=True).returncode != 0:
        print("SKIPPED: nightly Rust (cargo +nightly) is not installed")
        return SKIP

    target = os.path.join(root, "target", "cli")
    crate = os.path.join(target, "nightly-check")
    os.makedirs(os.path.join(crate, "src"), exist_ok=True)
    with open(os.path.join(crate, "Cargo.toml"), "w") as f:
        f.write('[package]\nname = "nightly-check"\nversion = "0.0.0"\n'
                'edition = "2021"\npublish = false\n\n[dependencies]\n'
                f'wipelet-derive = {{ path = {json.dumps(root)} }}\n'
                f'wipelet = {{ path = {json.dumps(os.path.join(root, "wipelet"))} }}\n'
                '\n[workspace]\n')
    env = dict(os.environ, CARGO_TARGET_DIR=target)

    failures = 0
    fixtures = sorted(f for f in os.listdir("cli/tests/testdata") if f.endswith(".rs"))
    for name in fixtures:
        path = os.path.join("cli/tests/testdata", name)
        problems = []
        shutil.copy(path, os.path.join(crate, "src", "lib.rs"))
        expanded_path = os.path.join(crate, "expanded.rs")
        if os.path.exists(expanded_path):
            os.remove(expanded_path)
        run = subprocess.run(
            ["cargo", "+nightly", "rustc", "--quiet", "--profile=check",
             "--message-format=json", "--", "-Zunpretty=expanded",
             "-o", expanded_path],
            cwd=crate, env=env, capture_output=True, text=True)
        if not os.path.exists(expanded_path):
            print(f"FAIL {name}: the compiler wrote no expansion\n{run.stderr}")
            failures += 1
            continue
        with open(expanded_path) as f:
            theirs = tokens(rust_tokens, f.read())
        diagnostics = set()
        panics = 0
        for line in run.stdout.splitlines():
            try:
                msg = json.loads(line)
            except ValueError:
                continue
            if msg.get("reason") != "compiler-message":
                continue
            d = msg["message"]
            for span in d["spans"]:
                if not span["is_primary"]:
                    continue
                at = (span["line_start"], span["column_start"])
                diagnostics.add(at + (d["message"],))
                if d["message"] == "proc-macro derive panicked":
                    panics += 1
                    for c in d["children"]:
                        if c["message"].startswith("message: "):
                            diagnostics.add(at + (c["message"][9:],))

        ours = subprocess.run([cli, "--plain", path], capture_output=True,
                              text=True)
        chunks = re.split(r"^// #\[derive\((\w+)\)\](.*)\n", ours.stdout,
                          flags=re.M)
        pos = 0
        kinds = {"Wipelet": 0, "WipeletOnDrop": 0}
        # Derives inside macros, which the compiler may or may not expand;
        # cfg and cfg_attr are evaluated, so every other one must be there.
        maybe = {"Wipelet": 0, "WipeletOnDrop": 0}
        for derive, comment, text in zip(chunks[1::3], chunks[2::3],
                                         chunks[3::3]):
            mine = tokens(rust_tokens, text)
            at = find(theirs, mine, pos)
            kinds[derive] += 1
            if at < 0:
                problems.append(f"expansion #{kinds[derive]} of {derive} not "
                                f"in the compiler's output:\n{text}")
            else:
                pos = at + len(mine)
        for m in re.finditer(r": not expanded: derive\((\w+)\)", ours.stderr):
            if m.group(1) in maybe:
                maybe[m.group(1)] += 1
        for derive in kinds:
            generated = count(theirs, [":", ":", "wipelet", ":", ":", derive,
                                       "for"])
            if not kinds[derive] <= generated <= kinds[derive] + maybe[derive]:
                problems.append(f"the compiler generated {generated} "
                                f"`::wipelet::{derive}` implementations, the "
                                f"CLI printed {kinds[derive]} (and "
                                f"{maybe[derive]} it may leave out)")

        aborts = 0
        for line in ours.stderr.splitlines():
            m = re.match(r"^(.*?):(\d+):(\d+): (.*)$", line)
            # What the scan did not expand, and notes on imports, are the
            # CLI's own; the compiler says nothing of them.
            if m and re.match(r"(not expanded|note): ", m.group(4)):
                continue
            if not m or m.group(1) != path:
                problems.append(f"unexpected message: {line}")
                continue
            key = (int(m.group(2)), int(m.group(3)), m.group(4))
            if key not in diagnostics:
                problems.append(f"the compiler does not report: {line}")
            elif (key[0], key[1], "proc-macro derive panicked") in diagnostics:
                aborts += 1
        if aborts != panics:
            problems.append(f"the compiler shows {panics} derive panics, the "
                            f"CLI reports {aborts} aborts")
        if problems:
            failures += 1
            print(f"FAIL {name}")
            for p in problems:
                print("  " + p.replace("\n", "\n  "))
        else:
            print(f"ok   {name}")
    print(f"nightly check: {len(fixtures) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
