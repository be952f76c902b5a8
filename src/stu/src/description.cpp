#include <quorin/stu/description.hpp>

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include <quorin/error.hpp>

#include "properties.hpp"

namespace quorin::stu {

using json = nlohmann::json;
using engine::NodeKind;

const PropValue* NodeDesc::find(std::string_view key) const {
  for (const auto& [def, value] : props)
    if (def->key == key) return &value;
  return nullptr;
}

namespace {

struct Reader {
  std::string_view source;

  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw Error(std::string(source) + ": " + where + ": " + what);
  }

  double number(const json& j, const std::string& where, const std::string& key) const {
    if (!j.is_number()) fail(where, "'" + key + "' must be a number");
    return j.get<double>();
  }

  int whole(const json& j, const std::string& where, const std::string& key, int lo, int hi) const {
    const double d = number(j, where, key);
    if (d != std::floor(d) || d < lo || d > hi)
      fail(where, "'" + key + "' must be a whole number from " + std::to_string(lo) + " to " +
                      std::to_string(hi));
    return static_cast<int>(d);
  }

  void numbers(const json& j, std::size_t n, PropValue& out, const std::string& where,
               const std::string& key, bool bytes) const {
    if (!j.is_array() || j.size() != n)
      fail(where, "'" + key + "' must be an array of " + std::to_string(n) + " numbers");
    for (std::size_t i = 0; i < n; ++i)
      out.v[i] = bytes ? whole(j[i], where, key, 0, 255) : number(j[i], where, key);
  }

  PropValue value(const PropertyDef& def, const json& j, const std::string& where) const {
    const std::string key(def.key);
    PropValue v;
    switch (def.type) {
      case ValueType::Bool:
        if (!j.is_boolean()) fail(where, "'" + key + "' must be true or false");
        v.flag = j.get<bool>();
        break;
      case ValueType::Int:
        v.number = whole(j, where, key, def.lo, def.hi);
        break;
      case ValueType::Number:
        v.number = number(j, where, key);
        break;
      case ValueType::String:
        if (!j.is_string()) fail(where, "'" + key + "' must be a string");
        v.text = j.get<std::string>();
        break;
      case ValueType::Pair:
        numbers(j, 2, v, where, key, false);
        break;
      case ValueType::Color3:
        numbers(j, 3, v, where, key, true);
        break;
      case ValueType::Color4:
        numbers(j, 4, v, where, key, true);
        break;
      case ValueType::Rect:
        numbers(j, 4, v, where, key, false);
        break;
      case ValueType::BoolPair:
        if (!j.is_array() || j.size() != 2 || !j[0].is_boolean() || !j[1].is_boolean())
          fail(where, "'" + key + "' must be an array of two booleans");
        v.v[0] = j[0].get<bool>();
        v.v[1] = j[1].get<bool>();
        break;
      case ValueType::Outline: {
        if (!j.is_object()) fail(where, "'" + key + "' must be an object");
        for (const auto& [k, _] : j.items())
          if (k != "color" && k != "width") fail(where, "unknown key '" + k + "' in '" + key + "'");
        if (!j.contains("color") || !j.contains("width"))
          fail(where, "'" + key + "' needs 'color' and 'width'");
        numbers(j["color"], 4, v, where, key + ".color", true);
        v.number = number(j["width"], where, key + ".width");
        break;
      }
      case ValueType::Margins: {
        if (!j.is_object()) fail(where, "'" + key + "' must be an object");
        static constexpr const char* kSides[] = {"left", "right", "top", "bottom"};
        for (const auto& [k, _] : j.items())
          if (k != "left" && k != "right" && k != "top" && k != "bottom")
            fail(where, "unknown key '" + k + "' in '" + key + "'");
        for (int i = 0; i < 4; ++i) {
          if (!j.contains(kSides[i])) fail(where, "'" + key + "' needs '" + kSides[i] + "'");
          v.v[i] = number(j[kSides[i]], where, key + "." + kSides[i]);
        }
        break;
      }
    }
    return v;
  }

