//! The shim's mirror of `abi.h`: every code the header defines has the same
//! value in `shim.rs`, and the delimiter table follows the header's order.
//! (The records' layouts are asserted on both sides when they compile.)

extern crate proc_macro;

#[allow(dead_code)]
#[path = "../src/bridge/shim.rs"]
mod shim;

const HEADER: &str = include_str!("../src/bridge/abi.h");

/// The header without its comments.
fn header_code() -> String {
    let mut code = String::new();
    let mut rest = HEADER;
    while let Some(start) = rest.find("/*") {
        code.push_str(&rest[..start]);
        let end = rest[start..].find("*/").expect("unclosed comment") + start + 2;
        rest = &rest[end..];
    }
    code.push_str(rest);
    code.lines()
        .map(|line| line.split("//").next().unwrap_or(""))
        .collect::<Vec<_>>()
        .join("\n")
}

/// Every `NAME = VALUE` of the header's enums (plain, named or in a
/// `typedef`) and its `#define WL_CALL_SITE`.
fn header_codes() -> Vec<(String, u64)> {
    let code = header_code();
    let mut codes = Vec::new();
    let mut rest = code.as_str();
    while let Some(at) = rest.find("enum") {
        let word = |c: char| c.is_ascii_alphanumeric() || c == '_';
        let before = rest[..at].chars().next_back();
        let after = &rest[at + "enum".len()..];
        rest = after;
        if before.map_or(false, word) || after.chars().next().map_or(false, word) {
            continue; // part of a longer name
        }
        // `enum NAME;` declares, `enum NAME x;` names a type: no body.
        let head_end = after.find(['{', ';']).expect("enum without body or `;`");
        if after.as_bytes()[head_end] == b';' {
            continue;
        }
        let body = &after[head_end + 1..];
        let end = body.find('}').expect("unclosed enum");
        for entry in body[..end].split(',').filter(|e| !e.trim().is_empty()) {
            let (name, value) = entry
                .split_once('=')
                .unwrap_or_else(|| panic!("enum entry without value: {}", entry.trim()));
            let value = value.trim().parse().expect("enum value is not a number");
            codes.push((name.trim().to_string(), value));
        }
        rest = &body[end..];
    }
    let define = code
        .lines()
        .find_map(|line| line.trim().strip_prefix("#define WL_CALL_SITE "))
        .expect("no #define WL_CALL_SITE");
    let hex = define.trim().trim_start_matches("0x").trim_end_matches('u');
    codes.push((
        "WL_CALL_SITE".to_string(),
        u64::from_str_radix(hex, 16).expect("WL_CALL_SITE is not hexadecimal"),
    ));
    codes
}

#[test]
fn every_code_of_the_header_has_its_value_in_the_shim() {
    let shim_codes: &[(&str, u64)] = &[
        ("WL_GROUP", shim::WL_GROUP.into()),
        ("WL_IDENT", shim::WL_IDENT.into()),
        ("WL_PUNCT", shim::WL_PUNCT.into()),
        ("WL_LITERAL", shim::WL_LITERAL.into()),
        ("WL_ALONE", shim::WL_ALONE.into()),
        ("WL_JOINT", shim::WL_JOINT.into()),
        ("WL_CALL_SITE", shim::WL_CALL_SITE.into()),
        ("WL_OUT_COPY", shim::WL_OUT_COPY.into()),
        ("WL_OUT_IDENT", shim::WL_OUT_IDENT.into()),
        ("WL_OUT_PUNCT", shim::WL_OUT_PUNCT.into()),
        ("WL_OUT_LITERAL", shim::WL_OUT_LITERAL.into()),
        ("WL_OUT_STRING", shim::WL_OUT_STRING.into()),
        ("WL_OUT_GROUP", shim::WL_OUT_GROUP.into()),
        ("WL_DERIVE_WIPELET", shim::WL_DERIVE_WIPELET.into()),
        (
            "WL_DERIVE_WIPELET_ON_DROP",
            shim::WL_DERIVE_WIPELET_ON_DROP.into(),
        ),
        ("WL_STATUS_TOKENS", shim::WL_STATUS_TOKENS.into()),
        ("WL_STATUS_ABORT", shim::WL_STATUS_ABORT.into()),
    ];
    let header = header_codes();
    let mut delimiters = 0;
    for (name, value) in &header {
        // A delimiter's code is its index in the shim's table.
        if let Some(delimiter) = ["PARENTHESIS", "BRACE", "BRACKET", "NONE"]
            .iter()
            .find(|d| name.strip_prefix("WL_") == Some(**d))
        {
            let at = shim::DELIMITERS.get(*value as usize);
            let at = at.map(|d| format!("{:?}", d).to_uppercase());
            assert_eq!(at.as_deref(), Some(*delimiter), "{} = {}", name, value);
            assert_eq!(
                shim::delimiter_code(shim::DELIMITERS[*value as usize]),
                *value as u8
            );
            delimiters += 1;
            continue;
        }
        match shim_codes.iter().find(|(shim_name, _)| shim_name == name) {
            Some((_, shim_value)) => assert_eq!(shim_value, value, "{}", name),
            None => panic!(
                "{} = {} of abi.h has no counterpart in shim.rs",
                name, value
            ),
        }
    }
    assert_eq!(delimiters, shim::DELIMITERS.len(), "delimiters of abi.h");
    assert_eq!(shim::delimiter(shim::DELIMITERS.len() as u8), None);
    for (name, _) in shim_codes {
        assert!(
            header.iter().any(|(h, _)| h == name),
            "{} is not in abi.h",
            name
        );
    }
}
