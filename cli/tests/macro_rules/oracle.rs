// Macros of every kind the by-example expander knows, each case in a module
// of its own: the compiler's expansion of this crate and wipelet-expand's
// `--macros` form must hold the same tokens.
#![allow(dead_code, unused_macros, non_camel_case_types)]

// Every fragment kind, in a place where the compiler hands it on.
mod fragments {
    macro_rules! with_ident { ($i:ident) => { struct $i; }; }
    with_ident!(Plain);
    with_ident!(r#Raw);

    macro_rules! with_ty { ($t:ty) => { type Ty = $t; }; }
    with_ty!(Vec<(u8, &'static str)>);

    macro_rules! with_path { ($p:path) => { type Path = $p; }; }
    with_path!(std::collections::HashMap<u8, u16>);

    macro_rules! with_expr { ($e:expr, $f:expr_2021) => {
        const EXPR: u32 = $e;
        const EXPR_2021: [u8; 2] = $f;
    }; }
    with_expr!(1 + 2 * 3, [4; 2]);

    macro_rules! with_pat { ($p:pat, $($q:pat_param)|+) => {
        fn pat(x: Option<u8>) -> bool { match x { $p => true, _ => false } }
        fn pat_param(x: u8) -> bool { match x { $($q)|+ => true, _ => false } }
    }; }
    with_pat!(Some(1 | 2) | None, 3 | 4..=5);

    macro_rules! with_lifetime { ($l:lifetime) => { struct Borrow<$l>(&$l u8); }; }
    with_lifetime!('a);

    macro_rules! with_literal { ($($l:literal),*) => { const LITERALS: (&str, i32, bool, char) = ($($l),*); }; }
    with_literal!("text", -7, true, 'c');

    macro_rules! with_block { ($b:block) => { fn block() -> u8 $b }; }
    with_block!({ let x = 2; x + 1 });

    macro_rules! with_stmt { ($($s:stmt);*) => { fn stmts() { $($s;)* } }; }
    with_stmt!(let a = 1; let _b = a + 1; struct InFn {});

    macro_rules! with_item { ($($i:item)*) => { $($i)* }; }
    with_item!(fn item() {} #[repr(C)] pub struct ItemStruct { pub a: u8 } impl ItemStruct {});

    macro_rules! with_meta { ($($m:meta),*) => { $(#[$m])* struct Meta; }; }
    with_meta!(doc = "a doc", allow(unused), repr(C));

    macro_rules! with_vis { ($v:vis $name:ident) => { $v struct $name; }; }
    with_vis!(pub(crate) VisCrate);
    with_vis!(VisNone);
    with_vis!(pub VisPub);

    macro_rules! with_tt { ($($t:tt)*) => { $($t)* }; }
    with_tt!(struct Tts { a: [u8; 2], b: fn(u8) -> u8 } const TT: &str = "tt";);
}

// Repetitions: nested, with separators of one and more characters, `?`.
mod repetitions {
    macro_rules! structs {
        ($($name:ident { $($field:ident : $ty:ty),* $(,)? });* $(;)?) => {
            $(struct $name { $($field: $ty),* })*
        };
    }
    structs!(A { a: u8, b: u16, }; B {}; C { c: [u8; 4] };);

    macro_rules! arrows { ($($k:ident => $v:expr)=>*) => { $(const $k: u8 = $v;)* }; }
    arrows!(K1 => 1 => K2 => 2);

    macro_rules! optional { ($name:ident $(: $t:ty)?) => { struct $name($($t)?); }; }
    optional!(Empty);
    optional!(Full: u32);

    macro_rules! pairs {
        ($($outer:ident [$($inner:ident)*])*) => {
            $(mod $outer { $(pub struct $inner;)* })*
        };
    }
    pairs!(m1 [X Y] m2 [] m3 [Z]);

    // Rules are tried in order.
    macro_rules! first_wins {
        (one) => { struct First; };
        ($i:ident) => { struct $i; };
    }
    first_wins!(one);
    first_wins!(Second);
}

// `$crate` and exported macros by path.
mod paths {
    pub struct Target;
    #[macro_export]
    macro_rules! exported_alias { ($n:ident) => { type $n = $crate::paths::Target; }; }
    crate::exported_alias!(ByPath);
}
exported_alias!(AtRoot);

// An exported macro used by path above its definition.
mod forward_use {
    crate::defined_below!(Forward);
}
#[macro_export]
macro_rules! defined_below { ($n:ident) => { pub struct $n; }; }

// Macros that make macros, and uses that make uses.
mod makers {
    macro_rules! maker {
        ($made:ident, $ty:ty) => {
            macro_rules! $made { ($x:ident) => { struct $x($ty); }; }
        };
    }
    maker!(made_u8, u8);
    made_u8!(FromMade);

    macro_rules! inner { ($n:ident) => { struct $n; }; }
    macro_rules! outer { ($($n:ident),*) => { $(inner!($n);)* }; }
    outer!(Nested1, Nested2);

    fn body() {
        macro_rules! local { () => { struct InBody; }; }
        local!();
    }
}

// Textual scope: `#[macro_use]` carries a module's macros on, a later
// definition shadows an earlier one from its place on.
#[macro_use]
mod scoped {
    macro_rules! carried { ($n:ident) => { pub struct $n; }; }
}
mod order {
    macro_rules! shadowed { () => { struct Before; }; }
    shadowed!();
    macro_rules! shadowed { () => { struct After; }; }
    shadowed!();
    carried!(Carried);
}

// The configuration applied to what is written and to what uses make:
// items, fields, variants and statements under a false `cfg` gone,
// `cfg_attr` expanded, a `cfg` that holds read and dropped.
mod configured {
    macro_rules! with_cfg {
        ($i:ident) => {
            #[cfg(any())]
            struct Gone;
            #[cfg_attr(all(), cfg_attr(all(), allow(unused)), cfg(all()))]
            struct $i {
                #[cfg(any())]
                a: u8,
                #[cfg_attr(any(), allow(unused))]
                b: u8,
            }
        };
    }
    with_cfg!(Kept);
    #[cfg(any())]
    with_cfg!(Never);
    #[cfg(not(any()))]
    enum Written {
        #[cfg(any())]
        Gone(u8),
        Kept {
            #[cfg(any())]
            a: u8,
            b: u8,
        },
    }
    fn body() -> u8 {
        #[cfg(any())]
        let x = 1;
        let x = 2;
        x
    }
}

mod configured_lists {
    pub struct Pair {
        pub a: u8,
        pub b: u8,
    }
    pub fn values(x: u8, #[cfg(any())] gone: u8, y: u8) -> u8 {
        let p = Pair { #[cfg(any())] a: 1, b: 2, a: 3 };
        let v = [#[cfg(any())] 1, 2];
        let w = [#[cfg(any())] crate::configured_lists::ONE, 2];
        let t = (#[cfg(any())] 1, 2, 3);
        let m = match Some(p.b) {
            #[cfg(any())]
            Some(0) => { 0 }
            Some(n) => n,
            None => 0,
        };
        #[cfg(any())]
        let q = Pair { a: 1, b: 2 };
        x + y + p.a + v[0] + w[0] + t.0 + m + one(#[cfg(any())] 1, 2)
    }
    pub const ONE: u8 = 1;
    pub fn one(a: u8) -> u8 {
        a
    }
}
