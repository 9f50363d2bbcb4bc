/*
 * Turns the scanned files into the audit's report, as Markdown or JSON, or checks the JSON against
 * a baseline. report_inputs first gathers rows: describe expands an item's derives and then parses
 * it again for its fields, options and bounds, while the scan's own lists give the places rows.
 * The printers work from those rows and from `in`, and parse nothing themselves. Errors met while
 * gathering are added to `in`, so gathering has to end before a report is built or the status
 * returned.
 */
#include "cli/report.h"

#include <stdio.h>

#include <string>
#include <vector>

#include "attrs/helper_attr.h"
#include "attrs/options.h"
#include "base/abort.h"
#include "cli/audit_check.h"
#include "cli/item_derive.h"
#include "cli/json_writer.h"
#include "cli/markdown_table.h"
#include "cli/token_layout.h"
#include "model/parse/parser.h"

namespace wl {
namespace cli {
namespace {

// `skipped` tells of the field's own attribute only. A field of a skipped variant keeps false
// here, and the printers combine the two.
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

// One item whose derives all expanded. `uses` and `derives` run in the same order, one entry a
// derive. `has_bound` is kept apart from `bound` because an override may have no predicates, which
// is not the same as having no override.
struct TypeRow {
  std::string package, target;
  std::string file;
  uint32_t line = 0;
  std::string kind;  // struct, enum
  std::string name;
  std::vector<std::string> cfg;
  std::string made;  // `make_key! at lib.rs:50` for a made type
  std::string made_macro, made_file;
  uint32_t made_line = 0;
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

// A derive not expanded, a note on an import, or a cfg name the
// configuration does not decide (`derive` the name, `text` what it guards).
struct PlaceRow {
  std::string file;
  SourcePos pos;
  std::string derive;  // empty for a note
  std::string text;
};

struct Places {
  std::vector<PlaceRow> unseen, notes, unknown;
};

// `tok` indexes `ast.buf`, while the fallback its callers pass is the scanned item's identifier.
// Both have the type TokenIndex, so swapping them would compile and give a wrong line.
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
    // A tuple field has no identifier and takes its position as its name: the fields of `(u8,
    // String)` are named `0` and `1`.
    r.name = f.ident != kNone ? std::string(ast.buf.text_of(f.ident))
                              : std::to_string(n);
    r.type = one_line(ast.buf, ast[f.ty].first, ast[f.ty].end);
    // Without an identifier, the first token of the type tells where the field is.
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
  // The loop goes on after a failure, so that one run reports the errors of each derive on the
  // item and not just the first.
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
  row.line = item_position(file, item).line;
  // A negative `made` means no entry in `file.made`. The test has to come before the cast, which
  // would turn -1 into a huge index.
  if (item.made >= 0) {
    const MadeBy& m = file.made[static_cast<size_t>(item.made)];
    row.made = made_label(file, item, unit.name);
    row.made_macro = m.macro;
    row.made_file = m.file;
    row.made_line = m.line;
  }
  row.kind = std::string(file.buf.text_of(item.keyword));
  row.name = item_path(file, item);
  row.cfg = item.cfg;
  row.uses = item.derives;
  for (const std::string& d : row.derives)
    if (d == "Wipelet") row.wipelet = true;
  // Options and bounds are read only when `Wipelet` is among the derives. For other types they
  // keep their defaults, and `row.wipelet` tells the printers not to show those defaults as
  // findings.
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
  // Fills either `variants` or `fields`. The printers choose between the two by `kind`, the item's
  // keyword, so the body kind and the keyword have to agree or the rows filled here would not be
  // shown.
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

const char* status_word(bool skipped) { return skipped ? "skipped" : "wiped"; }

std::string location(const std::string& file, uint32_t line) {
  return line ? file + ":" + std::to_string(line) : file;
}

std::string location(const std::string& file, SourcePos pos) {
  return file + ":" + std::to_string(pos.line) + ":" +
         std::to_string(pos.column);
}

std::string type_cell(const TypeRow& t) {
  std::string s = t.kind + " " + cell_code(t.name);
  if (!t.cfg.empty()) s += ", under " + cell_code(cfg_label(t.cfg));
  return s;
}

// Shows how each derive was written as well as which it is. A use of Wipelet named `W` with a
// cfg_attr of `test` reads: `Wipelet` as `W` under `cfg_attr(test)`.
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

// An override without predicates still counts as an option, so it prints as `bound` with "no
// predicates" and not as "none". When `drop` is set too, a semicolon separates them.
std::string options_cell(const TypeRow& t) {
  std::string opts;
  if (t.drop) opts = "`drop` (deprecated: derive `WipeletOnDrop` instead)";
  if (t.has_bound) {
    if (!opts.empty()) opts += "; ";
    opts += "`bound`: ";
    opts += t.bound.empty() ? "no predicates" : code_list(t.bound);
  }
  return opts.empty() ? "none" : opts;
}

// Inferred bounds stay listed when an override replaces them, so a reader can compare the two. The
// remark is left off an empty list, where there is nothing to replace.
std::string inferred_cell(const TypeRow& t) {
  std::string inferred = t.inferred.empty() ? "none" : code_list(t.inferred);
  if (t.has_bound && !t.inferred.empty()) inferred += " (replaced by `bound`)";
  return inferred;
}

// A row a type: where it is, its derives, its options and inferred bounds.
MarkdownTable derived_types_table(const std::vector<TypeRow>& types) {
  MarkdownTable table(
      {"location", "type", "derives", "options", "inferred bounds"});
  for (const TypeRow& t : types) {
    std::string at = location(t.file, t.line);
    if (!t.made.empty()) at += " (" + t.made + ")";
    // Both branches fill the five columns. A type without `Wipelet` gets a sentence in the last
    // two, since "none" would claim that its options had been read.
    if (t.wipelet)
      table.add({at, type_cell(t), derives_cell(t), options_cell(t),
                 inferred_cell(t)});
    else
      table.add({at, type_cell(t), derives_cell(t),
                 "not read by `WipeletOnDrop`",
                 "none: the item's generics as declared"});
  }
  return table;
}

// `variant` arrives as a finished cell, already in code form or empty for a struct, and so is not
// wrapped again. The field's own skip is tested first: a skipped field in a skipped variant reads
// plain "skipped", and only a field without its own attribute is put down to the variant.
void add_field_row(MarkdownTable& table, const TypeRow& t,
                   const std::string& variant, const FieldRow& f,
                   bool variant_skipped) {
  table.add({location(t.file, f.line), cell_code(t.name), variant,
             cell_code(f.name), cell_code(f.type),
             f.skipped         ? "skipped"
             : variant_skipped ? "skipped (with its variant)"
                               : "wiped"});
}

// A row a field, and one a variant before its fields: wiped or skipped.
MarkdownTable fields_table(const std::vector<TypeRow>& types) {
  MarkdownTable table(
      {"location", "type", "variant", "field", "field type", "status"});
  for (const TypeRow& t : types) {
    if (t.kind == "enum") {
      // An enum without variants still gets a row, as does a struct without fields, so that each
      // type in the first table can be found in this one.
      if (t.variants.empty())
        table.add({location(t.file, t.line), cell_code(t.name), "(no variants)",
                   "", "", ""});
      for (const VariantRow& v : t.variants) {
        table.add({location(t.file, v.line), cell_code(t.name),
                   cell_code(v.name), "(variant)", "", status_word(v.skipped)});
        for (const FieldRow& f : v.fields)
          add_field_row(table, t, cell_code(v.name), f, v.skipped);
      }
    } else {
      if (t.fields.empty())
        table.add({location(t.file, t.line), cell_code(t.name), "",
                   "(no fields)", "", ""});
      for (const FieldRow& f : t.fields) add_field_row(table, t, "", f, false);
    }
  }
  return table;
}

// Derives not expanded (`derive` the name as a column) or notes.
MarkdownTable places_table(const std::vector<PlaceRow>& rows,
                           bool with_derive) {
  // The header and the rows below both depend on `with_derive`: three columns with it, two
  // without. A change to one needs the same change to the other.
  MarkdownTable table(
      with_derive ? std::vector<std::string>{"location", "derive", "reason"}
                  : std::vector<std::string>{"location", "note"});
  for (const PlaceRow& p : rows) {
    if (with_derive)
      table.add(
          {location(p.file, p.pos), cell_code(p.derive), cell_text(p.text)});
    else
      table.add({location(p.file, p.pos), cell_text(p.text)});
  }
  return table;
}

MarkdownTable unset_cfg_table(const std::vector<PlaceRow>& rows) {
  MarkdownTable table({"location", "cfg name", "guarding"});
  for (const PlaceRow& p : rows)
    table.add(
        {location(p.file, p.pos), cell_code(p.derive), cell_text(p.text)});
  return table;
}

MarkdownTable errors_table(const std::vector<InputError>& errors) {
  MarkdownTable table({"location", "error"});
  for (const InputError& e : errors)
    table.add({e.line ? location(e.file, SourcePos{e.line, e.column}) : e.file,
               cell_text(e.message)});
  return table;
}

// `title`, then the table, after a blank line when text comes before.
void section(std::string& s, const char* title, const MarkdownTable& table) {
  if (!s.empty()) s += '\n';
  s += title;
  table.print(s);
}

void print_markdown(const Inputs& in, const std::vector<TypeRow>& types,
                    const Places& places) {
  std::string s = cell_text(config_line(in.build)) + "\n\n";
  // Derives that were not expanded count as found, so the sentence is printed only when both lists
  // are empty. If there were errors, it claims no more than what could be read.
  if (types.empty() && places.unseen.empty()) {
    s += "No struct, enum or union derives Wipelet or WipeletOnDrop";
    s += in.errors.empty() ? ".\n" : " in the inputs that could be read.\n";
  }
  if (!types.empty()) {
    // Written without `section`, which would put a second blank line after the one that already
    // ends the configuration line.
    s += "## Derived types\n\n";
    derived_types_table(types).print(s);
    section(s, "## Fields\n\n", fields_table(types));
  }
  if (!places.unseen.empty())
    section(s, "## Derives not expanded\n\n",
            places_table(places.unseen, true));
  if (!places.notes.empty())
    section(s, "## Notes\n\n", places_table(places.notes, false));
  if (!places.unknown.empty())
    section(s,
            "## cfg names the configuration does not set\n\n"
            "Taken as unset, as the compiler has them without `--cfg`; pass "
            "`--cfg NAME` when a build script or RUSTFLAGS sets one.\n\n",
            unset_cfg_table(places.unknown));
  if (!in.errors.empty()) section(s, "## Errors\n\n", errors_table(in.errors));
  // Written by length, so a zero byte in the text would not cut the output short.
  fwrite(s.data(), 1, s.size(), stdout);
}

// ---- JSON -------------------------------------------------------------------

void json_fields(JsonWriter& w, const std::vector<FieldRow>& fields,
                 bool variant_skipped) {
  w.begin_array();
  for (const FieldRow& f : fields) {
    w.begin_object();
    w.key("name").string(f.name);
    w.key("line").number(f.line);
    w.key("type").string(f.type);
    // A field is reported as skipped if either it or its variant is. The cause is not spelled out
    // as in the Markdown table, but the variant's own `status` stands beside its fields.
    w.key("status").string(status_word(f.skipped || variant_skipped));
    w.end_object();
  }
  w.end_array();
}

// The `file`, `line` and `column` members of a row's object (the place of
// an input error may have no line).
void json_place(JsonWriter& w, const std::string& file, uint32_t line,
                uint32_t column) {
  w.key("file").string(file);
  // Without a line both keys are still written, as null, so that a reader of the JSON finds the
  // same members in each place.
  if (line) {
    w.key("line").number(line);
    w.key("column").number(column);
  } else {
    w.key("line").null();
    w.key("column").null();
  }
}

// A row as an object: its place, then its `derive` and `text` under the
// keys given.
void json_place_row(JsonWriter& w, const PlaceRow& p, const char* derive_key,
                    const char* text_key) {
  w.begin_object();
  json_place(w, p.file, p.pos.line, p.pos.column);
  // A null `derive_key` leaves the name out, as for notes, whose `derive` is empty.
  if (derive_key) w.key(derive_key).string(p.derive);
  w.key(text_key).string(p.text);
  w.end_object();
}

void json_type(JsonWriter& w, const TypeRow& t) {
  w.begin_object();
  // `package` decides for both members: they are written together or not at all.
  if (!t.package.empty()) {
    w.key("package").string(t.package);
    w.key("target").string(t.target);
  }
  w.key("file").string(t.file);
  w.key("line").number(t.line);
  if (!t.made_macro.empty()) {
    w.key("made_by").begin_object();
    w.key("macro").string(t.made_macro);
    w.key("file").string(t.made_file);
    w.key("line").number(t.made_line);
    w.end_object();
  }
  w.key("kind").string(t.kind);
  w.key("name").string(t.name);
  w.key("derives").strings(t.derives);
  w.key("cfg").strings(t.cfg);
  w.key("cfg_attr").begin_object();
  // The object is written even when no derive stands in a `cfg_attr`, and is then empty. Derives
  // outside one get no key.
  for (const DeriveUse& d : t.uses)
    if (!d.cfg_attr.empty()) w.key(derive_name(d.derive)).string(d.cfg_attr);
  w.end_object();
  if (t.wipelet) {
    w.key("options").begin_object();
    w.key("drop").boolean(t.drop);
    // Null means no override, while an empty list means an override without predicates.
    if (t.has_bound)
      w.key("bound").strings(t.bound);
    else
      w.key("bound").null();
    // Names the options in use that are deprecated: a list holding `drop`, or an empty one.
    w.key("deprecated")
        .strings(t.drop ? std::vector<std::string>{"drop"}
                        : std::vector<std::string>{});
    w.end_object();
    w.key("inferred_bounds").strings(t.inferred);
  } else {
    // Null says that options and bounds were not read, which an empty `inferred_bounds` list would
    // not: that one says none were inferred.
    w.key("options").null();
    w.key("inferred_bounds").null();
  }
  if (t.kind == "enum") {
    w.key("variants").begin_array();
    for (const VariantRow& v : t.variants) {
      w.begin_object();
      w.key("name").string(v.name);
      w.key("line").number(v.line);
      w.key("status").string(status_word(v.skipped));
      // Only the key is written here, as json_fields writes the array that is its value.
      w.key("fields");
      json_fields(w, v.fields, v.skipped);
      w.end_object();
    }
    w.end_array();
  } else {
    w.key("fields");
    json_fields(w, t.fields, false);
  }
  w.end_object();
}

// Returns the text and does not print it, because report_inputs needs the same report both for
// stdout and for comparing with a baseline.
std::string json_report(const Inputs& in, const std::vector<TypeRow>& types,
                        const Places& places) {
  std::string s;
  JsonWriter w(s);
  w.begin_object();
  w.key("format").number(kReportFormat);
  w.key("form").string(in.form);
  if (in.members.empty()) {
    w.key("workspace").null();
  } else {
    w.key("workspace").begin_object();
    w.key("members").strings(in.members);
    w.end_object();
  }
  w.break_line();
  w.key("configuration");
  config_json(w, in.build);
  w.break_line();
  w.key("types").begin_array(true);
  for (const TypeRow& t : types) json_type(w, t);
  w.end_array();
  // Each list of places, one a line.
  struct PlaceList {
    const char* key;
    // A reference, so the rows are not copied; `places` outlives the loop that uses it.
    const std::vector<PlaceRow>& rows;
    const char* derive_key;
    const char* text_key;
  };
  // The three lists share the PlaceRow type and differ in the keys their members get: `text`
  // becomes `reason`, `note` or `guarding`.
  for (const PlaceList& list :
       {PlaceList{"not_expanded", places.unseen, "derive", "reason"},
        PlaceList{"notes", places.notes, nullptr, "note"},
        PlaceList{"unset_cfg", places.unknown, "name", "guarding"}}) {
    w.break_line();
    w.key(list.key).begin_array(true);
    for (const PlaceRow& p : list.rows)
      json_place_row(w, p, list.derive_key, list.text_key);
    w.end_array();
  }
  w.break_line();
  w.key("errors").begin_array(true);
  for (const InputError& e : in.errors) {
    w.begin_object();
    json_place(w, e.file, e.line, e.column);
    w.key("message").string(e.message);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  s += '\n';
  return s;
}

}  // namespace

// Gathers the rows of all files, then makes one report, and returns the status for the run. With a
// baseline, the report is compared and not printed here, and `json` has no effect.
int report_inputs(Inputs& in, bool json, const std::string& baseline,
                  Annotate annotate) {
  std::vector<TypeRow> types;
  Places places;
  std::vector<PlaceRow>& unseen = places.unseen;
  std::vector<PlaceRow>& notes = places.notes;
  // Has to run before the loop below, which copies the notes into rows.
  prune_notes(in);
  for (const auto& unit : in.files) {
    const ScannedFile& file = unit->scan;
    for (const ScannedItem& item : file.items) {
      TypeRow row;
      try {
        // The row is kept only if describe succeeds. One left half filled by a failed derive is
        // dropped, and its errors are already in `in`.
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
    for (const UnknownCfgUse& u : file.unknown_cfg)
      places.unknown.push_back(
          PlaceRow{unit->name, token_position(file, u.at), u.name, u.what});
  }
  // Stands after the loop, when describe has added its errors, and before a report is built from
  // `in`.
  note_when_no_derives(in);
  if (!baseline.empty()) {
    int changed =
        check_against(baseline, json_report(in, types, places), in, annotate);
    // A result of 1 comes before the inputs' status, which comes before any other result: 1 with a
    // status of 2 returns 1, but 0 with a status of 2 returns 2. The status is read after the
    // check, which is handed `in` as well.
    if (changed == 1) return 1;
    if (in.status != 0) return in.status;
    return changed;
  }
  if (json)
    fputs(json_report(in, types, places).c_str(), stdout);
  else
    print_markdown(in, types, places);
  return in.status;
}

}  // namespace cli
}  // namespace wl