  NodeDesc node(const json& j, const std::string& parentPath, std::size_t index, bool isRoot,
                std::set<std::string>& labels) const {
    std::string where =
        parentPath.empty() ? "root" : parentPath + "[" + std::to_string(index) + "]";
    if (!j.is_object()) fail(where, "a node must be an object");
    NodeDesc d;
    if (!j.contains("name") || !j["name"].is_string()) fail(where, "missing string 'name'");
    d.name = j["name"].get<std::string>();
    where = parentPath.empty() ? d.name : parentPath + "/" + d.name;
    if (!isRoot) where += "[" + std::to_string(index) + "]";
    d.path = where;
    if (!j.contains("kind") || !j["kind"].is_string()) fail(where, "missing string 'kind'");
    auto kind = kindFromName(j["kind"].get<std::string>());
    if (!kind) fail(where, "unknown kind '" + j["kind"].get<std::string>() + "'");
    d.kind = *kind;
    for (const auto& [key, value] : j.items()) {
      if (key == "kind" || key == "name") continue;
      if (key == "tag") {
        d.tag = whole(value, where, "tag", INT32_MIN + 1, INT32_MAX);
      } else if (key == "label") {
        if (!value.is_string() || value.get<std::string>().empty())
          fail(where, "'label' must be a non-empty string");
        d.label = value.get<std::string>();
        if (!labels.insert(d.label).second) fail(where, "duplicate label '" + d.label + "'");
      } else if (key == "props") {
        if (!value.is_object()) fail(where, "'props' must be an object");
      } else if (key == "children") {
        if (!value.is_array()) fail(where, "'children' must be an array");
      } else {
        fail(where, "unknown key '" + key + "'");
      }
    }
    const std::uint32_t mine = kindBit(d.kind);
    if (isRoot) {
      if (d.kind != NodeKind::Node) fail(where, "the top node must be of kind 'node'");
      if (j.contains("props") && !j["props"].empty())
        fail(where, "the top node carries no properties");
      if (d.tag) fail(where, "the top node carries no tag");
    } else if (j.contains("props")) {
      const json& props = j["props"];
      for (const PropertyDef& def : propertyTable()) {
        if (!props.contains(def.key)) {
          if (def.required & mine)
            fail(where, "missing required property '" + std::string(def.key) + "'");
          continue;
        }
        if (!(def.kinds & mine))
          fail(where, "property '" + std::string(def.key) + "' does not apply to kind '" +
                          std::string(engine::kindName(d.kind)) + "'");
        d.props.emplace_back(&def, value(def, props[std::string(def.key)], where));
      }
      for (const auto& [key, _] : props.items())
        if (!findProperty(key)) fail(where, "unknown property '" + key + "'");
    } else {
      for (const PropertyDef& def : propertyTable())
        if (def.required & mine)
          fail(where, "missing required property '" + std::string(def.key) + "'");
    }
    if (j.contains("children")) {
      const json& kids = j["children"];
      d.children.reserve(kids.size());
      for (std::size_t i = 0; i < kids.size(); ++i)
        d.children.push_back(node(kids[i], where, i, false, labels));
    }
    return d;
  }
};

const json& need(const Reader& r, const json& top, const char* key) {
  if (!top.contains(key)) r.fail("top level", std::string("missing '") + key + "'");
  return top[key];
}

}  // namespace

