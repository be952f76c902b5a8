#include <quorin/stu/description.hpp>

#include <cmath>
#include <initializer_list>
#include <set>

#include <nlohmann/json.hpp>

#include <quorin/engine/blend_func.hpp>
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

// Deepest nesting of nodes below the top node, and of JSON values in a file.
constexpr int kMaxNodeDepth = 128;
constexpr int kMaxJsonDepth = 4096;
constexpr double kMaxSpeed = 1e6;
constexpr double kCoord = 1e6;  // frame values, design sizes

// The key the parser adds to an object in which a key repeats; its value is
// the first repeated key. No layout reads a key of this form.
const std::string kRepeatedKey = std::string(1, '\0') + "repeated";

// An open JSON container while parsing: the keys seen so far (objects) or the
// number of elements begun (arrays).
struct OpenValue {
  bool array = false;
  std::size_t count = 0;
  std::string key;
  std::set<std::string> keys;
  std::string repeated;  // the first key given twice
};

// The JSON pointer of the value being read ("/root/children/0/props").
std::string pointerOf(const std::vector<OpenValue>& open) {
  // Very deep pointers keep their first and last levels.
  constexpr std::size_t kHead = 12, kTail = 6;
  std::string out;
  for (std::size_t i = 0; i < open.size(); ++i) {
    if (open.size() > kHead + kTail && i == kHead) {
      out += "/...";
      i = open.size() - kTail;
    }
    out += '/';
    if (open[i].array) {
      // Inner containers were counted when they began; the value being read was not.
      const std::size_t n = open[i].count;
      out += std::to_string(i + 1 == open.size() || n == 0 ? n : n - 1);
    } else {
      for (char c : open[i].key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    }
  }
  return out.empty() ? "/" : out;
}

// Parses JSON, marking objects with repeated keys and refusing deep nesting.
json parseJson(std::string_view text, std::string_view source) {
  std::vector<OpenValue> open;
  const json::parser_callback_t mark = [&](int depth, json::parse_event_t event, json& parsed) {
    using E = json::parse_event_t;
    if (depth > kMaxJsonDepth)
      throw Error(std::string(source) + ": " + pointerOf(open) + ": JSON nested deeper than " +
                  std::to_string(kMaxJsonDepth) + " levels");
    if ((event == E::object_start || event == E::array_start || event == E::value) &&
        !open.empty() && open.back().array)
      ++open.back().count;
    switch (event) {
      case E::object_start:
      case E::array_start:
        open.emplace_back().array = event == E::array_start;
        break;
      case E::key: {
        OpenValue& o = open.back();
        o.key = parsed.get<std::string>();
        if (!o.keys.insert(o.key).second && o.repeated.empty()) o.repeated = o.key;
        break;
      }
      case E::object_end:
        if (!open.back().repeated.empty()) parsed[kRepeatedKey] = open.back().repeated;
        open.pop_back();
        break;
      case E::array_end:
        open.pop_back();
        break;
      case E::value:
        break;
    }
    return true;
  };
  try {
    return json::parse(text, mark);
  } catch (const json::exception& e) {
    std::string what = e.what();
    if (what.starts_with("[json.exception.")) what.erase(0, what.find("] ") + 2);
    throw Error(std::string(source) + ": invalid JSON at " + pointerOf(open) + ": " + what);
  }
}

// Where a node lies: its parent's place, its index there and, once read, its
// name. Paths ("Node/UI[2]/top[0]") are built only for messages.
struct Place {
  const Place* parent = nullptr;
  std::size_t index = 0;
  const std::string* name = nullptr;
};

std::string pathOf(const Place& place) {
  std::string part;
  if (place.name) part = *place.name;
  if (!place.parent) return place.name ? part : "root";
  part += "[" + std::to_string(place.index) + "]";
  const std::string up = pathOf(*place.parent);
  return place.name ? up + "/" + part : up + part;
}

// The place named in a message: a node, or a fixed place ("animation").
struct Where {
  const Place* node = nullptr;
  std::string text;
  std::string str() const { return node ? pathOf(*node) : text; }
};

Where at(std::string text) { return Where{nullptr, std::move(text)}; }
Where at(const Place& node) { return Where{&node, {}}; }

std::string fmt(double d) {
  std::string s = std::to_string(d);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.ends_with('.')) s.pop_back();
  return s;
}

