// #[derive(WipeletOnDrop)] struct inline::InlineKey at keys/src/lib.rs:23
impl Drop for InlineKey {
    fn drop(&mut self) {
        use ::wipelet::__internal::AssertWipelet;
        use ::wipelet::__internal::AssertWipeletOnDrop;
        match self {
            #[allow(unused_variables, unused_assignments)]
            InlineKey(__wipelet_field_0) => { __wipelet_field_0.wipelet_or_on_drop() }
            _ => {}
        }
    }
}
#[doc(hidden)]
impl ::wipelet::WipeletOnDrop for InlineKey {}

// #[derive(Wipelet)] struct Renamed at keys/src/lib.rs:33, written `Wipe`
impl ::wipelet::Wipelet for Renamed {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Renamed { secret } => { secret.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct Optional at keys/src/lib.rs:38, under cfg_attr(feature = "zeroize")
impl ::wipelet::Wipelet for Optional {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Optional { bytes } => { bytes.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct Generated at keys/src/lib.rs:42, made by secret_type! at lib.rs:6
impl ::wipelet::Wipelet for Generated {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Generated(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(WipeletOnDrop)] struct make::Local at keys/src/lib.rs:46
impl Drop for Local {
    fn drop(&mut self) {
        use ::wipelet::__internal::AssertWipelet;
        use ::wipelet::__internal::AssertWipeletOnDrop;
        match self {
            #[allow(unused_variables, unused_assignments)]
            Local { key, id } => { key.wipelet_or_on_drop() }
            _ => {}
        }
    }
}
#[doc(hidden)]
impl ::wipelet::WipeletOnDrop for Local {}

// #[derive(Wipelet)] struct _::InConst at keys/src/lib.rs:55
impl ::wipelet::Wipelet for InConst {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            InConst(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] enum {impl}::Inner at keys/src/lib.rs:62
impl ::wipelet::Wipelet for Inner {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Inner::A(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct LateKey at keys/src/lib.rs:87, made by late_key! at keys/src/late_macros.rs:1
impl ::wipelet::Wipelet for LateKey {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            LateKey(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct Included at keys/src/more.rs:2
impl ::wipelet::Wipelet for Included {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Included { key } => { key.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct session::Session at keys/src/session.rs:5
impl<K> ::wipelet::Wipelet for Session<K> where K: Wipelet {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Session { key, nonce, id } => {
                key.wipelet();
                nonce.wipelet()
            }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct session::SessionSecret at keys/src/session.rs:19, made by secret_type! at keys/src/lib.rs:6
impl ::wipelet::Wipelet for SessionSecret {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            SessionSecret(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct session::EarlyUse at keys/src/session.rs:22, made by exported_key! at keys/src/exports.rs:3
impl ::wipelet::Wipelet for EarlyUse {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            EarlyUse(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct session::nonce::Counter at keys/src/session/nonce.rs:2, under cfg(unix)
impl<T> ::wipelet::Wipelet for Counter<T> where T: Wipelet {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Counter { value, step } => {
                value.wipelet();
                step.wipelet()
            }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct session::inner::deeper::Deeper at keys/src/session/inner/deeper.rs:2
impl ::wipelet::Wipelet for Deeper {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Deeper(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(WipeletOnDrop)] enum store::Entry at keys/src/store/mod.rs:4
impl Drop for Entry {
    fn drop(&mut self) {
        use ::wipelet::__internal::AssertWipelet;
        use ::wipelet::__internal::AssertWipeletOnDrop;
        match self {
            #[allow(unused_variables, unused_assignments)]
            Entry::Plain(__wipelet_field_0) => { __wipelet_field_0.wipelet_or_on_drop() }
            _ => {}
        }
    }
}
#[doc(hidden)]
impl ::wipelet::WipeletOnDrop for Entry {}

// #[derive(Wipelet)] struct store::disk::Sector at keys/src/store/disk.rs:2
impl ::wipelet::Wipelet for Sector {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Sector(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(WipeletOnDrop)] struct platform::Handle at keys/src/platform/unix_impl.rs:4
impl Drop for Handle {
    fn drop(&mut self) {
        use ::wipelet::__internal::AssertWipelet;
        use ::wipelet::__internal::AssertWipeletOnDrop;
        match self {
            #[allow(unused_variables, unused_assignments)]
            Handle(__wipelet_field_0) => { __wipelet_field_0.wipelet_or_on_drop() }
            _ => {}
        }
    }
}
#[doc(hidden)]
impl ::wipelet::WipeletOnDrop for Handle {}

// #[derive(Wipelet)] struct platform::helper::Scratch at keys/src/platform/helper.rs:2
impl ::wipelet::Wipelet for Scratch {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Scratch(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct inline::deep::Deep at keys/src/inline/deep.rs:2
impl ::wipelet::Wipelet for Deep {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Deep(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct sys::UnixSecret at keys/src/sys_unix.rs:2
impl ::wipelet::Wipelet for UnixSecret {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            UnixSecret(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(Wipelet)] struct setup::in_fn::InFunction at keys/src/in_fn.rs:2
impl ::wipelet::Wipelet for InFunction {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            InFunction(__wipelet_field_0) => { __wipelet_field_0.wipelet() }
            _ => {}
        }
    }
}

// #[derive(WipeletOnDrop)] struct Wrapped at tool/src/main.rs:7, made by wrap! at main.rs:3
impl Drop for Wrapped {
    fn drop(&mut self) {
        use ::wipelet::__internal::AssertWipelet;
        use ::wipelet::__internal::AssertWipeletOnDrop;
        match self {
            #[allow(unused_variables, unused_assignments)]
            Wrapped(__wipelet_field_0) => { __wipelet_field_0.wipelet_or_on_drop() }
            _ => {}
        }
    }
}
#[doc(hidden)]
impl ::wipelet::WipeletOnDrop for Wrapped {}

// #[derive(Wipelet)] struct args::Args at tool/src/args.rs:2
impl ::wipelet::Wipelet for Args {
    fn wipelet(&mut self) {
        match self {
            #[allow(unused_variables, unused_assignments)]
            Args { password } => { password.wipelet() }
            _ => {}
        }
    }
}
---- stderr (exit status 2)
keys/src/broken.rs:1:7: cannot parse string into token stream
keys/src/lib.rs:77:1: not expanded: derive(include!) the file `OUT_DIR/generated.rs` is written by the build script; OUT_DIR is not known without building (--build-scripts)
keys/src/lib.rs:2:32: note: `Wipelet as Wipe` renames the derive `Wipelet`: `derive(Wipe)` is followed in this file, not in the files that import it from here
