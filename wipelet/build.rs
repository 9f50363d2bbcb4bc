//! The derive's tests that run the compiler themselves use the one cargo
//! builds with (the oldest supported release, say), not the first on PATH.

fn main() {
    if let Ok(rustc) = std::env::var("RUSTC") {
        println!("cargo:rustc-env=WIPELET_TEST_RUSTC={}", rustc);
    }
}
