#include "cli/report.h"

#include <stdio.h>

#include <string>

#include "attrs/helper_attr.h"
#include "attrs/options.h"
#include "base/abort.h"
#include "cli/expand_file.h"
#include "cli/expansion.h"
#include "cli/rust_format.h"
#include "model/parser.h"
#include "model/print.h"
#include "model/render_text.h"
#include "support/json_lines.h"

namespace wl {
namespace cli {
namespace {

struct FieldRow {
  std::string name;  // the identifier, or the position of a tuple field
  std::string type;
  bool skipped = false;
};

struct VariantRow {
  std::string name;
  bool skipped = false;
  std::vector<FieldRow> fields;
};

struct TypeRow {
  std::string file;
  uint32_t line = 0;
  std::string kind;  // struct, enum
  std::string name;
  std::vector<std::string> derives;
  bool wipelet = false;  // options and bounds below are read
  bool drop = false;
  bool has_bound = false;
  std::vector<std::string> bound;     // the `bound` option's predicates
  std::vector<std::string> inferred;  // `T: Wipelet`
  std::vector<FieldRow> fields;       // struct
  std::vector<VariantRow> variants;   // enum
};

struct ErrorRow {
  std::string file;
  SourcePos pos;
  std::string message;
};

// Tokens as compact Rust text, on one line.
std::string code(const Ast& ast, TokenIndex first, TokenIndex end) {
  std::string s = plain_layout(render_tokens(ast.buf, TokenRange{first, end}));
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ' ';
  return s;
}

std::vector<FieldRow> field_rows(Ast& ast, const FieldSet& set) {
  std::vector<FieldRow> rows;
  uint32_t n = 0;
  for (const FieldDef& f : field_list(set)) {
    FieldRow r;
    r.name = f.ident != kNone ? std::string(ast.buf.text_of(f.ident))
                              : std::to_string(n);
    r.type = code(ast, ast[f.ty].first, ast[f.ty].end);
    r.skipped = attr_skip(ast, f.attrs);
    rows.push_back(std::move(r));
    ++n;
  }
  return rows;
}

// Expands each derive of the item to find its errors, then reads the
// model. False (errors reported) when a derive fails.
bool describe(const std::string& name, const ScannedFile& file,
              const ScannedItem& item, TypeRow& row,
              std::vector<ErrorRow>& errors) {
  bool ok = true;
  for (size_t k = 0; k < item.derives.size(); ++k) {
    DeriveResult r = run_item_derive(file, item, k);
    if (!r.ok) {
      errors.push_back(ErrorRow{name, r.pos, r.message});
      ok = false;
    }
    row.derives.push_back(derive_name(item.derives[k].derive));
  }
  if (!ok) return false;
  // Every derive expanded, so reading the model again cannot fail.
  Ast ast;
  derive_input(file, item, 0, ast);
  ItemInput input;
  SpannedError err;
  if (!parse_item_input(ast, ast.input, input, err)) return false;
  row.file = name;
  row.line = span_position(file, kCallSite, item.ident).line;
  row.kind = std::string(file.buf.text_of(item.keyword));
  row.name = item_path(file, item);
  for (const std::string& d : row.derives)
    if (d == "Wipelet") row.wipelet = true;
  if (row.wipelet) {
    WipeletAttrs attrs = WipeletAttrs::parse(ast, input);
    row.drop = attrs.drop_flag;
    row.has_bound = attrs.has_bound_override;
    for (const WherePredicate& p : attrs.bound_override.predicates)
      row.bound.push_back(code(ast, ast[p.node].first, ast[p.node].end));
    for (TokenIndex param : attrs.inferred_params)
      row.inferred.push_back(std::string(ast.buf.text_of(param)) + ": Wipelet");
  }
  if (input.body.kind == BodyKind::Enum) {
    for (const VariantDef& v : input.body.variants) {
      VariantRow vr;
      vr.name = std::string(ast.buf.text_of(v.ident));
      vr.skipped = attr_skip(ast, v.attrs);
      vr.fields = field_rows(ast, v.fields);
      row.variants.push_back(std::move(vr));
    }
  } else {
    row.fields = field_rows(ast, input.body.fields);
  }
  return true;
}

// ---- Markdown ---------------------------------------------------------------

// Inline code in a table cell.
std::string cell_code(const std::string& s) {
  std::string out = "`";
  for (char c : s) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out + "`";
}

std::string code_list(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) {
    if (!s.empty()) s += ", ";
    s += cell_code(i);
  }
  return s;
}

const char* status_word(bool skipped) { return skipped ? "skipped" : "wiped"; }

void print_markdown(const std::vector<TypeRow>& types) {
  std::string s = "## Derived types\n\n";
  s += "| location | type | derives | options | inferred bounds |\n";
  s += "|---|---|---|---|---|\n";
  for (const TypeRow& t : types) {
    s += "| " + t.file + ":" + std::to_string(t.line) + " | " + t.kind + " " +
         cell_code(t.name) + " | " + code_list(t.derives) + " | ";
    if (!t.wipelet) {
      s += "not read by `WipeletOnDrop` | none: the item's generics as "
           "declared |\n";
      continue;
    }
    std::string opts;
    if (t.drop) opts = "`drop` (deprecated: derive `WipeletOnDrop` instead)";
    if (t.has_bound) {
      if (!opts.empty()) opts += "; ";
      opts += "`bound`: ";
      opts += t.bound.empty() ? "no predicates" : code_list(t.bound);
    }
    s += (opts.empty() ? "none" : opts) + " | ";
    s += t.inferred.empty() ? "none" : code_list(t.inferred);
    if (t.has_bound && !t.inferred.empty()) s += " (replaced by `bound`)";
    s += " |\n";
  }
  s += "\n## Fields\n\n";
  s += "| type | variant | field | field type | status |\n";
  s += "|---|---|---|---|---|\n";
  auto field_line = [&](const TypeRow& t, const std::string& variant,
                        const FieldRow& f, bool variant_skipped) {
    s += "| " + cell_code(t.name) + " | " + variant + " | " +
         cell_code(f.name) + " | " + cell_code(f.type) + " | ";
    s += f.skipped         ? "skipped"
         : variant_skipped ? "skipped (with its variant)"
                           : "wiped";
    s += " |\n";
  };
  for (const TypeRow& t : types) {
    if (t.kind == "enum") {
      if (t.variants.empty())
        s += "| " + cell_code(t.name) + " | (no variants) | | | |\n";
      for (const VariantRow& v : t.variants) {
        s += "| " + cell_code(t.name) + " | " + cell_code(v.name) +
             " | (variant) | | " + status_word(v.skipped) + " |\n";
        for (const FieldRow& f : v.fields)
          field_line(t, cell_code(v.name), f, v.skipped);
      }
    } else {
      if (t.fields.empty())
        s += "| " + cell_code(t.name) + " | | (no fields) | | |\n";
      for (const FieldRow& f : t.fields) field_line(t, "", f, false);
    }
  }
  fwrite(s.data(), 1, s.size(), stdout);
}

// ---- JSON -------------------------------------------------------------------

void json_list(std::string& s, const std::vector<std::string>& items) {
  s += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) s += ", ";
    json::append_string(s, items[i]);
  }
  s += ']';
}

