#!/usr/bin/env python3
"""The audit of macro-made types against what the compiled program wipes:
cli/tests/macro_rules/wiped.rs is built with the derive and the stand-in
runtime and run, and every field of every type the report lists must be
"wiped" exactly when the program's wipe reached it.

usage: macro_wipe_test.py CLI
"""
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scratch_crate import ROOT, TARGET, write_crate  # noqa: E402


def main():
    cli = os.path.abspath(sys.argv[1])
    fixture = os.path.join(ROOT, "cli", "tests", "macro_rules", "wiped.rs")
    crate = write_crate("macro-wipe", True)
    shutil.copy(fixture, os.path.join(crate, "src", "main.rs"))
    shutil.copy(os.path.join(ROOT, "tests", "common", "probe.rs"),
                os.path.join(crate, "src", "probe.rs"))
    run = subprocess.run(["cargo", "run", "--quiet", "--offline"], cwd=crate,
                         env=dict(os.environ, CARGO_TARGET_DIR=TARGET),
                         capture_output=True, text=True)
    if run.returncode != 0:
        print(f"FAIL: the fixture does not build or run\n{run.stderr}")
        return 1
    built, wiped = set(), set()
    for line in run.stdout.splitlines():
        kind, _, name = line.partition(" ")
        (built if kind == "type" else wiped).add(name)

    report = subprocess.run([cli, "--report", "--json", fixture],
                            capture_output=True, text=True)
    audit = json.loads(report.stdout)
    failures = []
    listed = set()
    for t in audit["types"]:
        listed.add(t["name"])
        if not t.get("made_by"):
            failures.append(f"{t['name']}: not marked as made by a macro")
        rows = [(t["name"], f) for f in t.get("fields", [])]
        for v in t.get("variants", []):
            for f in v["fields"]:
                rows.append((f"{t['name']}::{v['name']}", f))
        for owner, f in rows:
            name = f"{owner}.{f['name']}"
            reached = name in wiped
            if (f["status"] == "wiped") != reached:
                failures.append(f"{name}: the report says {f['status']}, "
                                f"the program {'wipes' if reached else 'does not wipe'} it")
    if listed != built:
        failures.append(f"types: the report lists {sorted(listed)}, "
                        f"the program wipes {sorted(built)}")
    for f in failures:
        print("FAIL " + f)
    print(f"macro-made types: {len(listed)} checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
