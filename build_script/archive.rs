//! The objects archived into a static library in `OUT_DIR`, and the link
//! instructions for it and the C++ runtime.

use std::fs;
use std::path::{Path, PathBuf};

use crate::toolchain::Toolchain;
use crate::tools::{cargo, cat, command, fail_tool, lookup, shown_path, var};

/// Archives `objects` as library `name` in `out_dir` and has cargo link it.
pub fn archive(tc: &Toolchain, name: &str, objects: &[PathBuf], out_dir: &Path) {
    let lib = out_dir.join(if tc.msvc {
        cat(&[name, ".lib"])
    } else {
        cat(&["lib", name, ".a"])
    });
    let _ = fs::remove_file(&lib);
    let mut archive = command(&tc.ar);
    if tc.msvc {
        archive.arg("/NOLOGO");
        archive.arg(cat(&["/OUT:", &shown_path(&lib)]));
    } else {
        archive.arg("crs");
        archive.arg(&lib);
    }
    archive.args(objects);
    match archive.output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => {
            // `lib` writes its messages to standard output.
            eprint!("{}", String::from_utf8_lossy(&out.stdout));
            eprint!("{}", String::from_utf8_lossy(&out.stderr));
            fail_tool("archiving the C++ code with", &tc.ar, &tc.ar_var, " failed");
        }
        Err(e) => fail_tool(
            "cannot run the archiver",
            &tc.ar,
            &tc.ar_var,
            &cat(&[": ", &e.to_string()]),
        ),
    }
    cargo(
        "rustc-link-search",
        &cat(&["native=", &shown_path(out_dir)]),
    );
    cargo("rustc-link-lib", &cat(&["static=", name]));
}

/// Links the C++ runtime: `CXXSTDLIB` when set (empty: none); none for
/// MSVC, whose objects name theirs; libc++ where it is the platform's or
/// the flags ask for it; libstdc++ otherwise, on Windows static when the
/// target feature `crt-static` is on (a program or macro DLL that needs
/// no `libstdc++-6.dll` beside it, as the rest of that build).
pub fn link_runtime(tc: &Toolchain) {
    let windows = var("CARGO_CFG_TARGET_OS") == "windows";
    let runtime = match lookup("CXXSTDLIB") {
        Some((_, lib)) => lib,
        None if tc.msvc => String::new(),
        None if windows && tc.crt_static => "static=stdc++".to_string(),
        None if tc.asks("-stdlib=libc++") => "c++".to_string(),
        None if tc.asks("-stdlib=libstdc++") => "stdc++".to_string(),
        None if matches!(
            var("CARGO_CFG_TARGET_OS").as_str(),
            "macos" | "ios" | "freebsd" | "openbsd"
        ) =>
        {
            "c++".to_string()
        }
        None => "stdc++".to_string(),
    };
    if !runtime.is_empty() {
        cargo("rustc-link-lib", &runtime);
    }
}
