#!/usr/bin/env python3
"""Runs a derive over every struct and enum of the corpus through rustc.

Each edition's definitions go into library crates of that edition (a few
hundred definitions each: the compiler's suggestions for each unresolved
name walk the whole crate), each definition in a module of its own with the
derive on it. The definitions name types of
their own crates, which do not exist here, so rustc is stopped after macro
expansion (`-Zunpretty=expanded`, allowed on a stable compiler by
`RUSTC_BOOTSTRAP=1`): what counts is that no derive panicked, that no error
came from the derive's own parse, and that every definition got its
implementation. Prints a summary per edition and exits non-zero when the
derive failed anywhere.

Usage: checks/corpus_rustc.py [--derive Wipelet|WipeletOnDrop] [--rustc RUSTC]
                             [--target-dir DIR]
Needs `cargo build` to have built the derive and the stand-in runtime
(target/debug/deps).
"""
import argparse
import concurrent.futures
import glob
import json
import lzma
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = subprocess.run(["sh", os.path.join(ROOT, "checks", "corpus_path.sh")],
                        check=True, capture_output=True, text=True).stdout.strip()
# What the definitions' own names cause: they are not defined here.
# (and their own helper attributes, such as `#[project = Name]`), and a few
# test fixtures of the crates they come from that are not valid Rust
# (`&i32` in a field: E0106).
UNRESOLVED = re.compile(r"cannot find|unresolved|E040[45]|E041[12]|E042[25]|"
                        r"E0433|E0106|attribute value must be a literal")
# Their own derives do not exist here, and their features are not set: the
# derive attributes go, and so do `cfg` attributes among the item's own
# (those of fields and variants stay, or fields would be doubled).
ATTR = re.compile(r"""\s*#\s*\[\s*(\w+)\s*(?:\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)"""
                  r"""|=\s*"(?:[^"\\]|\\.)*")?\s*\]""")


def without_own_derives_and_cfgs(src):
    kept, at = [], 0
    while True:
        m = ATTR.match(src, at)
        if not m:
            break
        if m.group(1) not in ("derive", "cfg"):
            kept.append(m.group(0))
        at = m.end()
    return "".join(kept) + " " + src[at:]


def newest(pattern):
    found = glob.glob(pattern)
    if not found:
        sys.exit("nothing matches %s: run `cargo build --tests` first" % pattern)
    return max(found, key=os.path.getmtime)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--derive", default="Wipelet")
    ap.add_argument("--rustc", default="rustc")
    ap.add_argument("--target-dir", default=os.path.join(ROOT, "target"))
    args = ap.parse_args()
    deps = os.path.join(args.target_dir, "debug", "deps")
    derive = newest(os.path.join(deps, "libwipelet_derive-*.so"))
    runtime = newest(os.path.join(deps, "libwipelet-*.rlib"))

    by_edition = {}
    with lzma.open(CORPUS, "rt", encoding="utf-8") as f:
        for line in f:
            d = json.loads(line)
            if d["kind"] != "union":
                src = without_own_derives_and_cfgs(d["src"])
                by_edition.setdefault(d["edition"], []).append(src)

    work = tempfile.mkdtemp(prefix="wipelet-corpus-")
    # The pretty printer may break a long header after the trait.
    trait = re.compile(r"::wipelet::%s\s+for\b" % args.derive)

    def run_chunk(edition, first, defs):
        parts = ["#![allow(warnings)]\nextern crate wipelet;\n"
                 "extern crate wipelet_derive;\n"]
        for i, src in enumerate(defs):
            parts.append(
                "mod m%d { use wipelet::Wipelet; use wipelet_derive::%s;\n"
                "#[derive(%s)] %s\n}\n" % (first + i, args.derive, args.derive, src))
        path = os.path.join(work, "corpus_%s_%d.rs" % (edition, first))
        with open(path, "w", encoding="utf-8") as out:
            out.write("".join(parts))
        env = dict(os.environ, RUSTC_BOOTSTRAP="1")
        proc = subprocess.run(
            [args.rustc, "--edition", edition, "--crate-type", "lib",
             "-Zunpretty=expanded", "--error-format", "short",
             "--cap-lints", "allow", "-L", "dependency=" + deps,
             "--extern", "wipelet_derive=" + derive,
             "--extern", "wipelet=" + runtime, path],
            capture_output=True, text=True, env=env)
        os.remove(path)
        # The modules that did not get their implementation.
        missing = []
        pieces = re.split(r"\bmod m(\d+) \{", proc.stdout)
        got = {int(pieces[k]) for k in range(1, len(pieces), 2)
               if trait.search(pieces[k + 1])}
        for i, src in enumerate(defs):
            if first + i not in got:
                missing.append(src)
        return proc, missing

    failed = False
    chunk = 250
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for edition in sorted(by_edition):
            defs = by_edition[edition]
            runs = list(pool.map(
                lambda first: run_chunk(edition, first, defs[first:first + chunk]),
                range(0, len(defs), chunk)))
            impls = panics = 0
            errors, crashes, messages = [], [], []
            missing = []
            for proc, lost in runs:
                missing.extend(lost)
                if proc.returncode not in (0, 1):
                    crashes.append(proc.returncode)
                impls += len(trait.findall(proc.stdout))
                panics += proc.stderr.count("proc-macro derive panicked")
                # Short errors read `FILE:L:C: error: MESSAGE`; during
                # expansion the only others expected are the definitions'
                # own attributes, unknown here.
                for l in proc.stderr.splitlines():
                    if "panicked" in l or "help: message" in l:
                        messages.append(l)
                    elif (re.search(r": error(\[E\d+\])?: ", l)
                          and not UNRESOLVED.search(l)):
                        errors.append(l)
            print("edition %s: %d definitions, %d implementations, %d derive "
                  "panics, %d other errors, %d compiler crashes"
                  % (edition, len(defs), impls, panics, len(errors), len(crashes)))
            for l in (messages + errors)[:30]:
                print("   ", l)
            for src in missing[:10]:
                print("    no implementation for:", src[:300])
            if panics or errors or crashes or impls != len(defs):
                failed = True
    os.rmdir(work)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
