#include <quorin/stu/tree_json.hpp>

#include <cmath>

#include "properties.hpp"

namespace quorin::stu {

using json = nlohmann::ordered_json;
using engine::Node;
using engine::NodeKind;

namespace {

// Four decimals, as the layout files write numbers; whole numbers as integers.
json number(double d) {
  const double r = std::round(d * 10000) / 10000;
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

const Node& defaultOf(NodeKind kind) {
  static const std::vector<Node::Ptr> defaults = [] {
    std::vector<Node::Ptr> out;
    for (int k = 0; k < engine::kNodeKindCount; ++k)
      out.push_back(makeNodeOfKind(static_cast<NodeKind>(k)));
    return out;
  }();
  return *defaults[static_cast<std::size_t>(kind)];
}

json nodeJson(const Node& node, const CallbackNames& callbacks) {
  json j;
  j["kind"] = engine::kindName(node.kind());
  j["name"] = node.name();
  if (node.tag()) j["tag"] = *node.tag();
  json props = json::object();
  {
    const std::uint32_t mine = kindBit(node.kind());
    const Node& base = defaultOf(node.kind());
    for (const PropertyDef& def : propertyTable()) {
      if (!(def.kinds & mine)) continue;
      if (def.key == "callback") {
        if (auto it = callbacks.find(&node); it != callbacks.end()) props["callback"] = it->second;
        continue;
      }
      if (!def.read) continue;
      const auto value = def.read(node);
      if (!value) continue;
      if (!(def.required & mine) && value == def.read(base)) continue;
      props[std::string(def.key)] = toJson(def, *value);
    }
  }
  if (!props.empty()) j["props"] = std::move(props);
  if (!node.children().empty()) {
    json kids = json::array();
    for (const Node::Ptr& child : node.children()) kids.push_back(nodeJson(*child, callbacks));
    j["children"] = std::move(kids);
  }
  return j;
}

// "Node/UI[2]/top[0]": names from the root with each node's index among its siblings.
std::string pathOf(const Node& node) {
  std::string path;
  for (const Node* n = &node; n; n = n->parent()) {
    std::string part = n->name();
    if (const Node* p = n->parent()) {
      const auto& sib = p->children();
      for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == n) part += "[" + std::to_string(i) + "]";
    }
    path = path.empty() ? part : part + "/" + path;
  }
  return path;
}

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

json treeToJson(const Node& root, const CallbackNames& callbacks) {
  return nodeJson(root, callbacks);
}

json membersToJson(const LayoutResult& result) {
  json j;
  j["style"] = result.style() == LayoutStyle::Keyed ? "keyed" : "plain";
  j["root"] = result.root() ? json{{"kind", engine::kindName(result.root()->kind())},
                                   {"name", result.root()->name()}}
                            : json(nullptr);
  const auto& anim = result.animation();
  j["animation"] = {{"duration", anim->duration()},
                    {"speed", number(anim->timeSpeed())},
                    {"timelines", anim->timelines().size()}};
  if (result.style() == LayoutStyle::Keyed) {
    json nodes = json::object();
    for (const std::string& key : result.nodeKeys()) {
      const Node::Ptr n = result.node(key);
      nodes[key] = {{"kind", engine::kindName(n->kind())}, {"path", pathOf(*n)}};
    }
    j["nodes"] = std::move(nodes);
    json timelines = json::object();
    for (auto kind : {engine::TimelineKind::Position, engine::TimelineKind::Scale,
                      engine::TimelineKind::RotationSkew}) {
      if (const auto t = result.timeline(kind)) {
        const Node::Ptr target = t->target();
        timelines[std::string(engine::timelineKindName(kind))] = {
            {"target", target ? json(pathOf(*target)) : json(nullptr)},
            {"frames", t->frames().size()}};
      }
    }
    j["timelines"] = std::move(timelines);
  }
  return j;
}

}  // namespace quorin::stu
