#!/usr/bin/env python3
"""The macro expander's rules, one row each: a source file, and either the
items its macro uses make (`wipelet-expand --macros`, compared token by
token, macro definitions left out) or the message a use that makes nothing
gets (`FILE:LINE:COLUMN: not expanded: ...` on standard error).

usage: macro_test.py CLI RUST_TOKENS
"""
import json
import os
import subprocess
import sys
import tempfile

D = "#[derive(Wipelet)]"

# (name, source, made tokens or None, message or None[, options]); the
# message "":
# every derive of what the use made expands without an error.
ROWS = [
    # Which rule: the first that matches, literal tokens exactly.
    ("rules in order", """
macro_rules! m { (one) => { struct First; }; ($i:ident) => { struct $i; }; }
m!(one); m!(two);""", "struct First ; struct two ;", None),
    ("literal tokens", """
macro_rules! m { (key $i:ident) => { struct $i; }; (other $i:ident) => { enum $i {} }; }
m!(other E);""", "enum E { }", None),
    ("joined punctuation is one token", """
macro_rules! m { ($a:ident => $b:ident) => { struct $a; }; ($a:ident = > $b:ident) => { struct $b; }; }
m!(x = > y); m!(p => q);""", "struct y ; struct p ;", None),
    # `pat` takes `|` alternatives from the 2021 edition on.
    ("pat by edition", """
macro_rules! m { ($p:pat) => { struct Alternatives; }; ($p:pat | $q:pat) => { struct Two; }; }
m!(1 | 2);""", "struct Alternatives ;", None),
    ("pat by edition, 2018", """
macro_rules! m { ($p:pat) => { struct Alternatives; }; ($p:pat | $q:pat) => { struct Two; }; }
m!(1 | 2);""", "struct Two ;", None, ["--edition", "2018"]),
    ("the outer delimiters are any", """
macro_rules! m { [$i:ident] => { struct A; }; {$i:ident} => { struct B; }; }
m!{x} m![x]; m!(x);""", "struct A ; struct A ; struct A ;", None),
    # Fragments: where each may start, and how far it reads.
    ("ty reads a whole type", """
macro_rules! m { ($t:ty, $u:ty) => { type A = $t; type B = $u; }; }
m!(Vec<Vec<u8>>, fn(u8) -> [u8; 2]);""",
     "type A = Vec < Vec < u8 > > ; type B = fn ( u8 ) - > [ u8 ; 2 ] ;", None),
    ("expr stops before a separator", """
macro_rules! m { ($($e:expr),*) => { const A: [u8; 3] = [$($e),*]; }; }
m!(1 + 1, { 2 }, if true { 3 } else { 4 });""",
     "const A : [ u8 ; 3 ] = [ 1 + 1 , { 2 } , if true { 3 } else { 4 } ] ;", None),
    ("ident takes keywords but not _", """
macro_rules! m { ($i:ident) => { struct A; }; (_) => { struct Underscore; }; }
m!(r#fn); m!(_);""", "struct A ; struct Underscore ;", None),
    ("literal takes a negative number and a bool", """
macro_rules! m { ($($l:literal)*) => { const A: (i8, bool, &str) = ($($l,)*); }; }
m!(-1 true "s");""", "const A : ( i8 , bool , & str ) = ( - 1 , true , \"s\" , ) ;", None),
    ("lifetime", """
macro_rules! m { ($l:lifetime) => { struct A<$l>(&$l u8); }; }
m!('x);""", "struct A < ' x > ( & ' x u8 ) ;", None),
    ("vis does not begin at an attribute", """
macro_rules! m { ($(#[$m:meta])* $v:vis $i:ident) => { $(#[$m])* $v struct $i; }; }
m!(#[doc = "d"] pub A);""", "# [ doc = \"d\" ] pub struct A ;", None),
    ("vis may be empty", """
macro_rules! m { ($v:vis struct $i:ident) => { $v struct $i; }; }
m!(struct A); m!(pub(crate) struct B);""", "struct A ; pub ( crate ) struct B ;", None),
    ("block, stmt, item, meta, path, pat, tt", """
macro_rules! m { ($b:block $s:stmt; $i:item #[$m:meta] $p:path, $q:pat, $t:tt) => {
    fn f() $b fn g() { $s; } $i #[$m] type P = $p; fn h(x: u8) -> u8 { match x { $q => 1, _ => $t } } }; }
m!({ 1 } let x = 1; struct S; #[doc = "d"] a::b<u8>, 1 | 2, 0);""",
     "fn f ( ) { 1 } fn g ( ) { let x = 1 ; } struct S ; # [ doc = \"d\" ] type P = a : : b < u8 > ; "
     "fn h ( x : u8 ) - > u8 { match x { 1 | 2 = > 1 , _ = > 0 } }", None),
    ("tt takes a joined operator whole", """
macro_rules! m { ($a:tt $b:tt) => { const A: bool = 1 $a 2 $b 3; }; }
m!(<= ||);""", "const A : bool = 1 < = 2 | | 3 ;", None),
    # Fragments handed on to another macro: read again whole where the
    # grammar takes no invisible group, not wrapped twice, and taken as an
    # operand where an expression goes on.
    ("fragments handed on", """
macro_rules! inner { (#[$m:meta] $($i:item)*) => { $(#[$m] $i)* }; }
macro_rules! outer { ($m:meta; $($i:item)*) => { inner!(#[$m] $($i)*); }; }
outer!(doc = "d"; struct A; struct B;);""",
     "# [ doc = \"d\" ] struct A ; # [ doc = \"d\" ] struct B ;", None),
    ("a fragment handed on twice", """
macro_rules! a { ($($i:item)*) => { b!($($i)*); }; }
macro_rules! b { ($($i:item)*) => { c!($($i)*); }; }
macro_rules! c { ($($i:item)*) => { $($i)* }; }
a!(struct A;);""", "struct A ;", None),
    ("a fragment handed on as an operand", """
macro_rules! count { ($n:expr) => { const N: usize = $n; }; }
macro_rules! down { ($n:expr) => { count!($n - 1); }; }
down!(3);""", "const N : usize = 3 - 1 ;", None),
    ("a statement ending in a block", """
macro_rules! t { ($p:stmt, $q:stmt) => { fn f() { $p; $q; } }; }
t!({}, for v in x { y; });""", "fn f ( ) { { } ; for v in x { y ; } ; }", None),
    # Repetitions.
    ("repetitions and separators", """
macro_rules! m { ($($i:ident),+ $(;)?) => { $(struct $i;)+ }; }
m!(a, b, c;); m!(d);""", "struct a ; struct b ; struct c ; struct d ;", None),
    ("nested repetitions", """
macro_rules! m { ($($o:ident [$($i:ident)*])*) => { $(mod $o { $(struct $i;)* })* }; }
m!(x [a b] y [] z [c]);""",
     "mod x { struct a ; struct b ; } mod y { } mod z { struct c ; }", None),
    ("a separator of two characters", """
macro_rules! m { ($($i:ident)::*) => { $(struct $i;)* }; }
m!(a::b);""", "struct a ; struct b ;", None),
    ("a non-repeating variable inside a repetition", """
macro_rules! m { ($t:ty; $($i:ident)*) => { $(struct $i($t);)* }; }
m!(u8; a b);""", "struct a ( u8 ) ; struct b ( u8 ) ;", None),
    # A fragment reaches the derive in an invisible group: `&'a $t` holds
    # `dyn Tr + Send` whole (written out, `&'a dyn Tr + Send` does not parse).
    ("fragments handed on in invisible groups", f"""
macro_rules! m {{ ($t:ty) => {{ {D} struct A<'a>(&'a $t); }}; }}
m!(dyn Tr + Send);""", None, ""),
    # Uses that make nothing, each listed with the reason.
    ("no rule matches", f"""
macro_rules! m {{ ($i:ident) => {{ {D} struct $i; }}; }}
m!(1);""", None, "2:1: not expanded: derive(Wipelet) no rule of `m!` matches"),
    ("+ needs one", f"""
macro_rules! m {{ ($($i:ident)+) => {{ {D} struct A; }}; }}
m!();""", None, "2:1: not expanded: derive(Wipelet) no rule of `m!` matches"),
    ("? takes at most one", f"""
macro_rules! m {{ ($($i:ident)?) => {{ {D} struct A; }}; }}
m!(a b);""", None, "2:1: not expanded: derive(Wipelet) no rule of `m!` matches"),
    ("a separator between, not after", f"""
macro_rules! m {{ ($($i:ident),*) => {{ {D} struct A; }}; }}
m!(a, b,);""", None, "2:1: not expanded: derive(Wipelet) no rule of `m!` matches"),
    ("local ambiguity", f"""
macro_rules! m {{ ($($a:ident)* $b:ident) => {{ {D} struct $b; }}; }}
m!(x y);""", None, "2:1: not expanded: derive(Wipelet) local ambiguity when calling macro `m`"),
    ("a fragment that does not parse ends the use", f"""
macro_rules! m {{ ($t:ty) => {{ {D} struct A($t); }}; ($i:tt) => {{ {D} struct B; }}; }}
m!(&);""", None, "2:1: not expanded: derive(Wipelet) `$t:ty` of `m!`"),
    ("repeats that differ", f"""
macro_rules! m {{ ($($a:ident)*; $($b:ident)*) => {{ $({D} struct $a($b);)* }}; }}
m!(x y; z);""", None, "2:1: not expanded: derive(Wipelet) `m!`: meta-variable `a` repeats 2 times, but `b` repeats 1 times"),
    ("still repeating", f"""
macro_rules! m {{ ($($a:ident)*) => {{ {D} struct $a; }}; }}
m!(x);""", None, "2:1: not expanded: derive(Wipelet) `m!`: variable `a` is still repeating at this depth"),
    # The compiler's limit: 128 uses deep, the first one included.
    ("127 uses deep", f"""
macro_rules! m {{ () => {{ struct Done; }}; (x $($r:tt)*) => {{ m!($($r)*); }}; }}
m!({"x " * 127});""", "struct Done ;", None),
    ("the recursion limit", f"""
macro_rules! m {{ () => {{ {D} struct Done; }}; (x $($r:tt)*) => {{ m!($($r)*); }}; }}
m!({"x " * 128});""", None, "2:1: not expanded: derive(Wipelet) recursion limit reached while expanding `m!`"),
    ("a fragment without its kind", f"""
macro_rules! m {{ ($i) => {{ {D} struct A; }}; }}
m!(x);""", None, "2:1: not expanded: derive(Wipelet) `m!`: missing fragment specifier for `$i`"),
    ("a repetition that matches nothing", f"""
macro_rules! m {{ ($($v:vis)*) => {{ {D} struct A; }}; }}
m!();""", None, "2:1: not expanded: derive(Wipelet) `m!`: repetition matches empty token tree"),
    # Which macro a use names.
    ("defined after the use: not in scope", f"""
m!();
macro_rules! m {{ () => {{ {D} struct A; }}; }}""", None,
     "2:35: not expanded: derive(Wipelet) inside the `macro_rules!` definition `m`, which no use in the crate expands"),
    ("a module's macro ends with it", f"""
mod a {{ macro_rules! m {{ () => {{ {D} struct A; }}; }} }}
m!();""", None,
     "1:43: not expanded: derive(Wipelet) inside the `macro_rules!` definition `m`, which no use in the crate expands"),
    ("#[macro_use] carries it on, later definitions shadow", """
#[macro_use] mod a { macro_rules! m { () => { struct A; }; } }
m!();
macro_rules! m { () => { struct B; }; }
m!();""", "# [ macro_use ] mod a { } struct A ; struct B ;", None),
    ("exported macros by crate:: and at the root, $crate", """
mod a { #[macro_export] macro_rules! m { ($i:ident) => { type $i = $crate::a::T; }; } pub struct T; }
mod b { crate::m!(X); }
m!(Y);""", "mod a { pub struct T ; } mod b { type X = crate : : a : : T ; } type Y = crate : : a : : T ;",
     None),
    ("exported macros used above their definition", """
mod a { crate::later!(X); fn f() { crate::later!(InFn); } }
later!(Y);
mod b { later!(NotInScope); }
#[macro_export] macro_rules! later { ($n:ident) => { struct $n; }; }""",
     "mod a { struct X ; fn f ( ) { struct InFn ; } } struct Y ; mod b { later ! ( NotInScope ) ; }",
     None),
    # The configuration: what is under a false `cfg` is gone, written or
    # made, `cfg_attr` is expanded and a `cfg` that holds dropped.
    ("cfg applied", """
macro_rules! m { ($i:ident) => { #[cfg(any())] struct Gone; #[cfg_attr(all(), derive(Debug), cfg(all()))] struct $i { #[cfg(any())] a: u8, b: u8 } }; }
m!(A);
#[cfg(any())] m!(B);
#[cfg(any())] mod written { struct C; }
fn f() { #[cfg(any())] let x = 1; }""", "# [ derive ( Debug ) ] struct A { b : u8 } fn f ( ) { }", None),
    ("other crates' macros are left as they are", """
fn f() { println!("x"); }
other::m!(A);""", "fn f ( ) { println ! ( \"x\" ) ; } other : : m ! ( A ) ;", None),
]


