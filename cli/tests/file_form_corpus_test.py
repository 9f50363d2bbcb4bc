#!/usr/bin/env python3
"""The whole-file form against the batch form over the corpus of real-world
definitions (where checks/corpus_path.sh says: WIPELET_CORPUS, else
shared/corpus/dev.jsonl.xz beside the project).

Every definition becomes an item `#[derive(Wipelet, WipeletOnDrop)]` of one
large module; the file form must then print, derive by derive, the same
tokens as the batch form gives for the definition alone (so the scan finds
every item and hands it over whole, and the plain layout keeps every token),
and report an error for each definition the batch form aborts on.

usage: file_form_corpus_test.py CLI RUST_TOKENS
Exits 77 (skipped) when the corpus is absent.
"""
import json
import lzma
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77
SEPARATOR = "\n#[cli_separator]\n"


def main():
    cli, rust_tokens = (os.path.abspath(p) for p in sys.argv[1:3])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    corpus = subprocess.run(["sh", os.path.join(root, "checks", "corpus_path.sh")],
                            check=True, capture_output=True, text=True).stdout.strip()
    if not os.path.exists(corpus):
        print("SKIPPED: the corpus of real-world definitions "
              f"({corpus}, WIPELET_CORPUS) is absent")
        return SKIP
    # The file form evaluates `cfg` and `cfg_attr` under the host's
    # configuration, which the batch form, given one definition, does not:
    # definitions that use them are the cfg tests' business.
    with lzma.open(corpus, "rt") as f:
        defined = [line for line in f if line.strip()]
    lines = [line for line in defined if "cfg" not in json.loads(line)["src"]]
    if len(lines) < len(defined):
        print(f"SKIPPED: corpus definitions: {len(defined) - len(lines)} of "
              f"{len(defined)} use cfg, which the file form evaluates under "
              "the host's configuration and the batch form does not")

    with tempfile.TemporaryDirectory() as tmp:
        jsonl = os.path.join(tmp, "defs.jsonl")
        module = os.path.join(tmp, "defs.rs")
        with open(jsonl, "w") as f:
            f.writelines(lines)
        with open(module, "w") as f:
            for line in lines:
                f.write("#[derive(Wipelet, WipeletOnDrop)]\n")
                f.write(json.loads(line)["src"] + "\n")
        batch = subprocess.run([cli, "--batch", jsonl], capture_output=True,
                               text=True)
        files = subprocess.run([cli, "--plain", module], capture_output=True,
                               text=True)

    # The batch form answers per definition in mode order; the file form
    # prints the Wipelet derive first, then WipeletOnDrop.
    answers = {}
    for line in batch.stdout.splitlines():
        m = json.loads(line)
        answers.setdefault(json.dumps(m["id"]), {})[m["mode"]] = m
    want, aborts = [], 0
    for per_mode in answers.values():
        for mode in ("wipelet", "on-drop"):
            if per_mode[mode]["kind"] == "ok":
                want.append(per_mode[mode]["out"])
            else:
                aborts += 1
    got = re.split(r"^// #\[derive\(\w+\)\].*\n", files.stdout, flags=re.M)[1:]

    def tokens(chunks):
        run = subprocess.run([rust_tokens, "-"],
                             input=SEPARATOR.join(chunks).encode(),
                             capture_output=True, check=True)
        return run.stdout.decode().split("#\n[\ncli_separator\n]\n")

    problems = []
    if len(got) != len(want):
        problems.append(f"{len(got)} expansions printed, {len(want)} expected")
    else:
        for i, (a, b) in enumerate(zip(tokens(want), tokens(got))):
            if a != b:
                problems.append(f"expansion {i + 1} differs:\n{got[i]}")
                break
    errors = len(files.stderr.splitlines())
    if errors != aborts:
        problems.append(f"{errors} errors reported, {aborts} expected")
    for p in problems:
        print("FAIL " + p)
    print(f"file form over the corpus: {len(lines)} definitions, "
          f"{len(got)} expansions, {errors} errors; "
          f"{'FAILED' if problems else 'the same as the batch form'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
