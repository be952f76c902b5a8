#include <quorin/stu/tree_json.hpp>

#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <quorin/engine/layout_component.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/zero/json_parse.hpp>

#include "properties.hpp"

namespace quorin::stu {

using json = nlohmann::ordered_json;
using engine::Node;
using engine::NodeKind;

namespace {

// Four decimals, as the layout files write numbers (and a rebuild reads them).
double written(double d) { return std::round(d * 10000) / 10000; }
engine::Vec2 written(engine::Vec2 v) { return {written(v.x), written(v.y)}; }
engine::Size written(engine::Size s) { return {written(s.width), written(s.height)}; }

// A number as the files write it; whole numbers as integers.
json number(double d) {
  const double r = written(d);
  if (r == std::floor(r) && std::abs(r) < 1e15) return static_cast<long long>(r);
  return r;
}

json toJson(const PropertyDef& def, const PropValue& v) {
  auto list = [&](int n) {
    json a = json::array();
    for (int i = 0; i < n; ++i) a.push_back(number(v.v[i]));
    return a;
  };
  switch (def.type) {
    case ValueType::Bool:
      return v.flag;
    case ValueType::Int:
    case ValueType::Number:
      return number(v.number);
    case ValueType::String:
      return v.text;
    case ValueType::Pair:
    case ValueType::Blend:
      return list(2);
    case ValueType::Color3:
      return list(3);
    case ValueType::Color4:
    case ValueType::Rect:
      return list(4);
    case ValueType::BoolPair:
      return json::array({v.v[0] != 0, v.v[1] != 0});
    case ValueType::Outline:
      return json{{"color", list(4)}, {"width", number(v.number)}};
    case ValueType::Margins:
      return json{{"left", number(v.v[0])},
                  {"right", number(v.v[1])},
                  {"top", number(v.v[2])},
                  {"bottom", number(v.v[3])}};
  }
  return nullptr;
}

// A fresh node of each kind, made once and never changed.
const Node& defaultOf(NodeKind kind) {
  static const std::vector<std::shared_ptr<const Node>> defaults = [] {
    std::vector<std::shared_ptr<const Node>> out;
    for (int k = 0; k < engine::kNodeKindCount; ++k)
      out.push_back(makeNodeOfKind(static_cast<NodeKind>(k)));
    return out;
  }();
  return *defaults[static_cast<std::size_t>(kind)];
}

json pair(double a, double b) { return json::array({number(a), number(b)}); }
json marginsJson(const engine::Margins& m) {
  return json{{"left", number(m.left)},
              {"right", number(m.right)},
              {"top", number(m.top)},
              {"bottom", number(m.bottom)}};
}

struct Dumper {
  const CallbackNames& callbacks;
  std::optional<engine::Size> designSize;

  // The size a node has when rebuilt from its dump: a text sized to its
  // string measures it again, every other node takes its size as written.
  static engine::Size rebuiltSize(const Node& node) {
    if (node.kind() == NodeKind::Text && static_cast<const engine::Text&>(node).isAutoSized())
      return node.contentSize();
    return written(node.contentSize());
  }

