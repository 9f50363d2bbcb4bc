#include "cli/report.h"

#include <stdio.h>

#include <algorithm>
#include <string>

#include "attrs/helper_attr.h"
#include "attrs/options.h"
#include "base/abort.h"
#include "cli/audit_check.h"
#include "cli/rust_format.h"
#include "model/parse/parser.h"
#include "support/json_lines.h"

namespace wl {
namespace cli {
namespace {

struct FieldRow {
  std::string name;  // the identifier, or the position of a tuple field
  std::string type;
  uint32_t line = 0;
  bool skipped = false;
};

struct VariantRow {
  std::string name;
  uint32_t line = 0;
  bool skipped = false;
  std::vector<FieldRow> fields;
};

struct TypeRow {
  std::string package, target;
  std::string file;
  uint32_t line = 0;
  std::string kind;  // struct, enum
  std::string name;
  std::vector<std::string> cfg;
  std::vector<DeriveUse> uses;
  std::vector<std::string> derives;
  bool wipelet = false;  // options and bounds below are read
  bool drop = false;
  bool has_bound = false;
  std::vector<std::string> bound;     // the `bound` option's predicates
  std::vector<std::string> inferred;  // `T: Wipelet`
  std::vector<FieldRow> fields;       // struct
  std::vector<VariantRow> variants;   // enum
};

// A derive not expanded, or a note on an import.
struct PlaceRow {
  std::string file;
  SourcePos pos;
  std::string derive;  // empty for a note
  std::string text;
};

uint32_t line_of(const ScannedFile& file, const Ast& ast, TokenIndex tok,
                 TokenIndex fallback) {
  return span_position(file, ast.buf[tok].span, fallback).line;
}

std::vector<FieldRow> field_rows(const ScannedFile& file,
                                 const ScannedItem& item, Ast& ast,
                                 const FieldSet& set) {
  std::vector<FieldRow> rows;
  uint32_t n = 0;
  for (const FieldDef& f : field_list(set)) {
    FieldRow r;
    r.name = f.ident != kNone ? std::string(ast.buf.text_of(f.ident))
                              : std::to_string(n);
    r.type = one_line(ast.buf, ast[f.ty].first, ast[f.ty].end);
    r.line = line_of(file, ast, f.ident != kNone ? f.ident : ast[f.ty].first,
                     item.ident);
    r.skipped = attr_skip(ast, f.attrs);
    rows.push_back(std::move(r));
    ++n;
  }
  return rows;
}

// Expands each derive of the item to find its errors, then reads the
// model. False (errors reported) when a derive fails.
bool describe(Inputs& in, const SourceUnit& unit, const ScannedItem& item,
              TypeRow& row) {
  const ScannedFile& file = unit.scan;
  bool ok = true;
  for (size_t k = 0; k < item.derives.size(); ++k) {
    DeriveResult r = run_item_derive(file, item, k);
    if (!r.ok) {
      add_error(in, unit.name, r.pos, r.message, 2);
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
  row.package = unit.package;
  row.target = unit.target;
  row.file = unit.name;
  row.line = token_position(file, item.ident).line;
  row.kind = std::string(file.buf.text_of(item.keyword));
  row.name = item_path(file, item);
  row.cfg = item.cfg;
  row.uses = item.derives;
  for (const std::string& d : row.derives)
    if (d == "Wipelet") row.wipelet = true;
  if (row.wipelet) {
    WipeletAttrs attrs = WipeletAttrs::parse(ast, input);
    row.drop = attrs.drop_flag;
    row.has_bound = attrs.has_bound_override;
    for (const WherePredicate& p : attrs.bound_override.predicates)
      row.bound.push_back(
          one_line(ast.buf, ast[p.node].first, ast[p.node].end));
    for (TokenIndex param : attrs.inferred_params)
      row.inferred.push_back(std::string(ast.buf.text_of(param)) + ": Wipelet");
  }
  if (input.body.kind == BodyKind::Enum) {
    for (const VariantDef& v : input.body.variants) {
      VariantRow vr;
      vr.name = std::string(ast.buf.text_of(v.ident));
      vr.line = line_of(file, ast, v.ident, item.ident);
      vr.skipped = attr_skip(ast, v.attrs);
      vr.fields = field_rows(file, item, ast, v.fields);
      row.variants.push_back(std::move(vr));
    }
  } else {
    row.fields = field_rows(file, item, ast, input.body.fields);
  }
  return true;
}

// ---- Markdown ---------------------------------------------------------------

// Plain text in a table cell.
std::string cell_text(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// Inline code in a table cell.
std::string cell_code(const std::string& s) { return "`" + cell_text(s) + "`"; }

std::string code_list(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) {
    if (!s.empty()) s += ", ";
    s += cell_code(i);
  }
  return s;
}

const char* status_word(bool skipped) { return skipped ? "skipped" : "wiped"; }

size_t chars(const std::string& s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// A table with its columns padded to their widest cell, so that it reads
// in a terminal as it renders in a pull request.
class Table {
 public:
  explicit Table(std::vector<std::string> header) {
    rows_.push_back(std::move(header));
  }
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  bool empty() const { return rows_.size() == 1; }

  void print(std::string& s) const {
    std::vector<size_t> width(rows_[0].size(), 3);
    for (const auto& r : rows_)
      for (size_t c = 0; c < r.size(); ++c)
        width[c] = std::max(width[c], chars(r[c]));
    for (size_t i = 0; i < rows_.size(); ++i) {
      line(s, rows_[i], width);
      if (i == 0) {
        s += '|';
        for (size_t w : width) s += std::string(w + 2, '-') + "|";
        s += '\n';
      }
    }
  }

 private:
  std::vector<std::vector<std::string>> rows_;

  static void line(std::string& s, const std::vector<std::string>& r,
                   const std::vector<size_t>& width) {
    s += '|';
    for (size_t c = 0; c < width.size(); ++c) {
      const std::string& cell = c < r.size() ? r[c] : std::string();
      s += ' ' + cell + std::string(width[c] - chars(cell), ' ') + " |";
    }
    s += '\n';
  }
};

std::string location(const std::string& file, uint32_t line) {
  return line ? file + ":" + std::to_string(line) : file;
}

std::string type_cell(const TypeRow& t) {
  std::string s = t.kind + " " + cell_code(t.name);
  if (!t.cfg.empty()) s += ", under " + cell_code(cfg_label(t.cfg));
  return s;
}

std::string derives_cell(const TypeRow& t) {
  std::string s;
  for (const DeriveUse& d : t.uses) {
    if (!s.empty()) s += ", ";
    s += cell_code(derive_name(d.derive));
    if (!d.name.empty()) s += " as " + cell_code(d.name);
    if (!d.cfg_attr.empty())
      s += " under " + cell_code("cfg_attr(" + d.cfg_attr + ")");
  }
  return s;
}

void print_markdown(const std::vector<TypeRow>& types,
                    const std::vector<PlaceRow>& unseen,
                    const std::vector<PlaceRow>& notes,
                    const std::vector<InputError>& errors) {
  std::string s;
  if (types.empty() && unseen.empty()) {
    s += "No struct, enum or union derives Wipelet or WipeletOnDrop";
    s += errors.empty() ? ".\n" : " in the inputs that could be read.\n";
  }
  if (!types.empty()) {
    Table derived(
        {"location", "type", "derives", "options", "inferred bounds"});
    for (const TypeRow& t : types) {
      std::vector<std::string> r{location(t.file, t.line), type_cell(t),
                                 derives_cell(t)};
      if (!t.wipelet) {
        r.push_back("not read by `WipeletOnDrop`");
        r.push_back("none: the item's generics as declared");
        derived.add(std::move(r));
        continue;
      }
      std::string opts;
      if (t.drop) opts = "`drop` (deprecated: derive `WipeletOnDrop` instead)";
      if (t.has_bound) {
        if (!opts.empty()) opts += "; ";
        opts += "`bound`: ";
        opts += t.bound.empty() ? "no predicates" : code_list(t.bound);
      }
      r.push_back(opts.empty() ? "none" : opts);
      std::string inferred =
          t.inferred.empty() ? "none" : code_list(t.inferred);
      if (t.has_bound && !t.inferred.empty())
        inferred += " (replaced by `bound`)";
      r.push_back(inferred);
      derived.add(std::move(r));
    }
    s += "## Derived types\n\n";
    derived.print(s);

    Table fields(
        {"location", "type", "variant", "field", "field type", "status"});
    auto field_row = [&](const TypeRow& t, const std::string& variant,
                         const FieldRow& f, bool variant_skipped) {
      fields.add({location(t.file, f.line), cell_code(t.name), variant,
                  cell_code(f.name), cell_code(f.type),
                  f.skipped         ? "skipped"
                  : variant_skipped ? "skipped (with its variant)"
                                    : "wiped"});
    };
    for (const TypeRow& t : types) {
      if (t.kind == "enum") {
        if (t.variants.empty())
          fields.add({location(t.file, t.line), cell_code(t.name),
                      "(no variants)", "", "", ""});
        for (const VariantRow& v : t.variants) {
          fields.add({location(t.file, v.line), cell_code(t.name),
                      cell_code(v.name), "(variant)", "",
                      status_word(v.skipped)});
          for (const FieldRow& f : v.fields)
            field_row(t, cell_code(v.name), f, v.skipped);
        }
      } else {
        if (t.fields.empty())
          fields.add({location(t.file, t.line), cell_code(t.name), "",
                      "(no fields)", "", ""});
        for (const FieldRow& f : t.fields) field_row(t, "", f, false);
      }
    }
    s += "\n## Fields\n\n";
    fields.print(s);
  }
  auto places = [&](const char* title, const std::vector<PlaceRow>& rows,
                    bool with_derive) {
    if (rows.empty()) return;
    Table t(with_derive
                ? std::vector<std::string>{"location", "derive", "reason"}
                : std::vector<std::string>{"location", "note"});
    for (const PlaceRow& p : rows) {
      std::string loc = p.file + ":" + std::to_string(p.pos.line) + ":" +
                        std::to_string(p.pos.column);
      if (with_derive)
        t.add({loc, cell_code(p.derive), cell_text(p.text)});
      else
        t.add({loc, cell_text(p.text)});
    }
    if (!s.empty()) s += '\n';
    s += title;
    t.print(s);
  };
  places("## Derives not expanded\n\n", unseen, true);
  places("## Notes\n\n", notes, false);
  if (!errors.empty()) {
    Table t({"location", "error"});
    for (const InputError& e : errors)
      t.add({e.line ? e.file + ":" + std::to_string(e.line) + ":" +
                          std::to_string(e.column)
                    : e.file,
             cell_text(e.message)});
    if (!s.empty()) s += '\n';
    s += "## Errors\n\n";
    t.print(s);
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
    s += ", \"line\": " + std::to_string(f.line) + ", \"type\": ";
    json::append_string(s, f.type);
    s += ", \"status\": ";
    json::append_string(s, f.skipped || variant_skipped ? "skipped" : "wiped");
    s += '}';
  }
  s += ']';
}

void json_place(std::string& s, const std::string& file, uint32_t line,
                uint32_t column) {
  s += "{\"file\": ";
  json::append_string(s, file);
  if (line)
    s += ", \"line\": " + std::to_string(line) +
         ", \"column\": " + std::to_string(column);
  else
    s += ", \"line\": null, \"column\": null";
}

void json_type(std::string& s, const TypeRow& t) {
  s += "{";
  if (!t.package.empty()) {
    s += "\"package\": ";
    json::append_string(s, t.package);
    s += ", \"target\": ";
    json::append_string(s, t.target);
    s += ", ";
  }
  s += "\"file\": ";
  json::append_string(s, t.file);
  s += ", \"line\": " + std::to_string(t.line) + ", \"kind\": ";
  json::append_string(s, t.kind);
  s += ", \"name\": ";
  json::append_string(s, t.name);
  s += ", \"derives\": ";
  json_list(s, t.derives);
  s += ", \"cfg\": ";
  json_list(s, t.cfg);
  s += ", \"cfg_attr\": {";
  bool first = true;
  for (const DeriveUse& d : t.uses) {
    if (d.cfg_attr.empty()) continue;
    if (!first) s += ", ";
    first = false;
    json::append_string(s, derive_name(d.derive));
    s += ": ";
    json::append_string(s, d.cfg_attr);
  }
  s += '}';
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
      s += ", \"line\": " + std::to_string(v.line) + ", \"status\": ";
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

// `"key": [` ... `]` with one element a line.
template <class T, class F>
void json_array(std::string& s, const char* key, const std::vector<T>& rows,
                F each) {
  s += "\"";
  s += key;
  s += "\": [";
  for (size_t i = 0; i < rows.size(); ++i) {
    s += i ? ",\n  " : "\n  ";
    each(rows[i]);
  }
  s += rows.empty() ? "]" : "\n ]";
}

std::string json_report(const std::vector<TypeRow>& types,
                        const std::vector<PlaceRow>& unseen,
                        const std::vector<PlaceRow>& notes,
                        const std::vector<InputError>& errors) {
  std::string s = "{";
  json_array(s, "types", types, [&](const TypeRow& t) { json_type(s, t); });
  s += ",\n ";
  json_array(s, "not_expanded", unseen, [&](const PlaceRow& p) {
    json_place(s, p.file, p.pos.line, p.pos.column);
    s += ", \"derive\": ";
    json::append_string(s, p.derive);
    s += ", \"reason\": ";
    json::append_string(s, p.text);
    s += '}';
  });
  s += ",\n ";
  json_array(s, "notes", notes, [&](const PlaceRow& p) {
    json_place(s, p.file, p.pos.line, p.pos.column);
    s += ", \"note\": ";
    json::append_string(s, p.text);
    s += '}';
  });
  s += ",\n ";
  json_array(s, "errors", errors, [&](const InputError& e) {
    json_place(s, e.file, e.line, e.column);
    s += ", \"message\": ";
    json::append_string(s, e.message);
    s += '}';
  });
  s += "}\n";
  return s;
}

}  // namespace

int report_inputs(Inputs& in, bool json, const std::string& baseline) {
  std::vector<TypeRow> types;
  std::vector<PlaceRow> unseen, notes;
  prune_notes(in);
  for (const auto& unit : in.files) {
    const ScannedFile& file = unit->scan;
    for (const ScannedItem& item : file.items) {
      TypeRow row;
      try {
        if (describe(in, *unit, item, row)) types.push_back(std::move(row));
      } catch (Abort& a) {  // not reached: the expansions ran first
        add_error(in, unit->name, token_position(file, item.derives[0].path),
                  a.message, 2);
      }
    }
    for (const UnseenDerive& u : file.unseen)
      unseen.push_back(
          PlaceRow{unit->name, token_position(file, u.at), u.derive, u.reason});
    for (const ImportNote& n : file.notes)
      notes.push_back(
          PlaceRow{unit->name, token_position(file, n.at), "", n.text});
  }
  note_when_no_derives(in);
  if (!baseline.empty()) {
    int changed =
        check_against(baseline, json_report(types, unseen, notes, in.errors));
    if (changed == 1) return 1;
    if (in.status != 0) return in.status;
    return changed;
  }
  if (json)
    fputs(json_report(types, unseen, notes, in.errors).c_str(), stdout);
  else
    print_markdown(types, unseen, notes, in.errors);
  return in.status;
}

}  // namespace cli
}  // namespace wl