// The reader's rules on nodes, which checkNodes() checks again on a
// description however it was made. A ...Fault gives the message, or ""
// where the rule holds.

std::string depthFault(int depth) {
  if (depth <= kMaxNodeDepth) return {};
  return "nodes nested deeper than " + std::to_string(kMaxNodeDepth) + " levels below the top";
}

std::string unknownKind(std::string_view name) {
  return "unknown kind '" + std::string(name) + "'";
}

std::string topNodeFault(NodeKind kind, bool props, bool tag) {
  if (kind != NodeKind::Node) return "the top node must be of kind 'node'";
  if (props) return "the top node carries no properties";
  if (tag) return "the top node carries no tag";
  return {};
}

// Whether a property, set or not, breaks the rules on a node of the kind;
// and the message when it does.
bool propertyBreaks(const PropertyDef& def, NodeKind kind, bool set) {
  return set ? !(def.kinds & kindBit(kind)) : (def.required & kindBit(kind)) != 0;
}
std::string propertyFault(const PropertyDef& def, NodeKind kind, bool set) {
  if (!set) return "missing required property '" + std::string(def.key) + "'";
  return "property '" + std::string(def.key) + "' does not apply to kind '" +
         std::string(engine::kindName(kind)) + "'";
}

std::string givenTwice(std::string_view key, std::string_view inside) {
  return "key '" + std::string(key) + "' given twice" +
         (inside.empty() ? "" : " in '" + std::string(inside) + "'");
}

std::string duplicateLabel(const std::string& label) { return "duplicate label '" + label + "'"; }

struct Reader {
  std::string_view source;

  [[noreturn]] void fail(const Where& where, const std::string& what) const {
    throw Error(std::string(source) + ": " + where.str() + ": " + what);
  }

  // Rejects a repeated key and every key not in `allowed`.
  void keys(const json& obj, const Where& where, std::initializer_list<std::string_view> allowed,
            const std::string& inside = {}) const {
    if (const auto it = obj.find(kRepeatedKey); it != obj.end() && it->is_string())
      fail(where, givenTwice(it->get<std::string>(), inside));
    if (allowed.size() == 0) return;
    const std::string in = inside.empty() ? "" : " in '" + inside + "'";
    for (const auto& [key, _] : obj.items()) {
      bool known = false;
      for (std::string_view a : allowed) known = known || key == a;
      if (!known) fail(where, "unknown key '" + key + "'" + in);
    }
  }

  const json& need(const json& obj, const char* key, const Where& where) const {
    const auto it = obj.find(key);
    if (it == obj.end()) fail(where, std::string("missing '") + key + "'");
    return *it;
  }

  double number(const json& j, const Where& where, const std::string& key, double lo,
                double hi) const {
    if (!j.is_number()) fail(where, "'" + key + "' must be a number");
    const double d = j.get<double>();
    if (!(d >= lo && d <= hi))
      fail(where, "'" + key + "' must be from " + fmt(lo) + " to " + fmt(hi));
    return d;
  }

  int whole(const json& j, const Where& where, const std::string& key, double lo, double hi) const {
    if (!j.is_number()) fail(where, "'" + key + "' must be a number");
    const double d = j.get<double>();
    if (d != std::floor(d) || !(d >= lo && d <= hi))
      fail(where, "'" + key + "' must be a whole number from " + fmt(lo) + " to " + fmt(hi));
    return static_cast<int>(d);
  }

  void numbers(const json& j, std::size_t n, PropValue& out, const Where& where,
               const std::string& key, double lo, double hi, bool whole) const {
    if (!j.is_array() || j.size() != n)
      fail(where, "'" + key + "' must be an array of " + std::to_string(n) + " numbers");
    for (std::size_t i = 0; i < n; ++i)
      out.v[i] = whole ? this->whole(j[i], where, key, lo, hi) : number(j[i], where, key, lo, hi);
  }