void json_fields(std::string& s, const std::vector<FieldRow>& fields,
                 bool variant_skipped) {
  s += '[';
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldRow& f = fields[i];
    if (i) s += ", ";
    s += "{\"name\": ";
    json::append_string(s, f.name);
    s += ", \"type\": ";
    json::append_string(s, f.type);
    s += ", \"status\": ";
    json::append_string(s, f.skipped || variant_skipped ? "skipped" : "wiped");
    s += '}';
  }
  s += ']';
}

void print_json(const std::vector<TypeRow>& types,
                const std::vector<ErrorRow>& errors) {
  std::string s = "{\"types\": [";
  for (size_t i = 0; i < types.size(); ++i) {
    const TypeRow& t = types[i];
    s += i ? ",\n  " : "\n  ";
    s += "{\"file\": ";
    json::append_string(s, t.file);
    s += ", \"line\": " + std::to_string(t.line) + ", \"kind\": ";
    json::append_string(s, t.kind);
    s += ", \"name\": ";
    json::append_string(s, t.name);
    s += ", \"derives\": ";
    json_list(s, t.derives);
    if (t.wipelet) {
      s += ", \"options\": {\"drop\": ";
      s += t.drop ? "true" : "false";
      s += ", \"bound\": ";
      if (t.has_bound)
        json_list(s, t.bound);
      else
        s += "null";
      s += ", \"deprecated\": ";
      s += t.drop ? "[\"drop\"]" : "[]";
      s += "}, \"inferred_bounds\": ";
      json_list(s, t.inferred);
    } else {
      s += ", \"options\": null, \"inferred_bounds\": null";
    }
    if (t.kind == "enum") {
      s += ", \"variants\": [";
      for (size_t k = 0; k < t.variants.size(); ++k) {
        const VariantRow& v = t.variants[k];
        if (k) s += ", ";
        s += "{\"name\": ";
        json::append_string(s, v.name);
        s += ", \"status\": ";
        json::append_string(s, status_word(v.skipped));
        s += ", \"fields\": ";
        json_fields(s, v.fields, v.skipped);
        s += '}';
      }
      s += ']';
    } else {
      s += ", \"fields\": ";
      json_fields(s, t.fields, false);
    }
    s += '}';
  }
  s += types.empty() ? "],\n \"errors\": [" : "\n ],\n \"errors\": [";
  for (size_t i = 0; i < errors.size(); ++i) {
    const ErrorRow& e = errors[i];
    s += i ? ",\n  " : "\n  ";
    s += "{\"file\": ";
    json::append_string(s, e.file);
    s += ", \"line\": " + std::to_string(e.pos.line) +
         ", \"column\": " + std::to_string(e.pos.column) + ", \"message\": ";
    json::append_string(s, e.message);
    s += '}';
  }
  s += errors.empty() ? "]}\n" : "\n ]}\n";
  fwrite(s.data(), 1, s.size(), stdout);
}

}  // namespace

int report_files(const std::vector<const char*>& files, bool json) {
  int status = 0;
  std::vector<TypeRow> types;
  std::vector<ErrorRow> errors;
  for (const char* path : files) {
    std::string name;
    ScannedFile file;
    if (!load_file(path, name, file, status)) continue;
    for (const ScannedItem& item : file.items) {
      TypeRow row;
      size_t first_error = errors.size();
      try {
        if (describe(name, file, item, row, errors))
          types.push_back(std::move(row));
      } catch (Abort& a) {  // not reached: the expansions ran first
        errors.push_back(
            ErrorRow{name, span_position(file, kCallSite, item.derives[0].path),
                     a.message});
      }
      for (size_t i = first_error; i < errors.size(); ++i)
        report_error(errors[i].file, errors[i].pos, errors[i].message, status);
    }
  }
  if (json)
    print_json(types, errors);
  else
    print_markdown(types);
  return status;
}

}  // namespace cli
}  // namespace wl
