// A cfg only the build script sets: the report must be told of it.
fn main() {
    println!("cargo:rustc-cfg=fast_path");
}