  PropValue value(const PropertyDef& def, const json& j, const Where& where) const {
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
        v.number = number(j, where, key, def.lo, def.hi);
        break;
      case ValueType::String:
        if (!j.is_string()) fail(where, "'" + key + "' must be a string");
        v.text = j.get<std::string>();
        if (static_cast<double>(v.text.size()) < def.lo)
          fail(where, "'" + key + "' must not be empty");
        break;
      case ValueType::Pair:
        numbers(j, 2, v, where, key, def.lo, def.hi, false);
        break;
      case ValueType::Color3:
        numbers(j, 3, v, where, key, 0, 255, true);
        break;
      case ValueType::Color4:
        numbers(j, 4, v, where, key, 0, 255, true);
        break;
      case ValueType::Rect:
        numbers(j, 4, v, where, key, def.lo, def.hi, false);
        break;
      case ValueType::Blend:
        numbers(j, 2, v, where, key, def.lo, def.hi, true);
        for (int i = 0; i < 2; ++i)
          if (!engine::BlendFunc::isFactor(static_cast<std::uint32_t>(v.v[i])))
            fail(where, "'" + key + "': " + fmt(v.v[i]) + " is no OpenGL blend factor");
        break;
      case ValueType::BoolPair:
        if (!j.is_array() || j.size() != 2 || !j[0].is_boolean() || !j[1].is_boolean())
          fail(where, "'" + key + "' must be an array of two booleans");
        v.v[0] = j[0].get<bool>();
        v.v[1] = j[1].get<bool>();
        break;
      case ValueType::Outline: {
        if (!j.is_object()) fail(where, "'" + key + "' must be an object");
        keys(j, where, {"color", "width"}, key);
        numbers(need(j, "color", where), 4, v, where, key + ".color", 0, 255, true);
        v.number = number(need(j, "width", where), where, key + ".width", def.lo, def.hi);
        break;
      }
      case ValueType::Margins: {
        if (!j.is_object()) fail(where, "'" + key + "' must be an object");
        keys(j, where, {"left", "right", "top", "bottom"}, key);
        static constexpr const char* kSides[] = {"left", "right", "top", "bottom"};
        for (int i = 0; i < 4; ++i)
          v.v[i] = number(need(j, kSides[i], where), where, key + "." + kSides[i], def.lo, def.hi);
        break;
      }
    }
    return v;
  }

  void props(const json& props, NodeDesc& d, const Where& where) const {
    if (!props.is_object()) fail(where, "'props' must be an object");
    keys(props, where, {}, "props");
    for (const auto& [key, _] : props.items())
      if (!findProperty(key)) fail(where, "unknown property '" + key + "'");
    for (const PropertyDef& def : propertyTable()) {
      const auto it = props.find(def.key);
      if (propertyBreaks(def, d.kind, it != props.end()))
        fail(where, propertyFault(def, d.kind, it != props.end()));
      if (it != props.end()) d.props.emplace_back(&def, value(def, *it, where));
    }
  }

  NodeDesc node(const json& j, Place& place, int depth, std::set<std::string>& labels) const {
    if (const std::string f = depthFault(depth); !f.empty()) fail(at(place), f);
    if (!j.is_object()) fail(at(place), "a node must be an object");
    const bool isRoot = !place.parent;
    NodeDesc d;
    const auto name = j.find("name");
    if (name == j.end() || !name->is_string()) fail(at(place), "missing string 'name'");
    d.name = name->get<std::string>();
    place.name = &d.name;
    const Where where = at(place);
    keys(j, where, {"kind", "name", "tag", "label", "props", "children"});
    const auto kindKey = j.find("kind");
    if (kindKey == j.end() || !kindKey->is_string()) fail(where, "missing string 'kind'");
    const auto kind = kindFromName(kindKey->get<std::string>());
    if (!kind) fail(where, unknownKind(kindKey->get<std::string>()));
    d.kind = *kind;
    if (const auto tag = j.find("tag"); tag != j.end())
      d.tag = whole(*tag, where, "tag", INT32_MIN + 1, INT32_MAX);
    if (const auto label = j.find("label"); label != j.end()) {
      if (!label->is_string() || label->get<std::string>().empty())
        fail(where, "'label' must be a non-empty string");
      d.label = label->get<std::string>();
      if (!labels.insert(d.label).second) fail(where, duplicateLabel(d.label));
    }
    const auto props = j.find("props");
    if (isRoot) {
      const bool some = props != j.end() && !(props->is_object() && props->empty());
      if (const std::string f = topNodeFault(d.kind, some, d.tag.has_value()); !f.empty())
        fail(where, f);
    } else {
      this->props(props != j.end() ? *props : json::object(), d, where);
    }
    if (const auto kids = j.find("children"); kids != j.end()) {
      if (!kids->is_array()) fail(where, "'children' must be an array");
      d.children.reserve(kids->size());
      for (std::size_t i = 0; i < kids->size(); ++i) {
        Place child{&place, i, nullptr};
        d.children.push_back(node((*kids)[i], child, depth + 1, labels));
      }
    }
    place.name = nullptr;  // `d` moves on return
    return d;
  }

  TimelineDesc timeline(const json& t, const std::string& where,
                        const std::set<std::string>& labels) const {
    const Where w = at(where);
    if (!t.is_object()) fail(w, "must be an object");
    keys(t, w, {"kind", "target", "frames"});
    TimelineDesc td;
    const json& kind = need(t, "kind", w);
    if (!kind.is_string()) fail(w, "'kind' must be a string");
    if (kind == "PositionTimeline")
      td.kind = engine::TimelineKind::Position;
    else if (kind == "ScaleTimeline")
      td.kind = engine::TimelineKind::Scale;
    else if (kind == "RotationSkewTimeline")
      td.kind = engine::TimelineKind::RotationSkew;
    else
      fail(w, "unknown timeline kind " + kind.dump());
    const json& target = need(t, "target", w);
    if (!target.is_string()) fail(w, "'target' must be a string");
    if (!labels.count(target.get<std::string>()))
      fail(w, "target " + target.dump() + " is the label of no node");
    td.target = target.get<std::string>();
    const json& frames = need(t, "frames", w);
    if (!frames.is_array()) fail(w, "'frames' must be an array");
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const Where fw = at(where + ".frames[" + std::to_string(k) + "]");
      const json& f = frames[k];
      if (!f.is_object()) fail(fw, "must be an object");
      keys(f, fw, {"index", "tween", "tweenType", "x", "y"});
      engine::Frame fr;
      fr.index = whole(need(f, "index", fw), fw, "index", 0, INT32_MAX);
      if (!td.frames.empty() && fr.index <= td.frames.back().index)
        fail(fw, "frame index " + std::to_string(fr.index) + " does not follow " +
                     std::to_string(td.frames.back().index) +
                     " (frames go by rising index, one per index)");
      const json& tween = need(f, "tween", fw);
      if (!tween.is_boolean()) fail(fw, "'tween' must be true or false");
      fr.tween = tween.get<bool>();
      fr.tweenType = whole(need(f, "tweenType", fw), fw, "tweenType", 0, 255);
      fr.x = number(need(f, "x", fw), fw, "x", -kCoord, kCoord);
      fr.y = number(need(f, "y", fw), fw, "y", -kCoord, kCoord);
      td.frames.push_back(fr);
    }
    return td;
  }

  LayoutDesc layout(const json& top) const {
    const Where w = at("top level");
    if (!top.is_object()) fail(w, "must be an object");
    keys(top, w, {"module", "style", "file", "designSize", "root", "animation", "timelines"});

    LayoutDesc d;
    const json& module = need(top, "module", w);
    if (!module.is_string() || module.get<std::string>().empty())
      fail(w, "'module' must be a non-empty string");
    d.module = module.get<std::string>();
    const json& style = need(top, "style", w);
    if (style == "plain")
      d.style = LayoutStyle::Plain;
    else if (style == "keyed")
      d.style = LayoutStyle::Keyed;
    else
      fail(w, "'style' must be \"plain\" or \"keyed\"");
    const json& file = need(top, "file", w);
    if (!file.is_string() || file.get<std::string>().empty())
      fail(w, "'file' must be a non-empty string");
    d.file = file.get<std::string>();
    if (const auto ds = top.find("designSize"); ds != top.end()) {
      PropValue v;
      numbers(*ds, 2, v, w, "designSize", 0, kCoord, false);
      if (v.v[0] <= 0 || v.v[1] <= 0) fail(w, "'designSize' must be two positive numbers");
      d.designSize = engine::Size{v.v[0], v.v[1]};
    }

    const Where aw = at("animation");
    const json& anim = need(top, "animation", w);
    if (!anim.is_object()) fail(aw, "must be an object");
    keys(anim, aw, {"duration", "speed"});
    d.duration = whole(need(anim, "duration", aw), aw, "duration", 0, INT32_MAX);
    d.speed = number(need(anim, "speed", aw), aw, "speed", 0, kMaxSpeed);
    if (d.speed <= 0) fail(aw, "'speed' must be above 0");

    std::set<std::string> labels;
    Place root;
    d.root = node(need(top, "root", w), root, 0, labels);

    if (const auto list = top.find("timelines"); list != top.end()) {
      if (!list->is_array()) fail(at("timelines"), "must be an array");
      for (std::size_t i = 0; i < list->size(); ++i)
        d.timelines.push_back(timeline((*list)[i], "timelines[" + std::to_string(i) + "]", labels));
    }
    return d;
  }
};

