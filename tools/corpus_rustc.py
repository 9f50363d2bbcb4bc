#!/usr/bin/env python3
"""Runs a derive over every struct and enum of the corpus through rustc.

Each edition's definitions go into one library crate of that edition, each
in a module of its own with the derive on it. The definitions name types of
their own crates, which do not exist here, so rustc is stopped after macro
expansion (`-Zunpretty=expanded`, allowed on a stable compiler by
`RUSTC_BOOTSTRAP=1`): what counts is that no derive panicked, that no error
came from the derive's own parse, and that every definition got its
implementation. Prints a summary per edition and exits non-zero when the
derive failed anywhere.

Usage: tools/corpus_rustc.py [--derive Wipelet|WipeletOnDrop] [--rustc RUSTC]
Needs `cargo build` to have built the derive and the stand-in runtime
(target/debug/deps).
"""
import argparse
import glob
import json
import lzma
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "..", "shared", "corpus", "dev.jsonl.xz")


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
                by_edition.setdefault(d["edition"], []).append(d["src"])

    failed = False
    work = tempfile.mkdtemp(prefix="wipelet-corpus-")
    for edition in sorted(by_edition):
        defs = by_edition[edition]
        parts = ["#![allow(warnings)]\nextern crate wipelet;\nextern crate wipelet_derive;\n"]
        for i, src in enumerate(defs):
            parts.append(
                "mod m%d { use wipelet::Wipelet; use wipelet_derive::%s;\n"
                "#[derive(%s)] %s\n}\n" % (i, args.derive, args.derive, src))
        path = os.path.join(work, "corpus_%s.rs" % edition)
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
        stderr = proc.stderr
        crashed = proc.returncode not in (0, 1)
        panics = stderr.count("proc-macro derive panicked")
        # Short errors read `FILE:L:C: error: MESSAGE`; during expansion
        # the only other ones are the definitions' own attributes, unknown
        # here.
        errors = [l for l in stderr.splitlines()
                  if re.search(r": error(\[E\d+\])?: ", l)
                  and "cannot find attribute" not in l
                  and "proc-macro derive panicked" not in l]
        trait = "::wipelet::Wipelet for" if args.derive == "Wipelet" else \
            "::wipelet::WipeletOnDrop for"
        impls = proc.stdout.count(trait)
        print("edition %s: %d definitions, %d implementations, %d derive panics, "
              "%d other errors%s"
              % (edition, len(defs), impls, panics, len(errors),
                 ", COMPILER CRASHED (status %d)" % proc.returncode if crashed else ""))
        for l in errors[:10]:
            print("   ", l)
        if panics or errors or crashed or impls != len(defs):
            failed = True
            for l in stderr.splitlines():
                if "panicked" in l or "help: message" in l:
                    print("   ", l)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