# What a use makes is read as written items are: `cfg` and `cfg_attr` on
# made items and fields are evaluated under the configuration (the host's,
# no features), and a use under a false `cfg` makes nothing. (name, source, `Type: field field; ...` of the report)
REPORT_ROWS = [
    ("cfg and cfg_attr on made items", f"""
macro_rules! m {{ ($i:ident, $f:meta, $g:meta) => {{
    #[cfg(any())] {D} struct Gone;
    #[cfg_attr(all(), derive(Wipelet))] struct $i {{ a: u8 }}
    {D} struct Plain {{ #[cfg(any())] a: u8, #[cfg($f)] b: u8, c: u8, #[$g] d: u8 }}
}}; }}
m!(Kept, feature = "x", cfg(any()));
#[cfg(any())]
m!(Never, x, y);""", "Kept: a; Plain: c"),
    ("item fragments read in place, a fragment as a cfg value", f"""
macro_rules! each {{ ($($i:item)*) => {{ $(#[cfg(all())] $i)* }}; }}
macro_rules! none {{ ($($i:item)*) => {{ $(#[cfg(any())] $i)* }}; }}
macro_rules! atomic {{ ($v:expr) => {{
    #[cfg(target_has_atomic = $v)] {D} struct Atomic;
    #[cfg(not(target_has_atomic = $v))] {D} struct NotAtomic;
}}; }}
each!({D} struct A {{ a: u8 }} {D} struct B(u8););
none!({D} struct C;);
atomic!("8");""", "A: a; B: 0; Atomic: "),
    ("attributes handed in as meta fragments", f"""
macro_rules! key {{
    ($(#[$m:meta])* $name:ident {{ $($(#[$fm:meta])* $f:ident: $t:ty),* }}) => {{
        $(#[$m])* struct $name {{ $($(#[$fm])* $f: $t),* }}
    }};
}}
key!({D} Key {{ a: u8, #[cfg(any())] b: u8 }});
key!(#[cfg(any())] {D} Gone {{}});""", "Key: a"),
]


