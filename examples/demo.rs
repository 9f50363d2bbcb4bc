//! Both derives at work. `#[derive(WipeletOnDrop)]`: a value holding
//! secrets is dropped, and the memory it occupied is read back to show that
//! it was wiped. `#[derive(Wipelet)]`: a generic value is wiped in place by
//! an explicit `.wipelet()` call, its `T: Wipelet` bound inferred from the
//! field that holds a `T`.
//!
//! The value lives in a `ManuallyDrop`, so that after `drop_in_place` its
//! bytes are still there to read. The password's heap block is freed by the
//! drop; an allocator that copies that one block just before freeing it
//! shows what was left in it.
//!
//! Run with `cargo run --example demo`.

#![deny(unsafe_op_in_unsafe_fn)]

use std::alloc::{GlobalAlloc, Layout, System};
use std::mem::ManuallyDrop;
use std::process::ExitCode;
use std::ptr;
use std::sync::atomic::{AtomicU8, AtomicUsize, Ordering};

use wipelet::Wipelet;
use wipelet_derive::{Wipelet, WipeletOnDrop};

/// A second factor: wiped by its own derived `Drop` when the vault that
/// holds it is dropped.
#[derive(WipeletOnDrop)]
enum Factor {
    Totp {
        seed: [u8; 10],
        digits: u8,
    },
    #[allow(dead_code)]
    Recovery([u8; 8]),
    #[allow(dead_code)]
    #[wipelet(skip)]
    Absent,
}

#[derive(WipeletOnDrop)]
struct Vault {
    /// Not a secret: kept as it is.
    #[wipelet(skip)]
    id: u32,
    password: String,
    key: [u8; 32],
    pin: u16,
    factor: Factor,
}

/// A session of any kind of token: the derive infers `T: Wipelet` from the
/// field `token`, so any wipeable token type will do.
#[derive(Wipelet)]
struct Session<T> {
    /// Not a secret: kept as it is.
    #[wipelet(skip)]
    user: &'static str,
    token: T,
    nonce: [u8; 12],
}

/// Wipes a `Session` in place with `.wipelet()` and shows it before and
/// after; true when every secret is gone and the user is kept.
fn wipe_a_session() -> bool {
    let mut session = Session {
        user: "alice",
        token: [0x5Au8; 16],
        nonce: *b"unique nonce",
    };
    let show = |session: &Session<[u8; 16]>| {
        println!("  {:<9} {}", "user", session.user);
        println!("  {:<9} {}", "token", hex(&session.token));
        println!("  {:<9} {}", "nonce", hex(&session.nonce));
    };
    println!("A session, before `.wipelet()`:");
    show(&session);
    session.wipelet();
    println!("The same session afterwards:");
    show(&session);
    session.user == "alice"
        && session.token.iter().all(|&b| b == 0)
        && session.nonce.iter().all(|&b| b == 0)
}