  // The layout-component values that depart from the layout rule, which the
  // builder applies to the written position, anchor and size against
  // `parentSize`, compared at four decimals. A node with a position
  // percentage switch is placed again when it is added: its margins are
  // derived anew, and on a switched axis of a sized parent the position
  // follows the percentage (so that value is the one its position gives).
  json layoutValues(const Node& node, engine::Size parentSize, bool designChild) const {
    json props = json::object();
    const engine::LayoutComponent* layout = node.layoutComponent();
    if (!layout) return props;
    static const std::uint32_t kSized = findProperty("size")->kinds;
    const bool sized = kindBit(node.kind()) & kSized;
    const engine::Size own =
        sized ? written(recordedTextSize(node).value_or(node.contentSize())) : node.contentSize();
    const engine::Vec2 pos = written(node.position());
    const engine::Placement rule =
        engine::derivePlacement(pos, written(node.anchorPoint()), own, parentSize);
    const bool onX = layout->isPositionPercentXEnabled(), onY = layout->isPositionPercentYEnabled();
    const bool placedAgain = (onX || onY) && !designChild;
    const engine::Vec2 pp = layout->percentPosition();
    const bool followX = placedAgain && onX && parentSize.width != 0;
    const bool followY = placedAgain && onY && parentSize.height != 0;
    if ((!followX && number(pp.x) != number(rule.percentPosition.x)) ||
        (!followY && number(pp.y) != number(rule.percentPosition.y)))
      props["percentPosition"] =
          json::array({followX ? json(pos.x / parentSize.width) : number(pp.x),
                       followY ? json(pos.y / parentSize.height) : number(pp.y)});
    const engine::Size ps = layout->percentSize();
    if (pair(ps.width, ps.height) != pair(rule.percentSize.width, rule.percentSize.height))
      props["percentSize"] = pair(ps.width, ps.height);
    if (!placedAgain && marginsJson(layout->margins()) != marginsJson(rule.margins))
      props["margins"] = marginsJson(layout->margins());
    return props;
  }

  // The node's own members: kind, name, tag and props.
  void head(zero::JsonWriter& w, const Node& node, engine::Size parentSize,
            bool designChild) const {
    w.key("kind");
    w.value(engine::kindName(node.kind()));
    w.key("name");
    w.value(node.name());
    if (node.tag()) {
      w.key("tag");
      w.value(static_cast<std::int64_t>(*node.tag()));
    }
    json props = json::object();
    const json layout = layoutValues(node, parentSize, designChild);
    const std::uint32_t mine = kindBit(node.kind());
    const Node& base = defaultOf(node.kind());
    for (const PropertyDef& def : propertyTable()) {
      if (!(def.kinds & mine)) continue;
      if (const auto it = layout.find(def.key); it != layout.end()) {
        props[std::string(def.key)] = *it;
        continue;
      }
      if (def.key == "callback") {
        if (auto it = callbacks.find(&node); it != callbacks.end()) props["callback"] = it->second;
        continue;
      }
      if (!def.read) continue;
      const auto value = def.read(node);
      if (!value) continue;
      // A recorded text size is written even where it equals the default, so
      // that a rebuild records it too.
      const bool recorded = def.key == "size" && recordedTextSize(node);
      if (!(def.required & mine) && !recorded && value == def.read(base)) continue;
      props[std::string(def.key)] = toJson(def, *value);
    }
    if (!props.empty()) {
      w.key("props");
      w.value(props);
    }
  }

  // Opens a node's object and writes its head; a node with children is
  // left open in its "children" list and true returned.
  bool openNode(zero::JsonWriter& w, const Node& node, engine::Size parentSize,
                bool designChild) const {
    w.beginObject();
    head(w, node, parentSize, designChild);
    if (node.children().empty()) return false;
    w.key("children");
    w.beginArray();
    return true;
  }