def tokens(rust_tokens, text):
    run = subprocess.run([rust_tokens, "-"], input=text.encode(),
                         capture_output=True, check=True)
    return run.stdout.decode().split("\n")[:-1]


def without_definitions(toks):
    """The tokens without `macro_rules! NAME { ... }` definitions (and the
    attributes before them, which belong to them in these rows)."""
    out, i = [], 0
    while i < len(toks):
        if toks[i] == "macro_rules" and toks[i + 1] == "!":
            while out and out[-1] == "]":  # `#[macro_export]`
                depth = 0
                while True:
                    t = out.pop()
                    depth += t == "]"
                    depth -= t == "["
                    if depth == 0:
                        break
                out.pop()  # '#'
            depth, i = 0, i + 3
            while True:
                depth += toks[i] in "({["
                depth -= toks[i] in ")}]"
                i += 1
                if depth == 0:
                    break
            if i < len(toks) and toks[i] == ";":
                i += 1
            continue
        out.append(toks[i])
        i += 1
    return out


def main():
    cli, rust_tokens = (os.path.abspath(p) for p in sys.argv[1:3])
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "row.rs")
        for name, src, made, message, *args in ROWS:
            args = args[0] if args else []
            with open(path, "w") as f:
                f.write(src[1:])  # the first line is the row's first
            problems = []
            if made is not None:
                run = subprocess.run([cli, "--macros", *args, path],
                                     capture_output=True, text=True)
                got = " ".join(without_definitions(tokens(rust_tokens, run.stdout)))
                if got != made:
                    problems.append(f"made:\n    {got}\n  want:\n    {made}")
            if message == "":  # made, and every derive expands
                run = subprocess.run([cli, "--plain", path],
                                     capture_output=True, text=True)
                if run.returncode != 0 or run.stderr:
                    problems.append(f"exit status {run.returncode}:\n{run.stderr}")
            elif message is not None:
                run = subprocess.run([cli, "--plain", path],
                                     capture_output=True, text=True)
                lines = [l[len(path) + 1:] for l in run.stderr.splitlines()
                         if l.startswith(path + ":") and "not expanded" in l]
                if not any(l.startswith(message) for l in lines):
                    problems.append(f"messages:\n    " + "\n    ".join(lines) +
                                    f"\n  want one starting:\n    {message}")
            if problems:
                failures += 1
                print(f"FAIL {name}: " + "\n  ".join(problems))
        for name, src, want in REPORT_ROWS:
            with open(path, "w") as f:
                f.write(src[1:])
            run = subprocess.run([cli, "--report", "--json", path],
                                 capture_output=True, text=True)
            report = json.loads(run.stdout)
            got = "; ".join(
                t["name"] + ": " + " ".join(f["name"] for f in t["fields"])
                for t in report["types"])
            if got != want:
                failures += 1
                print(f"FAIL {name}: the report has\n    {got}\n  want\n    {want}")
    total = len(ROWS) + len(REPORT_ROWS)
    print(f"macro rules: {total - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