LayoutDesc parseLayout(std::string_view text, std::string_view source) {
  Reader r{source};
  json top;
  try {
    top = json::parse(text);
  } catch (const json::parse_error& e) {
    throw Error(std::string(source) + ": invalid JSON: " + e.what());
  }
  if (!top.is_object()) r.fail("top level", "must be an object");
  for (const auto& [key, _] : top.items())
    if (key != "module" && key != "style" && key != "file" && key != "designSize" &&
        key != "root" && key != "animation" && key != "timelines")
      r.fail("top level", "unknown key '" + key + "'");

  LayoutDesc d;
  const json& module = need(r, top, "module");
  if (!module.is_string()) r.fail("top level", "'module' must be a string");
  d.module = module.get<std::string>();
  const json& style = need(r, top, "style");
  if (style == "plain")
    d.style = LayoutStyle::Plain;
  else if (style == "keyed")
    d.style = LayoutStyle::Keyed;
  else
    r.fail("top level", "'style' must be \"plain\" or \"keyed\"");
  const json& file = need(r, top, "file");
  if (!file.is_string() || file.get<std::string>().empty())
    r.fail("top level", "'file' must be a non-empty string");
  d.file = file.get<std::string>();

  if (top.contains("designSize")) {
    const json& ds = top["designSize"];
    if (!ds.is_array() || ds.size() != 2 || !ds[0].is_number() || !ds[1].is_number() ||
        !(ds[0].get<double>() > 0) || !(ds[1].get<double>() > 0) ||
        !std::isfinite(ds[0].get<double>()) || !std::isfinite(ds[1].get<double>()))
      r.fail("top level", "'designSize' must be an array of two positive numbers");
    d.designSize = engine::Size{ds[0].get<double>(), ds[1].get<double>()};
  }

  const json& anim = need(r, top, "animation");
  if (!anim.is_object()) r.fail("animation", "must be an object");
  for (const auto& [key, _] : anim.items())
    if (key != "duration" && key != "speed") r.fail("animation", "unknown key '" + key + "'");
  d.duration = r.whole(need(r, anim, "duration"), "animation", "duration", 0, INT32_MAX);
  d.speed = r.number(need(r, anim, "speed"), "animation", "speed");

  std::set<std::string> labels;
  d.root = r.node(need(r, top, "root"), "", 0, true, labels);

  if (top.contains("timelines")) {
    const json& list = top["timelines"];
    if (!list.is_array()) r.fail("timelines", "must be an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = "timelines[" + std::to_string(i) + "]";
      const json& t = list[i];
      if (!t.is_object()) r.fail(where, "must be an object");
      for (const auto& [key, _] : t.items())
        if (key != "kind" && key != "target" && key != "frames")
          r.fail(where, "unknown key '" + key + "'");
      TimelineDesc td;
      const json& kind = need(r, t, "kind");
      if (kind == "PositionTimeline")
        td.kind = engine::TimelineKind::Position;
      else if (kind == "ScaleTimeline")
        td.kind = engine::TimelineKind::Scale;
      else if (kind == "RotationSkewTimeline")
        td.kind = engine::TimelineKind::RotationSkew;
      else
        r.fail(where, "unknown timeline kind " + kind.dump());
      const json& target = need(r, t, "target");
      if (!target.is_string() || !labels.count(target.get<std::string>()))
        r.fail(where, "target " + target.dump() + " is the label of no node");
      td.target = target.get<std::string>();
      const json& frames = need(r, t, "frames");
      if (!frames.is_array()) r.fail(where, "'frames' must be an array");
      for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::string fw = where + ".frames[" + std::to_string(k) + "]";
        const json& f = frames[k];
        if (!f.is_object()) r.fail(fw, "must be an object");
        for (const auto& [key, _] : f.items())
          if (key != "index" && key != "tween" && key != "tweenType" && key != "x" && key != "y")
            r.fail(fw, "unknown key '" + key + "'");
        engine::Frame fr;
        fr.index = r.whole(need(r, f, "index"), fw, "index", 0, INT32_MAX);
        const json& tween = need(r, f, "tween");
        if (!tween.is_boolean()) r.fail(fw, "'tween' must be true or false");
        fr.tween = tween.get<bool>();
        fr.tweenType = r.whole(need(r, f, "tweenType"), fw, "tweenType", 0, 255);
        fr.x = r.number(need(r, f, "x"), fw, "x");
        fr.y = r.number(need(r, f, "y"), fw, "y");
        td.frames.push_back(fr);
      }
      d.timelines.push_back(std::move(td));
    }
  }
  return d;
}

}  // namespace quorin::stu
