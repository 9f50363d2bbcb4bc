/*
 * Compares the report of an earlier audit, the baseline, with the one just made and prints what
 * changed for each type. `check_against` reads both, refuses a baseline that is malformed or was
 * made under other conditions, then pairs the types of the two reports by `key_of`. Each pair goes
 * through `diff_type`, which hands fields and variants to `diff_members`. Types without a partner
 * count as gone or new. Each finding lands in one `Changes`, whose failing list alone decides
 * between exit status 0 and 3, while status 1 means that no comparison was made.
 */
#include "cli/audit_check.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "cli/cli_io.h"
#include "cli/inputs.h"
#include "cli/json_value.h"

namespace wl {
namespace cli {
namespace {

using json::Value;

// A change: `FILE:LINE` and what changed.
struct Change {
  std::string where, what;
};

// Both lists keep the order in which the changes were found, which is also the order they are
// printed in, failing ones first.
struct Changes {
  std::vector<Change> failing, info;

  void add(bool fails, const std::string& where, const std::string& what) {
    (fails ? failing : info).push_back(Change{where, what});
  }
};

// A workflow command's value, escaped so that no file or type name can end
// it or start another: `%`, CR and LF always, `:` and `,` in a property.
std::string escaped(const std::string& s, bool property) {
  std::string out;
  // One pass over the input, so the `%` of an inserted escape is not escaped again: as a property
  // `a:b%` becomes `a%3Ab%25`, as a message `a:b%25`.
  for (char c : s) {
    if (c == '%')
      out += "%25";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else if (property && c == ':')
      out += "%3A";
    else if (property && c == ',')
      out += "%2C";
    else
      out += c;
  }
  return out;
}

// `::error file=F,line=L::WHAT`: the place is `where` split at its last `:`.
std::string workflow_command(const char* kind, const Change& c) {
  // The last colon, because a path may hold one itself: `C:\a.rs:12` gives the file `C:\a.rs` and
  // the line `12`. Without any colon the whole text is the file and the line stays empty.
  size_t colon = c.where.rfind(':');
  std::string file = c.where.substr(0, colon);
  std::string line =
      colon == std::string::npos ? "" : c.where.substr(colon + 1);
  return std::string("::") + kind + " file=" + escaped(file, true) +
         ",line=" + escaped(line, true) + "::" + escaped(c.what, false) + "\n";
}

// `none` stands for a value that is not a list at all. An empty list gives two quote characters
// instead, so an absent list and an empty one read, and compare, as different.
std::string joined(const Value& list, const char* none) {
  if (list.type != Value::Type::Array) return none;
  std::string s;
  for (const Value& v : list.items) s += (s.empty() ? "" : ", ") + v.str;
  return s.empty() ? std::string("\"\"") : s;
}

bool contains(const Value& list, const std::string& s) {
  for (const Value& v : list.items)
    if (v.str == s) return true;
  return false;
}

// What identifies a type from one report to the next: its crate target and
// path (or, for files given by name, its file), and its cfg predicates.
std::string key_of(const Value& t) {
  // The parts are joined with newlines so that neighbouring names cannot run together: `ab` + `c`
  // and `a` + `bc` stay distinct. The cfg predicates count in their order. The line is left out,
  // so a type that only moved within its file keeps its key.
  std::string k = t["package"].is_null()
                      ? t["file"].str
                      : t["package"].str + "\n" + t["target"].str;
  k += "\n" + t["name"].str;
  for (const Value& c : t["cfg"].items) k += "\n" + c.str;
  return k;
}

// The line is passed apart from the type because fields and variants have lines of their own but
// take their file from the type `t`.
std::string where(const Value& t, const Value& line) {
  // A baseline is outside input: a line past any file's (or not a number
  // at all) is shown as 0, not converted out of range.
  double n = line.number;
  long shown = n >= 0 && n <= 4294967295.0 ? static_cast<long>(n) : 0;
  return t["file"].str + ":" + std::to_string(shown);
}

// Returns the first entry of that name, as a pointer into `list` that is valid only while the list
// is unchanged, or null if there is none.
const Value* find_named(const Value& list, const std::string& name) {
  for (const Value& v : list.items)
    if (v["name"].str == name) return &v;
  return nullptr;
}

// Fields (or variants) `was` against `now`, named `prefix` + name +
// `suffix`: each newly skipped one fails, as does a new skipped one.
void diff_members(const Value& type, const Value& was, const Value& now,
                  const std::string& prefix, const char* kind, Changes& out) {
  // Members are paired by name alone, so a renamed field shows up twice: as new here and as
  // removed in the loop below.
  for (const Value& n : now.items) {
    std::string name = prefix + n["name"].str;
    const std::string& status = n["status"].str;
    const Value* w = find_named(was, n["name"].str);
    if (!w) {
      out.add(status == "skipped", where(type, n["line"]),
              name + ": new " + kind + ", " + status);
    } else if (w->operator[]("status").str != status) {
      // The two statuses differ here, so `skipped` now means that the member was wiped before,
      // which fails. The other way, `skipped -> wiped`, is information.
      out.add(status == "skipped", where(type, n["line"]),
              name + ": " + w->operator[]("status").str + " -> " + status);
    }
  }
  // A removed member has no line in the current report, so the change is placed at the line of its
  // type.
  for (const Value& w : was.items)
    if (!find_named(now, w["name"].str))
      out.add(false, where(type, type["line"]),
              prefix + w["name"].str + ": " + kind + " removed");
}

void diff_type(const Value& was, const Value& now, Changes& out) {
  const std::string& name = now["name"].str;
  std::string at = where(now, now["line"]);
  // Any shift of the line counts as a move, even one caused by edits above the type, so this is
  // never a failure.
  if (was["file"].str != now["file"].str ||
      was["line"].number != now["line"].number)
    out.add(false, at, name + ": moved from " + where(was, was["line"]));
  // Only a derive that is gone makes the change fail: `A, B -> A` fails, `A -> A, B` is
  // information, and so is a mere change of order, which alters the joined text but loses nothing.
  bool lost = false;
  for (const Value& d : was["derives"].items)
    lost |= !contains(now["derives"], d.str);
  if (joined(was["derives"], "") != joined(now["derives"], ""))
    out.add(lost, at,
            name + ": derives " + joined(was["derives"], "nothing") + " -> " +
                joined(now["derives"], "nothing"));
  const Value& wo = was["options"];
  const Value& no = now["options"];
  if (!wo.is_null() && !no.is_null()) {
    std::string wb = joined(wo["bound"], "none"),
                nb = joined(no["bound"], "none");
    // A changed bound fails in either direction. Going from no `bound` to an empty one counts too,
    // since `joined` gives `none` for the first and a pair of quotes for the second.
    if (wb != nb) out.add(true, at, name + ": bound " + wb + " -> " + nb);
    if (wo["drop"].boolean != no["drop"].boolean)  // no longer wiped on drop
      out.add(
          wo["drop"].boolean, at,
          name + ": drop option " + (no["drop"].boolean ? "added" : "removed"));
  }
  // A bound that went away fails and a new one is information. Each loop first checks that the
  // other report has options for the type, so bounds missing there for lack of options are not
  // reported as changes.
  for (const Value& b : was["inferred_bounds"].items)
    if (!no.is_null() && !contains(now["inferred_bounds"], b.str))
      out.add(true, at, name + ": inferred bound " + b.str + " gone");
  for (const Value& b : now["inferred_bounds"].items)
    if (!wo.is_null() && !contains(was["inferred_bounds"], b.str))
      out.add(false, at, name + ": inferred bound " + b.str + " new");
  if (now["kind"].str == "enum") {
    // The variants themselves are compared first, then the fields of those found in both reports.
    // A variant skipped in both still has its fields compared.
    diff_members(now, was["variants"], now["variants"], name + "::", "variant",
                 out);
    // A variant newly skipped is one line, not one more for each field.
    for (const Value& v : now["variants"].items)
      if (const Value* w = find_named(was["variants"], v["name"].str))
        if (v["status"].str != "skipped" ||
            w->operator[]("status").str == "skipped")
          diff_members(now, w->operator[]("fields"), v["fields"],
                       name + "::" + v["name"].str + ".", "field", out);
  } else {
    diff_members(now, was["fields"], now["fields"], name + ".", "field", out);
  }
}

bool read_report(const std::string& text, Value& out, std::string& error) {
  if (!json::parse(text, out, error)) return false;
  // Only the outer shape is checked here. The entries of the baseline are checked by
  // `malformed_entry`.
  if (out["types"].type != Value::Type::Array) {
    error = "not an audit report (no \"types\" list)";
    return false;
  }
  return true;
}

// `diff_members` fails a member only on the exact word `skipped`, so any other unknown word would
// pass as harmless if it were not refused here.
bool is_status(const Value& v) {
  return v.str == "wiped" || v.str == "skipped";
}

// The first malformed entry of the baseline's types, named; empty if none.
std::string malformed_entry(const Value& types) {
  for (size_t i = 0; i < types.items.size(); ++i) {
    const Value& t = types.items[i];
    std::string at = "types[" + std::to_string(i) + "]";
    if (t["name"].type != Value::Type::String ||
        t["file"].type != Value::Type::String ||
        t["derives"].type != Value::Type::Array)
      return at + ": a type needs \"name\", \"file\" and \"derives\"";
    // The name is added only once it is known to be a string. Later messages then start like
    // `types[3] (Key)`.
    at += " (" + t["name"].str + ")";
    // Fields, variants and the fields of variants go into one flat list so that the same checks
    // serve all of them. The pointers lead into `types`, which must not change meanwhile.
    std::vector<std::pair<std::string, const Value*>> members;
    for (const Value& f : t["fields"].items) members.emplace_back("field", &f);
    for (const Value& v : t["variants"].items) {
      members.emplace_back("variant", &v);
      for (const Value& f : v["fields"].items)
        members.emplace_back("field", &f);
    }
    for (const auto& m : members) {
      const Value& e = *m.second;
      if (e["name"].type != Value::Type::String)
        return at + ": a " + m.first + " without a name";
      if (!is_status(e["status"]))
        return at + ": " + m.first + " `" + e["name"].str +
               "` has the unknown status `" + e["status"].str +
               "` (wiped or skipped)";
    }
  }
  return std::string();
}

// `a, b`, or `none` for an empty list.
std::string listed(const Value& list) {
  return list.items.empty() ? "none" : joined(list, "none");
}

// What makes the baseline's report not comparable with the one of now,
// said in one line; empty when they compare.
std::string mismatch(const Value& was, const Value& now) {
  if (was["format"].type != Value::Type::Number)
    return "it has no format version: written by an older release; write it "
           "again";
  if (was["format"].number != now["format"].number)
    return "its format is " +
           std::to_string(static_cast<long>(was["format"].number)) +
           ", this release writes " +
           std::to_string(static_cast<long>(now["format"].number));
  if (was["form"].str != now["form"].str)
    return "it was written by `" + was["form"].str + "`, this is `" +
           now["form"].str + "`";
  const Value& wm = was["workspace"]["members"];
  const Value& nm = now["workspace"]["members"];
  // One shared member is enough: `a, b` against `b, c` is comparable. If only one side lists
  // members, nothing is shared and the baseline is refused. If neither does, the check does not
  // apply.
  if (!wm.items.empty() || !nm.items.empty()) {
    bool shared = false;
    for (const Value& m : wm.items) shared |= contains(nm, m.str);
    if (!shared)
      return "it comes from another workspace (members " + listed(wm) +
             "; here " + listed(nm) + ")";
  }
  const Value& wc = was["configuration"];
  const Value& nc = now["configuration"];
  // From here on the differences are collected instead of returned at the first one, so that one
  // message names them all.
  std::string differs;
  for (const char* k : {"target", "profile"})
    if (wc[k].str != nc[k].str)
      differs += std::string(differs.empty() ? "" : ", ") + k + " " +
                 wc[k].str + " (here " + nc[k].str + ")";
  // The lists are compared as joined text, so the same cfgs in another order count as a
  // difference.
  if (listed(wc["cfg"]) != listed(nc["cfg"]))
    differs += std::string(differs.empty() ? "" : ", ") + "--cfg " +
               listed(wc["cfg"]) + " (here " + listed(nc["cfg"]) + ")";
  // A null `build_script_cfg` marks a report made without running build scripts.
  if (wc["build_script_cfg"].is_null() != nc["build_script_cfg"].is_null())
    differs += std::string(differs.empty() ? "" : ", ") +
               (nc["build_script_cfg"].is_null()
                    ? "build scripts run (here not: --build-scripts)"
                    : "build scripts not run (here run)");
  // Only packages present in both reports are compared, here and for the features below, so a run
  // that covers other packages than the baseline remains comparable.
  for (const auto& p : nc["build_script_cfg"].members) {
    const Value& w = wc["build_script_cfg"][p.first];
    if (!w.is_null() && listed(w) != listed(p.second))
      differs += std::string(differs.empty() ? "" : ", ") +
                 "build script cfgs of " + p.first + " " + listed(w) +
                 " (here " + listed(p.second) + ")";
  }
  for (const auto& p : nc["features"].members) {
    const Value& w = wc["features"][p.first];
    if (!w.is_null() && listed(w) != listed(p.second))
      differs += std::string(differs.empty() ? "" : ", ") + "features of " +
                 p.first + " " + listed(w) + " (here " + listed(p.second) + ")";
  }
  if (!differs.empty())
    return "it was written under another configuration: " + differs;
  return std::string();
}

// Whether a baseline type lies in what this run read.
bool in_scope(const Value& t, const Inputs& in) {
  // The scope entry is built as in `key_of`, package and target joined by a newline, and the two
  // must stay alike.
  if (!t["package"].is_null())
    return in.scope.count(t["package"].str + "\n" + t["target"].str) != 0;
  // For files given by name the scope holds paths: `.` covers everything, `src` covers `src` and
  // `src/a.rs` but not `src2/a.rs`, because a slash must follow the prefix. The size test comes
  // first and keeps the index within `f`.
  const std::string& f = t["file"].str;
  for (const std::string& s : in.scope)
    if (s == "." || f == s ||
        (f.size() > s.size() && f.compare(0, s.size(), s) == 0 &&
         f[s.size()] == '/'))
      return true;
  return false;
}

}  // namespace

// On an unknown word `out` is left as it was. `Annotate::Auto` cannot be asked for by name.
bool parse_annotate(const char* value, Annotate& out) {
  if (strcmp(value, "github") == 0)
    out = Annotate::Github;
  else if (strcmp(value, "none") == 0)
    out = Annotate::None;
  else
    return false;
  return true;
}

// `baseline_path` names a file, while `current` is the text of the report itself. Returns 0
// without failing changes, 3 with some, and 1 when the baseline cannot be read or compared, in
// which case nothing goes to standard output.
int check_against(const std::string& baseline_path, const std::string& current,
                  const Inputs& in, Annotate annotate) {
  std::string text, error;
  Value was, now;
  if (!read_input(baseline_path.c_str(), text, error)) {
    fprintf(stderr, "%s: cannot read the baseline %s: %s\n", program_name,
            baseline_path.c_str(), error.c_str());
    return 1;
  }
  if (!read_report(text, was, error)) {
    fprintf(stderr, "%s: %s: %s\n", program_name, baseline_path.c_str(),
            error.c_str());
    return 1;
  }
  if (!read_report(current, now, error)) {  // not reached: we wrote it
    fprintf(stderr, "%s: the report of now: %s\n", program_name, error.c_str());
    return 1;
  }
  std::string problem = malformed_entry(was["types"]);
  if (problem.empty()) {
    problem = mismatch(was, now);
    if (!problem.empty()) problem = "not comparable: " + problem;
  }
  if (!problem.empty()) {
    fprintf(stderr, "%s: the baseline %s: %s\n", program_name,
            baseline_path.c_str(), problem.c_str());
    return 1;
  }
  Changes changes;
  // `matched[i]` and `now_keys[i]` belong to the current type `i`. Types that share a key are
  // paired in order, each current one at most once: two in the baseline against three now leaves
  // the third as new.
  std::vector<bool> matched(now["types"].items.size(), false);
  std::vector<std::string> now_keys;
  for (const Value& n : now["types"].items) now_keys.push_back(key_of(n));
  for (const Value& w : was["types"].items) {
    // Without this, a run over one package would report the baseline's types from all the others
    // as gone.
    if (!in_scope(w, in)) continue;  // not chosen this time
    std::string key = key_of(w);
    const Value* n = nullptr;
    for (size_t i = 0; i < matched.size() && !n; ++i)
      if (!matched[i] && now_keys[i] == key) {
        matched[i] = true;
        n = &now["types"].items[i];
      }
    // A type without a partner has lost its derives, been renamed, or had its cfg changed. A
    // renamed one fails here and appears again below as a new type.
    if (n)
      diff_type(w, *n, changes);
    else
      changes.add(true, where(w, w["line"]),
                  w["name"].str + ": derives " + joined(w["derives"], "") +
                      " -> nothing");
  }
  // What is still unmatched exists only in the current report. The new type is information, but
  // each skipped member of it fails.
  for (size_t i = 0; i < matched.size(); ++i) {
    if (matched[i]) continue;
    const Value& n = now["types"].items[i];
    changes.add(
        false, where(n, n["line"]),
        n["name"].str + ": new type, derives " + joined(n["derives"], ""));
    // Its skipped fields and variants are new skipped ones.
    std::vector<std::pair<std::string, const Value*>> members;
    for (const Value& f : n["fields"].items)
      members.emplace_back(n["name"].str + "." + f["name"].str, &f);
    for (const Value& v : n["variants"].items) {
      members.emplace_back(n["name"].str + "::" + v["name"].str, &v);
      // A skipped variant stands for its fields, so they are not listed one by one. In a wiped
      // variant a skipped field is reported, as `E::V.f`.
      if (v["status"].str != "skipped")
        for (const Value& f : v["fields"].items)
          members.emplace_back(
              n["name"].str + "::" + v["name"].str + "." + f["name"].str, &f);
    }
    for (const auto& m : members)
      if (m.second->operator[]("status").str == "skipped")
        changes.add(true, where(n, m.second->operator[]("line")),
                    m.first + ": new, skipped");
  }
  std::string out;
  for (const Change& c : changes.failing) out += c.where + " " + c.what + "\n";
  for (const Change& c : changes.info)
    out += "info: " + c.where + " " + c.what + "\n";
  if (changes.failing.empty() && changes.info.empty())
    out += "wipelet audit: no changes from " + baseline_path + "\n";
  else
    out += "wipelet audit: " + std::to_string(changes.failing.size()) +
           " change(s) fail the check, " + std::to_string(changes.info.size()) +
           " for information (baseline " + baseline_path + ")\n";
  // The environment is asked only for `Auto`; an explicit choice stands.
  if (annotate == Annotate::Auto) {
    const char* ci = getenv("GITHUB_ACTIONS");
    annotate =
        ci && strcmp(ci, "true") == 0 ? Annotate::Github : Annotate::None;
  }
  // The workflow commands come after the plain lines and do not replace them, so each change then
  // appears twice in the output.
  if (annotate == Annotate::Github) {
    for (const Change& c : changes.failing) out += workflow_command("error", c);
    for (const Change& c : changes.info) out += workflow_command("notice", c);
  }
  fwrite(out.data(), 1, out.size(), stdout);
  return changes.failing.empty() ? 0 : 3;
}

}  // namespace cli
}  // namespace wl
