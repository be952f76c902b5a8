#pragma once
// Tables of `quorin ui` calls for the helper tests: one JSON object a line,
// the call itself plus what it must give.
//
//   "want"        the call's returns (a list)
//   "want_error"  a part of the error the call must raise
//   "want_trace"  the trace lines (a list); without it, no trace line
//   "want_props"  {node: {prop: value}}: props of env nodes after the call
//   "want_values" {node: {key: value}}: named values of env nodes ("$node"
//                 values compared by kind only: {"$kind": kind})
//   "want_children" {node: count}
//   "want_layouts" the layouts made (a list)
//   "want_console" the console lines (a list); without it, not checked
//   "want_calls"  {callback: count}
//   "want_args"   {position from 1: value}: the arguments after the call.
//                 An object is matched by the keys it lists (at any depth;
//                 null for a key that must be absent), a list element by
//                 element, anything else whole

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/gameui/helper_table.hpp>
#include <quorin/tools/ui_calls.hpp>

namespace quorin::gameui::testing {

using Json = nlohmann::ordered_json;

struct UiCase {
  std::size_t line;
  Json call;
  Json want;
};

inline std::vector<UiCase> readUiCases(const std::string& file) {
  std::vector<UiCase> out;
  std::ifstream in(std::string(QUORIN_SOURCE_DIR) + "/tests/gameui/cases/" + file);
  EXPECT_TRUE(in) << file;
  std::size_t n = 0;
  for (std::string l; std::getline(in, l);) {
    ++n;
    if (l.empty() || l[0] == '#') continue;
    UiCase c{n, Json::parse(l), Json::object()};
    for (const char* k :
         {"want", "want_error", "want_trace", "want_props", "want_values", "want_children",
          "want_layouts", "want_console", "want_calls", "want_args"}) {
      if (c.call.contains(k)) {
        c.want[k] = c.call[k];
        c.call.erase(k);
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

/// `j[key]` when `j` is an object holding `key`, else null (a const lookup of
/// a missing key is undefined).
inline const Json& member(const Json& j, const std::string& key) {
  static const Json null;
  if (!j.is_object()) return null;
  const auto it = j.find(key);
  return it == j.end() ? null : *it;
}

/// Checks `got` against `want`: an object by the keys it lists (null: the
/// key is absent or null), a list element by element, anything else whole.
inline void expectMatches(const Json& got, const Json& want, const std::string& where) {
  if (want.is_array() && got.is_array()) {
    ASSERT_EQ(got.size(), want.size()) << where << ": " << got.dump();
    for (std::size_t i = 0; i < want.size(); ++i)
      expectMatches(got[i], want[i], where + "[" + std::to_string(i + 1) + "]");
    return;
  }
  if (!want.is_object()) {
    EXPECT_EQ(got, want) << where;
    return;
  }
  if (!got.is_object()) {
    ADD_FAILURE() << where << ": " << got.dump() << " is not an object";
    return;
  }
  for (const auto& [k, v] : want.items())
    expectMatches(got.contains(k) ? got[k] : Json(), v, where + "." + k);
}

/// Runs the case and checks what it wants; the call's output goes to `output`
/// when given, for checks of the caller's own.
inline void checkUiCase(const UiCase& c, Json* output = nullptr) {
  const Json out = tools::runUiCall(c.call.dump());
  if (output) *output = out;
  const Json& w = c.want;
  if (w.contains("want_error")) {
    ASSERT_TRUE(out.contains("error")) << out.dump();
    EXPECT_NE(out["error"].get<std::string>().find(w["want_error"].get<std::string>()),
              std::string::npos)
        << out["error"];
    return;
  }
  ASSERT_FALSE(out.contains("error")) << out["error"];
  if (w.contains("want")) {
    EXPECT_EQ(member(out, "returns"), w["want"]);
  }
  const Json noLines = Json::array();
  EXPECT_EQ(member(out, "trace"), w.contains("want_trace") ? w["want_trace"] : noLines);
  if (w.contains("want_layouts")) {
    EXPECT_EQ(member(out, "layouts_made"), w["want_layouts"]);
  }
  if (w.contains("want_console")) {
    EXPECT_EQ(member(out, "console"), w["want_console"]);
  }
  if (w.contains("want_calls")) {
    for (const auto& [name, count] : w["want_calls"].items())
      EXPECT_EQ(member(member(out, "calls"), name), count) << name;
  }
  if (w.contains("want_args")) {
    for (const auto& [pos, value] : w["want_args"].items()) {
      const std::size_t i = std::stoul(pos);
      ASSERT_TRUE(i >= 1 && i <= member(out, "args_after").size()) << "argument " << pos;
      expectMatches(member(out, "args_after")[i - 1], value, "argument " + pos);
    }
  }
  const Json none = Json::object();
  const Json& wantProps = w.contains("want_props") ? w["want_props"] : none;
  const Json& wantValues = w.contains("want_values") ? w["want_values"] : none;
  const Json& wantChildren = w.contains("want_children") ? w["want_children"] : none;
  for (const auto& [node, props] : wantProps.items())
    for (const auto& [k, v] : props.items())
      EXPECT_EQ(member(member(member(member(out, "nodes"), node), "props"), k), v)
          << node << "." << k;
  for (const auto& [node, values] : wantValues.items()) {
    const Json& n = member(member(out, "nodes"), node);
    const Json got = n.contains("values") ? n["values"] : none;
    EXPECT_EQ(got.size(), values.size()) << node << ": " << got.dump();
    for (const auto& [k, v] : values.items()) {
      if (v.is_object() && v.contains("$kind"))
        EXPECT_EQ(member(member(member(got, k), "$node"), "kind"), v["$kind"]) << node << "." << k;
      else
        EXPECT_EQ(member(got, k), v) << node << "." << k;
    }
  }
  for (const auto& [node, count] : wantChildren.items()) {
    const Json& n = member(member(out, "nodes"), node);
    EXPECT_EQ(n.contains("children") ? n["children"].size() : 0, count.get<std::size_t>()) << node;
  }
}

inline void runUiCases(const std::string& file) {
  const std::vector<UiCase> cases = readUiCases(file);
  ASSERT_FALSE(cases.empty()) << file;
  for (const UiCase& c : cases) {
    SCOPED_TRACE("cases/" + file + ":" + std::to_string(c.line) + " " + c.call.dump());
    checkUiCase(c);
  }
}

/// Every helper of the table declared in <quorin/gameui/`group`.hpp> is one
/// of `called` (and the group is not empty).
inline void expectEveryHelperOf(const std::string& group, const std::set<std::string>& called,
                                const std::string& where) {
  const std::string header = "quorin/gameui/" + group + ".hpp";
  std::size_t helpers = 0;
  for (const HelperDef& d : HelperTable::get()->entries()) {
    if (d.header != header) continue;
    ++helpers;
    EXPECT_TRUE(called.count(std::string(d.name))) << d.name << " has no call in " << where;
  }
  EXPECT_GT(helpers, 0u) << header;
}

/// Every helper of the table declared in <quorin/gameui/`group`.hpp> is
/// called by at least one case of `file`.
inline void expectEveryHelperHasACase(const std::string& file, const std::string& group) {
  std::set<std::string> called;
  for (const UiCase& c : readUiCases(file)) called.insert(c.call.value("fn", ""));
  expectEveryHelperOf(group, called, file);
}

}  // namespace quorin::gameui::testing
