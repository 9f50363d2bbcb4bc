"""Scratch crates under target/cli for the CLI's tests that run cargo."""
import json
import os
import shutil
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TARGET = os.path.join(ROOT, "target", "cli")


def nightly_installed():
    return shutil.which("cargo") is not None and subprocess.run(
        ["cargo", "+nightly", "--version"], capture_output=True).returncode == 0


def write_crate(name, with_derive):
    """target/cli/NAME with a Cargo.toml of its own workspace, depending on
    the derive and the stand-in runtime by path when `with_derive`."""
    crate = os.path.join(TARGET, name)
    os.makedirs(os.path.join(crate, "src"), exist_ok=True)
    deps = ""
    if with_derive:
        deps = ("[dependencies]\n"
                f"wipelet-derive = {{ path = {json.dumps(ROOT)} }}\n"
                f"wipelet = {{ path = {json.dumps(os.path.join(ROOT, 'wipelet'))} }}\n\n")
    with open(os.path.join(crate, "Cargo.toml"), "w") as f:
        f.write(f'[package]\nname = "{name}"\nversion = "0.0.0"\n'
                f'edition = "2021"\npublish = false\n\n{deps}[workspace]\n')
    return crate
