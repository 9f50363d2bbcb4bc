// What both programs share: the arguments handed to the C++ entry point as
// C strings, and its result as the exit status (`process::exit` flushes the
// C streams the CLI writes).

/// Calls `entry` with the program's arguments as `argc`/`argv`.
fn run(entry: unsafe extern "C" fn(c_int, *const *const c_char) -> c_int) {
    use std::ffi::CString;

    let mut args = Vec::new();
    for arg in std::env::args_os() {
        match CString::new(arg_bytes(arg)) {
            Ok(arg) => args.push(arg),
            Err(_) => {
                eprintln!("an argument holds a NUL byte");
                std::process::exit(1);
            }
        }
    }
    let mut argv: Vec<*const c_char> = args.iter().map(|a| a.as_ptr()).collect();
    argv.push(std::ptr::null());
    // SAFETY: `argv` holds `args.len()` valid C strings, then a null, and
    // outlives the call; the entry point catches every C++ exception.
    let status = unsafe { entry(args.len() as c_int, argv.as_ptr()) };
    std::process::exit(status);
}

/// An argument's bytes: on Unix as they are, on Windows as UTF-8 (the
/// C++ side opens files by UTF-8 name through the wide API).
#[cfg(unix)]
fn arg_bytes(arg: std::ffi::OsString) -> Vec<u8> {
    use std::os::unix::ffi::OsStringExt;
    arg.into_vec()
}

#[cfg(not(unix))]
fn arg_bytes(arg: std::ffi::OsString) -> Vec<u8> {
    match arg.into_string() {
        Ok(arg) => arg.into_bytes(),
        Err(arg) => {
            eprintln!("an argument is not valid Unicode: {:?}", arg);
            std::process::exit(1);
        }
    }
}