// The reader's rules on nodes, over a description's tree.
struct NodeChecker {
  const LayoutDesc& desc;
  std::set<std::string_view> labels;

  [[noreturn]] void fail(const Place& place, const std::string& what) const {
    throw Error(desc.module + ": " + pathOf(place) + ": " + what);
  }

  // The properties each kind has and needs, as masks of the table.
  struct KindRules {
    PropertyMask has[engine::kNodeKindCount] = {}, needs[engine::kNodeKindCount] = {};
  };
  static const KindRules& kindRules() {
    static const KindRules rules = [] {
      KindRules r;
      const auto table = propertyTable();
      for (std::size_t i = 0; i < table.size(); ++i)
        for (int k = 0; k < engine::kNodeKindCount; ++k) {
          const KindMask kind = kindBit(static_cast<NodeKind>(k));
          if (table[i].kinds & kind) r.has[k] |= PropertyMask{1} << i;
          if (table[i].required & kind) r.needs[k] |= PropertyMask{1} << i;
        }
      return r;
    }();
    return rules;
  }

  void node(const NodeDesc& d, Place& place, int depth) {
    if (const std::string f = depthFault(depth); !f.empty()) fail(place, f);
    place.name = &d.name;
    const int kind = static_cast<int>(d.kind);
    if (kind >= engine::kNodeKindCount) fail(place, unknownKind("#" + std::to_string(kind)));
    if (!isLayoutKind(d.kind)) fail(place, unknownKind(engine::kindName(d.kind)));
    if (!d.label.empty() && !labels.insert(d.label).second) fail(place, duplicateLabel(d.label));
    if (!place.parent) {
      if (const std::string f = topNodeFault(d.kind, !d.props.empty(), d.tag.has_value());
          !f.empty())
        fail(place, f);
    } else {
      PropertyMask set = 0;
      for (std::size_t i = 0; i < d.props.size(); ++i) {
        const int at = propertyIndex(d.props[i].first);
        if (at < 0) fail(place, "props[" + std::to_string(i) + "] is no property of the table");
        const PropertyMask bit = PropertyMask{1} << at;
        if (set & bit) fail(place, givenTwice(d.props[i].first->key, "props"));
        set |= bit;
      }
      const KindRules& rules = kindRules();
      if ((set & ~rules.has[kind]) || (rules.needs[kind] & ~set)) {
        const auto table = propertyTable();
        for (std::size_t i = 0; i < table.size(); ++i)
          if (propertyBreaks(table[i], d.kind, (set >> i) & 1))
            fail(place, propertyFault(table[i], d.kind, (set >> i) & 1));
      }
    }
    for (std::size_t i = 0; i < d.children.size(); ++i) {
      Place child{&place, i, nullptr};
      node(d.children[i], child, depth + 1);
    }
  }
};

const NodeDesc* findPath(const NodeDesc& at, const NodeDesc& node, std::string& path) {
  if (&at == &node) return &at;
  for (std::size_t i = 0; i < at.children.size(); ++i) {
    const std::size_t keep = path.size();
    path += "/" + at.children[i].name + "[" + std::to_string(i) + "]";
    if (findPath(at.children[i], node, path)) return &node;
    path.resize(keep);
  }
  return nullptr;
}

}  // namespace

std::string nodePath(const LayoutDesc& desc, const NodeDesc& node) {
  std::string path = desc.root.name;
  return findPath(desc.root, node, path) ? path : std::string();
}

void checkNodes(const LayoutDesc& desc) {
  NodeChecker checker{desc, {}};
  Place root;
  checker.node(desc.root, root, 0);
}

LayoutDesc parseLayout(std::string_view text, std::string_view source) {
  const Reader r{source};
  try {
    LayoutDesc d = r.layout(parseJson(text, source));
    prepare(d);
    return d;
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    // A fault of the reader itself; still reported against the file.
    throw Error(std::string(source) + ": cannot read the layout: " + e.what());
  }
}

}  // namespace quorin::stu
