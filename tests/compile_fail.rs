//! Fixtures under `tests/ui/` that must fail to compile, each with the
//! compiler's expected output beside it in `NAME.stderr`.
//!
//! A fixture is compiled as a library against the derive and the runtime
//! built for this test run. Compiler releases word their notes and help
//! differently, so the comparison keeps the lines that carry the meaning:
//! each error's headline, its `-->` location in the fixture, and the
//! derive's own message. `checks/bless.sh ui` rewrites the `.stderr` files
//! from the current compiler; review the diff. A fixture whose syntax reaches
//! the derive only on newer compilers says so in a first line
//! `// min-rustc: 1.NN`, and is skipped on older ones; one whose headlines
//! differ on a release keeps that release's output in
//! `NAME.rustc-1.NN.stderr`, which is used (and blessed) in its place.

mod common;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

use common::Built;

#[test]
fn fixtures_fail_with_the_expected_errors() {
    check_fixtures(false);
}

/// Rewrites the `.stderr` files from the current compiler: run it by name
/// (`checks/bless.sh ui`), then review the diff. An environment variable
/// cannot turn the comparison into a rewrite.
#[test]
#[ignore = "rewrites tests/ui/*.stderr; run by checks/bless.sh"]
fn bless_expected_errors() {
    check_fixtures(true);
}

fn check_fixtures(bless: bool) {
    // The tests are targets of the runtime stand-in's package, `wipelet/`.
    let root = Path::new(env!("CARGO_MANIFEST_DIR"))
        .parent()
        .expect("the repository");
    let built = Built::find();
    let out_dir = env::temp_dir().join(format!("wipelet-ui-{}", std::process::id()));
    let minor = built.rustc_minor();

    let mut fixtures: Vec<PathBuf> = fs::read_dir(root.join("tests/ui"))
        .expect("tests/ui")
        .map(|entry| entry.expect("fixture entry").path())
        .filter(|path| path.extension().map_or(false, |ext| ext == "rs"))
        .collect();
    fixtures.sort();
    assert!(!fixtures.is_empty(), "no fixtures in tests/ui");

    let mut failures = Vec::new();
    for fixture in &fixtures {
        let name = fixture.file_stem().unwrap().to_string_lossy().into_owned();
        let source = format!("tests/ui/{}.rs", name);
        let text = fs::read_to_string(fixture).expect("fixture");
        if let Some(needed) = text
            .lines()
            .next()
            .and_then(|l| l.strip_prefix("// min-rustc: 1."))
        {
            let needed: u32 = needed
                .split(|c: char| !c.is_ascii_digit())
                .next()
                .unwrap()
                .parse()
                .expect("min-rustc");
            if minor < needed {
                common::note_skipped(&format!(
                    "{}: needs rustc 1.{}, this is 1.{}",
                    source, needed, minor
                ));
                continue;
            }
        }
        let output = built
            .rustc_with_crates()
            .current_dir(root)
            .args([
                "--edition=2021",
                "--crate-type=lib",
                "--emit=metadata",
                "--color=never",
            ])
            .arg("--crate-name")
            .arg(&name)
            .arg("--out-dir")
            .arg(&out_dir)
            .arg(&source)
            .output()
            .unwrap_or_else(|e| panic!("cannot run `{}`: {}", built.rustc, e));
        let actual = normalize(&String::from_utf8_lossy(&output.stderr), root);
        // A release that words an error's headline differently keeps its
        // own expectation beside the fixture.
        let for_release = fixture.with_extension(format!("rustc-1.{}.stderr", minor));
        let expected_path = if for_release.exists() {
            for_release
        } else {
            fixture.with_extension("stderr")
        };
        let failure = if output.status.success() {
            Some(format!("{}: compiled, but must fail", source))
        } else if bless {
            fs::write(&expected_path, &actual).expect("write .stderr");
            None
        } else {
            let expected = fs::read_to_string(&expected_path).unwrap_or_default();
            let (want, got) = (essential(&expected, &source), essential(&actual, &source));
            if want == got {
                None
            } else {
                Some(format!(
                    "{}: unexpected errors\n--- expected (from {}.stderr):\n{}\n--- actual:\n{}\n--- full output:\n{}",
                    source,
                    name,
                    want.join("\n"),
                    got.join("\n"),
                    actual
                ))
            }
        };
        println!(
            "{} {}",
            if failure.is_some() {
                "FAILED"
            } else {
                "ok    "
            },
            source
        );
        failures.extend(failure);
    }
    let _ = fs::remove_dir_all(&out_dir);
    assert!(
        failures.is_empty(),
        "\n{}\n(checks/bless.sh ui accepts the new output)",
        failures.join("\n\n")
    );
}

/// Machine-independent compiler output: the project root becomes `$DIR`,
/// and locations in files other than fixtures lose their line and column.
fn normalize(stderr: &str, root: &Path) -> String {
    let root = format!("{}/", root.display());
    let mut out = String::new();
    for line in stderr.replace(&root, "$DIR/").lines() {
        let trimmed = line.trim_start();
        match trimmed.strip_prefix("--> ") {
            Some(place) if !place.starts_with("tests/ui/") => {
                let file = place.split(':').next().unwrap_or(place);
                out.push_str(&line[..line.len() - trimmed.len()]);
                out.push_str(&format!("--> {}:LL:CC", file));
            }
            _ => out.push_str(line),
        }
        out.push('\n');
    }
    out
}

/// The lines compared: error headlines, their locations in the fixture, and
/// the message of a derive that aborted.
fn essential(stderr: &str, source: &str) -> Vec<String> {
    let location = format!("--> {}:", source);
    stderr
        .lines()
        .map(str::trim)
        .filter(|line| {
            (line.starts_with("error") && !line.starts_with("error: aborting due to"))
                || line.starts_with(&location)
                || line.starts_with("= help: message:")
        })
        .map(String::from)
        .collect()
}
