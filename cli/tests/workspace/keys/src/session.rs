#[cfg(unix)] pub mod nonce;

#[derive(Wipelet)]
#[wipelet(bound = "K: Wipelet")]
pub struct Session<K> {
    key: K,
    nonce: [u8; 12],
    #[wipelet(skip)]
    id: u64,
}

mod inner {
    // Found in session/inner/, as the compiler looks for it.
    #[path = "deeper.rs"]
    mod deeper;
}

// The crate root's macro, in textual scope here.
secret_type!(SessionSecret);

// An exported macro of a module file read after this one.
crate::exported_key!(EarlyUse);