fn main() -> ExitCode {
    let mut vault = ManuallyDrop::new(Vault {
        id: 42,
        password: String::from("correct horse battery staple"),
        key: [0xA5; 32],
        pin: 4711,
        factor: Factor::Totp {
            seed: *b"JBSWY3DPEH",
            digits: 6,
        },
    });

    println!("A vault, before it is dropped:");
    let show = |name: &str, shown: String| println!("  {:<9} {:<6} {}", name, "", shown);
    show("id", vault.id.to_string());
    show("pin", vault.pin.to_string());
    show("key", hex(&vault.key));
    show("factor", factor(&vault.factor));
    show(
        "password",
        format!("{} {:?}", hex(vault.password.as_bytes()), vault.password),
    );
    watch(vault.password.as_ptr());
    println!();
    println!("Dropping it: the derived Drop wipes every field but `id`, then the");
    println!("fields' own drops run (the factor's derived Drop, the password's free).");
    println!();
    // SAFETY: the vault is dropped exactly once and never used as a value
    // again; only its plain fields are read below, from bytes that stay in
    // place, and its `String` is not touched.
    unsafe { ptr::drop_in_place(&mut *vault) };
    let left = ptr::addr_of!(vault) as *const Vault;
    // SAFETY: as above; `Factor` holds plain bytes only.
    let (id, pin, key, factor_left) = unsafe {
        (
            (*left).id,
            (*left).pin,
            (*left).key,
            &*ptr::addr_of!((*left).factor),
        )
    };
    let freed = freed_block();

    let mut all_wiped = true;
    let mut row = |name: &str, wiped: bool, shown: String| {
        println!(
            "  {:<9} {:<6} {}",
            name,
            if wiped { "wiped" } else { "KEPT!" },
            shown
        );
        all_wiped &= wiped;
    };
    println!("The same memory afterwards:");
    println!("  {:<9} {:<6} {}", "id", "kept", id);
    row("pin", pin == 0, pin.to_string());
    row("key", key.iter().all(|&b| b == 0), hex(&key));
    let factor_wiped =
        matches!(factor_left, Factor::Totp { seed, digits: 0 } if seed.iter().all(|&b| b == 0));
    row("factor", factor_wiped, factor(factor_left));
    let password_wiped = !freed.is_empty() && freed.iter().all(|&b| b == 0);
    row(
        "password",
        password_wiped,
        format!("{} (its heap block, as it was freed)", hex(&freed)),
    );
    println!();
    let vault_ok = all_wiped && id == 42;
    if vault_ok {
        println!("Every secret was wiped before its memory was released; the id was kept.");
    } else {
        println!("Some secret survived the drop.");
    }
    println!();
    let session_ok = wipe_a_session();
    println!();
    if session_ok {
        println!("The session's token and nonce were wiped in place; the user was kept.");
    } else {
        println!("Some secret of the session survived `.wipelet()`.");
    }
    if vault_ok && session_ok {
        ExitCode::SUCCESS
    } else {
        ExitCode::FAILURE
    }
}

fn factor(factor: &Factor) -> String {
    match factor {
        Factor::Totp { seed, digits } => {
            format!("Totp {{ seed: {}, digits: {} }}", hex(seed), digits)
        }
        Factor::Recovery(code) => format!("Recovery({})", hex(code)),
        Factor::Absent => "Absent".to_string(),
    }
}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{:02x}", b)).collect()
}

/// The system allocator, which copies the watched block just before it
/// frees it.
struct Inspecting;

#[global_allocator]
static ALLOCATOR: Inspecting = Inspecting;

const CAPACITY: usize = 64;
// Only the operand of the array below: each element is a fresh atomic.
#[allow(clippy::declare_interior_mutable_const)]
const ZERO: AtomicU8 = AtomicU8::new(0);
static WATCHED: AtomicUsize = AtomicUsize::new(0);
static SEEN: [AtomicU8; CAPACITY] = [ZERO; CAPACITY];
static SEEN_LEN: AtomicUsize = AtomicUsize::new(0);

fn watch(block: *const u8) {
    WATCHED.store(block as usize, Ordering::SeqCst);
}

/// The first bytes of the watched block as it was freed.
fn freed_block() -> Vec<u8> {
    let len = SEEN_LEN.load(Ordering::SeqCst);
    SEEN[..len]
        .iter()
        .map(|b| b.load(Ordering::SeqCst))
        .collect()
}

unsafe impl GlobalAlloc for Inspecting {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        // SAFETY: the caller's promise about `layout` is passed on.
        unsafe { System.alloc(layout) }
    }

    unsafe fn dealloc(&self, block: *mut u8, layout: Layout) {
        if block as usize == WATCHED.load(Ordering::SeqCst) {
            let len = layout.size().min(CAPACITY);
            for (i, seen) in SEEN[..len].iter().enumerate() {
                // SAFETY: the block is still allocated and at least `len` long.
                let byte = unsafe { ptr::read_volatile(block.add(i)) };
                seen.store(byte, Ordering::SeqCst);
            }
            SEEN_LEN.store(len, Ordering::SeqCst);
            WATCHED.store(0, Ordering::SeqCst);
        }
        // SAFETY: the caller's promise about `block` and `layout` is passed on.
        unsafe { System.dealloc(block, layout) }
    }
}
