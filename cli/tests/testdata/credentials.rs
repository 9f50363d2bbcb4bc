//! Account secrets kept in memory while a session is open.

use std::fmt;

use wipelet::Wipelet;
use wipelet_derive::{Wipelet, WipeletOnDrop};

/// A user's login material.
#[derive(Clone, WipeletOnDrop)]
pub struct Credentials {
    #[wipelet(skip)]
    pub user_id: u64, // not a secret
    password: String,
    key: [u8; 32],
}

impl fmt::Debug for Credentials {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Credentials").field("user_id", &self.user_id).finish()
    }
}

const KEY_LEN: usize = 32;
static EMPTY: [u8; KEY_LEN] = [0; KEY_LEN];

macro_rules! secret_newtype {
    ($name:ident, $n:expr) => {
        pub struct $name([u8; $n]);
    };
}

secret_newtype!(Salt, 16);

/// A second factor.
#[derive(wipelet_derive::WipeletOnDrop)]
pub enum Factor {
    Totp { seed: [u8; 10] },
    Backup(Vec<String>, u32),
    /// Kept for accounts created before second factors were stored here.
    #[wipelet(skip)]
    Legacy { hint: String },
    #[wipelet(skip)]
    Absent,
}

pub trait Store {
    fn put(&mut self, c: Credentials) -> Option<Credentials>;
}

pub fn blank() -> &'static [u8] {
    &EMPTY
}

pub mod session {
    use super::*;

    #[derive(Wipelet)]
    #[wipelet(drop)]
    pub struct Token<'a, T, const N: usize> {
        /// The raw bytes.
        pub bytes: [u8; N],
        pub inner: T,
        #[wipelet(skip)]
        pub issuer: &'a str,
    }

    impl<'a, T, const N: usize> Token<'a, T, N> {
        pub fn issuer(&self) -> &'a str {
            self.issuer
        }
    }

    pub mod cache {
        use super::super::*;

        #[derive(Debug, Default)]
        #[derive(Wipelet, WipeletOnDrop)]
        pub struct Entry<K, V>(#[wipelet(skip)] K, V)
        where
            K: Ord;
    }
}

#[derive(Wipelet)]
#[wipelet(bound = "S: Wipelet + Clone")]
pub struct Shared<S> {
    data: Vec<S>,
}
