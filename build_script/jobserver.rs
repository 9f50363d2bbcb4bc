//! Cargo's jobserver, named in `CARGO_MAKEFLAGS` by `--jobserver-auth=`
//! (older: `--jobserver-fds=`): a pipe's two descriptors `R,W`, inherited,
//! or a named pipe `fifo:PATH`. Each byte in it is a token, one for a job
//! beyond the first of each process; a token taken is written back when its
//! job ends. Elsewhere than on Unix there is none, and `NUM_JOBS` bounds the
//! compilers.

#[cfg(unix)]
mod unix {
    use std::env;
    use std::fs::{File, OpenOptions};
    use std::io::{self, Read, Write};
    use std::mem::ManuallyDrop;
    use std::os::raw::{c_int, c_short};
    use std::os::unix::fs::FileTypeExt;
    use std::os::unix::io::{AsRawFd, FromRawFd};
    use std::thread;
    use std::time::Duration;

    use crate::tools::{cat, cut, next_word, number};

    #[repr(C)]
    struct PollFd {
        fd: c_int,
        events: c_short,
        revents: c_short,
    }
    const POLLIN: c_short = 0x1;
    const POLLNVAL: c_short = 0x20;
    /// `nfds_t`: `unsigned long` on the systems named, `unsigned int` on
    /// the others.
    macro_rules! nfds_wide_on {
        ($($os:tt),*) => {
            #[cfg(any($(target_os = $os),*))]
            type Nfds = std::os::raw::c_ulong;
            #[cfg(not(any($(target_os = $os),*)))]
            type Nfds = std::os::raw::c_uint;
        };
    }
    nfds_wide_on!(
        "linux",
        "android",
        "emscripten",
        "fuchsia",
        "solaris",
        "illumos"
    );

    // The `unsafe extern` spelling that the 2024 edition asks for needs
    // Rust 1.82; the crate builds on older releases.
    #[allow(unknown_lints, missing_unsafe_on_extern)]
    extern "C" {
        fn poll(fds: *mut PollFd, nfds: Nfds, timeout: c_int) -> c_int;
    }

    /// Waits up to `timeout_ms` for `fd` to be readable; its events, or 0.
    fn poll_in(fd: c_int, timeout_ms: c_int) -> io::Result<c_short> {
        let mut entry = PollFd {
            fd,
            events: POLLIN,
            revents: 0,
        };
        // SAFETY: one valid entry, which poll only writes `revents` of.
        match unsafe { poll(&mut entry, 1, timeout_ms) } {
            n if n < 0 => Err(io::Error::last_os_error()),
            0 => Ok(0),
            _ => Ok(entry.revents),
        }
    }

    /// Another process's descriptors are never closed here.
    pub struct Client {
        read: ManuallyDrop<File>,
        write: ManuallyDrop<File>,
        shown: String,
        broken: bool,
    }

    impl Client {
        pub fn from_env() -> Option<Client> {
            let flags = env::var("CARGO_MAKEFLAGS").ok()?;
            let mut auth = None;
            let mut rest = flags.as_str();
            while let Some((word, more)) = next_word(rest) {
                if let Some(value) = word.strip_prefix("--jobserver-auth=") {
                    auth = Some(value);
                } else if let Some(value) = word.strip_prefix("--jobserver-fds=") {
                    auth = Some(value);
                }
                rest = more;
            }
            let auth = auth?;
            let (read, write) = match auth.strip_prefix("fifo:") {
                Some(path) => {
                    let file = OpenOptions::new().read(true).write(true).open(path).ok()?;
                    let copy = file.try_clone().ok()?;
                    (file, copy)
                }
                None => {
                    let (read, write) = match cut(auth, b',') {
                        (read, Some(write)) => (number(read)?, number(write)?),
                        _ => return None,
                    };
                    if read > c_int::MAX as usize || write > c_int::MAX as usize {
                        return None;
                    }
                    let (read, write) = (read as c_int, write as c_int);
                    // A descriptor not passed on to this process is not open.
                    for &fd in &[read, write] {
                        match poll_in(fd, 0) {
                            Ok(events) if fd >= 0 && events & POLLNVAL == 0 => {}
                            _ => return None,
                        }
                    }
                    // SAFETY: both are open, and never closed (`ManuallyDrop`).
                    unsafe { (File::from_raw_fd(read), File::from_raw_fd(write)) }
                }
            };
            let client = Client {
                read: ManuallyDrop::new(read),
                write: ManuallyDrop::new(write),
                shown: if auth.starts_with("fifo:") {
                    auth.to_string()
                } else {
                    cat(&["pipe ", auth])
                },
                broken: false,
            };
            // An open descriptor that is no pipe is something else's.
            for file in &[&client.read, &client.write] {
                match file.metadata() {
                    Ok(meta) if meta.file_type().is_fifo() => {}
                    _ => return None,
                }
            }
            Some(client)
        }

        pub fn shown(&self) -> &str {
            &self.shown
        }

        /// A token, if one comes within `timeout_ms`. Another process may
        /// take the byte between the poll and the read, which then waits
        /// for the next token, as every client of the pipe does.
        pub fn acquire(&mut self, timeout_ms: u64) -> Option<u8> {
            if !self.broken {
                match poll_in(self.read.as_raw_fd(), timeout_ms as c_int) {
                    Ok(0) => return None,
                    Ok(events) if events & POLLIN != 0 => {
                        let mut byte = [0u8];
                        match (&*self.read).read(&mut byte) {
                            Ok(1) => return Some(byte[0]),
                            Err(e)
                                if e.kind() == io::ErrorKind::WouldBlock
                                    || e.kind() == io::ErrorKind::Interrupted =>
                            {
                                return None
                            }
                            _ => self.broken = true,
                        }
                    }
                    Err(e) if e.kind() == io::ErrorKind::Interrupted => return None,
                    _ => self.broken = true,
                }
            }
            // The compilers already running finish the build.
            thread::sleep(Duration::from_millis(timeout_ms));
            None
        }

        pub fn release(&self, token: u8) {
            loop {
                match (&*self.write).write(&[token]) {
                    Err(e) if e.kind() == io::ErrorKind::Interrupted => {}
                    _ => return,
                }
            }
        }
    }
}

#[cfg(not(unix))]
mod other {
    pub struct Client;

    impl Client {
        pub fn from_env() -> Option<Client> {
            None
        }
        pub fn shown(&self) -> &str {
            ""
        }
        pub fn acquire(&mut self, _timeout_ms: u64) -> Option<u8> {
            None
        }
        pub fn release(&self, _token: u8) {}
    }
}

#[cfg(not(unix))]
pub use other::Client;
#[cfg(unix)]
pub use unix::Client;
