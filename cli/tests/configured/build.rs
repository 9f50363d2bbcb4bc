// Cfgs only the build script sets, and a source file it writes: the
// report must be told of them (`--cfg`, `--build-scripts`).
use std::{env, fs, path::Path};

fn main() {
    println!("cargo:rustc-cfg=fast_path");
    println!("cargo:rustc-cfg=wide_keys");
    let out = env::var("OUT_DIR").unwrap();
    fs::write(
        Path::new(&out).join("generated.rs"),
        "#[derive(Wipelet)]\nstruct Generated {\n    #[wipelet(skip)]\n    id: u8,\n    key: u8,\n}\n",
    )
    .unwrap();
}