  // The subtree, walked with a list of the open nodes rather than a call
  // per level, so that a tree of any depth is written.
  void tree(zero::JsonWriter& w, const Node& root, engine::Size parentSize,
            const std::function<void(zero::JsonWriter&)>& more) const {
    struct Open {
      const Node* node;
      std::size_t next;    // the child written next
      engine::Size inner;  // what its children are placed against
      bool design;         // its children are placed against the design size
    };
    std::vector<Open> walk;
    const auto push = [&](const Node& node, bool top) {
      const bool design = top && designSize;
      walk.push_back({&node, 0, design ? *designSize : rebuiltSize(node), design});
    };
    if (openNode(w, root, parentSize, false)) {
      push(root, true);
    }
    while (!walk.empty()) {
      Open& at = walk.back();
      const auto& children = at.node->children();
      if (at.next < children.size()) {
        const Node& child = *children[at.next++];
        const engine::Size inner = at.inner;
        const bool design = at.design;
        if (openNode(w, child, inner, design))
          push(child, false);
        else
          w.endObject();
        continue;
      }
      w.endArray();
      walk.pop_back();
      if (walk.empty()) break;  // the root closes below
      w.endObject();
    }
    if (more) more(w);
    w.endObject();
  }
};

// "Node/UI[2]/top[0]": names from the root with each node's index among its
// siblings. The indexes of a parent's children are found once, so that paths
// of many siblings cost no scan of the siblings each.
class Paths {
 public:
  std::string of(const Node& node) {
    std::vector<const Node*> up;
    for (const Node* n = &node; n; n = n->parent()) up.push_back(n);
    std::string path;
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
      if (!path.empty()) path += '/';
      path += (*it)->name();
      if (const Node* p = (*it)->parent()) path += "[" + std::to_string(indexIn(*p, **it)) + "]";
    }
    return path;
  }

 private:
  std::size_t indexIn(const Node& parent, const Node& child) {
    if (listed_.insert(&parent).second) {
      const auto& children = parent.children();
      for (std::size_t i = 0; i < children.size(); ++i) index_.emplace(children[i].get(), i);
    }
    return index_.at(&child);
  }
  std::unordered_set<const Node*> listed_;
  std::unordered_map<const Node*, std::size_t> index_;
};

}  // namespace

json kindDefaults(NodeKind kind) {
  json props = json::object();
  const Node& base = defaultOf(kind);
  for (const PropertyDef& def : propertyTable()) {
    if (!(def.kinds & kindBit(kind)) || !def.read) continue;
    if (const auto value = def.read(base)) props[std::string(def.key)] = toJson(def, *value);
  }
  return props;
}

void writeTree(zero::JsonWriter& w, const Node& root, const CallbackNames& callbacks,
               std::optional<engine::Size> designSize,
               const std::function<void(zero::JsonWriter&)>& more) {
  const Dumper dumper{callbacks, designSize};
  dumper.tree(w, root, root.parent() ? Dumper::rebuiltSize(*root.parent()) : engine::Size{}, more);
}

json treeToJson(const Node& root, const CallbackNames& callbacks,
                std::optional<engine::Size> designSize) {
  zero::JsonWriter w;
  writeTree(w, root, callbacks, designSize);
  return zero::parseJson(w.text());
}

json membersToJson(const LayoutResult& result) {
  json j;
  j["style"] = result.style() == LayoutStyle::Keyed ? "keyed" : "plain";
  j["root"] = result.root() ? json{{"kind", engine::kindName(result.root()->kind())},
                                   {"name", result.root()->name()}}
                            : json(nullptr);
  if (const auto& anim = result.animation())
    j["animation"] = {{"duration", anim->duration()},
                      {"speed", number(anim->timeSpeed())},
                      {"timelines", anim->timelines().size()}};
  else
    j["animation"] = nullptr;
  if (result.style() == LayoutStyle::Keyed) {
    Paths paths;
    json nodes = json::object();
    for (const std::string& key : result.nodeKeys()) {
      const Node::Ptr n = result.node(key);
      nodes[key] =
          n ? json{{"kind", engine::kindName(n->kind())}, {"path", paths.of(*n)}} : json(nullptr);
    }
    j["nodes"] = std::move(nodes);
    json timelines = json::object();
    for (auto kind : {engine::TimelineKind::Position, engine::TimelineKind::Scale,
                      engine::TimelineKind::RotationSkew}) {
      if (const auto t = result.timeline(kind)) {
        const Node::Ptr target = t->target();
        timelines[std::string(engine::timelineKindName(kind))] = {
            {"target", target ? json(paths.of(*target)) : json(nullptr)},
            {"frames", t->frames().size()}};
      }
    }
    j["timelines"] = std::move(timelines);
  }
  return j;
}

}  // namespace quorin::stu
