#include <quorin/stu/builder.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/armature_store.hpp>
#include <quorin/error.hpp>

#include "properties.hpp"

namespace quorin::stu {

using engine::Node;
using engine::NodeKind;

/// One property applied by its table function.
struct PlanStep {
  void (*apply)(Node&, const PropValue&);
  std::uint32_t value;  ///< index into BuildPlan::values
};

/// One node to make, in creation (pre-) order. Values are indices into
/// BuildPlan::values, or -1 when the node has none.
struct PlanNode {
  NodeKind kind;
  std::uint32_t depth;     ///< 0 for the top node
  std::uint32_t children;  ///< number of direct children
  std::string name;
  std::optional<int> tag;
  std::uint32_t steps2, steps4, steps7, stepsEnd;  ///< ranges of BuildPlan::steps
  int file;  ///< the file a sprite or particle system is made from
  int size, positionPercentEnabled, percentPosition, percentSize, margins, callback;
  int armatureFile, armatureName, movement;
  int keySlot;  ///< keyed layouts: the key this node ends in, or -1
  int label;    ///< index into the labelled nodes, or -1
};

/// A description worked out for building, in one block read front to back:
/// every node in creation order with its set-up steps in order and copies
/// of its values, the keys and the timeline targets.
struct BuildPlan {
  std::vector<PlanNode> nodes;
  std::vector<PlanStep> steps;
  std::vector<PropValue> values;
  std::shared_ptr<const KeyTable> keys;  ///< used by keyed layouts
  std::size_t labels = 0;
  std::vector<int> targets;  ///< per timeline: the index of its labelled node
  std::uint32_t depth = 0;   ///< the deepest node's depth
};

namespace {

// The properties the builder reads itself, found once.
struct Defs {
  const PropertyDef* size = findProperty("size");
  const PropertyDef* positionPercentEnabled = findProperty("positionPercentEnabled");
  const PropertyDef* percentPosition = findProperty("percentPosition");
  const PropertyDef* percentSize = findProperty("percentSize");
  const PropertyDef* margins = findProperty("margins");
  const PropertyDef* callback = findProperty("callback");
  const PropertyDef* image = findProperty("image");
  const PropertyDef* particleFile = findProperty("particleFile");
  const PropertyDef* armatureFile = findProperty("armatureFile");
  const PropertyDef* armatureName = findProperty("armatureName");
  const PropertyDef* movement = findProperty("movement");
};

struct Planner {
  BuildPlan& plan;
  KeyTable& keys;
  std::vector<std::size_t> lastOfKey;  // plan index of the last node of each key
  std::map<std::string_view, int> labels;
  const Defs k;

  void add(const NodeDesc& d, std::uint32_t depth) {
    PlanNode p{};
    p.kind = d.kind;
    p.depth = depth;
    p.children = static_cast<std::uint32_t>(d.children.size());
    p.name = d.name;
    p.tag = d.tag;
    plan.depth = std::max(plan.depth, depth);
    p.file = p.size = p.positionPercentEnabled = p.percentPosition = p.percentSize = p.margins =
        p.callback = p.armatureFile = p.armatureName = p.movement = p.keySlot = p.label = -1;
    if (!d.label.empty()) {
      p.label = static_cast<int>(labels.size());
      labels.emplace(d.label, p.label);
    }
    const auto [key, fresh] = keys.slots.try_emplace(d.name, keys.names.size());
    if (fresh) {
      keys.names.push_back(d.name);
      lastOfKey.push_back(plan.nodes.size());
    } else {
      lastOfKey[key->second] = plan.nodes.size();
    }
    // The node's values, in table order, which is set-up step order.
    const auto first = static_cast<std::uint32_t>(plan.values.size());
    for (const auto& [def, value] : d.props) {
      const int at = static_cast<int>(plan.values.size());
      plan.values.push_back(value);
      if (def == k.size)
        p.size = at;
      else if (def == k.positionPercentEnabled)
        p.positionPercentEnabled = at;
      else if (def == k.percentPosition)
        p.percentPosition = at;
      else if (def == k.percentSize)
        p.percentSize = at;
      else if (def == k.margins)
        p.margins = at;
      else if (def == k.callback)
        p.callback = at;
      else if (def == k.armatureFile)
        p.armatureFile = at;
      else if (def == k.armatureName)
        p.armatureName = at;
      else if (def == k.movement)
        p.movement = at;
      else if ((def == k.image && d.kind == NodeKind::Sprite) ||
               (def == k.particleFile && d.kind == NodeKind::ParticleSystem))
        p.file = at;
    }
    auto steps = [&](auto&& take) {
      for (std::size_t i = 0; i < d.props.size(); ++i) {
        const PropertyDef* def = d.props[i].first;
        if (def->apply && take(def->step))
          plan.steps.push_back({def->apply, first + static_cast<std::uint32_t>(i)});
      }
      return static_cast<std::uint32_t>(plan.steps.size());
    };
    p.steps2 = static_cast<std::uint32_t>(plan.steps.size());
    p.steps4 = steps([](int step) { return step <= 2; });
    p.steps7 = steps([](int step) { return step > 2 && step <= 4; });
    p.stepsEnd = steps([](int step) { return step > 4; });
    plan.nodes.push_back(std::move(p));
    for (const NodeDesc& child : d.children) add(child, depth + 1);
  }
};

std::shared_ptr<const BuildPlan> makePlan(const LayoutDesc& desc) {
  auto plan = std::make_shared<BuildPlan>();
  auto keys = std::make_shared<KeyTable>();
  Planner planner{*plan, *keys, {}, {}, {}};
  planner.add(desc.root, 0);
  for (std::size_t slot = 0; slot < planner.lastOfKey.size(); ++slot)
    plan->nodes[planner.lastOfKey[slot]].keySlot = static_cast<int>(slot);
  plan->keys = std::move(keys);
  plan->labels = planner.labels.size();
  for (std::size_t i = 0; i < desc.timelines.size(); ++i) {
    const auto it = planner.labels.find(desc.timelines[i].target);
    if (it == planner.labels.end())
      throw Error(desc.module + ": timelines[" + std::to_string(i) + "]: target \"" +
                  desc.timelines[i].target + "\" is the label of no node");
    plan->targets.push_back(it->second);
  }
  return plan;
}

struct Builder {
  const LayoutDesc& desc;
  const BuildPlan& plan;
  const PropValue* values;
  const CallbackProvider& provider;
  engine::Context* context;
  LayoutResult& result;
  bool keyed;
  std::vector<Node::Ptr> labelled;

  const PropValue* value(int at) const { return at < 0 ? nullptr : values + at; }

  void apply(Node& node, std::uint32_t from, std::uint32_t to) const {
    for (std::uint32_t i = from; i < to; ++i)
      plan.steps[i].apply(node, values[plan.steps[i].value]);
  }

  // Step 6: the layout component. Values the file leaves out follow the rule.
  void applyLayout(Node& node, const PlanNode& p, engine::Size parentSize) const {
    engine::LayoutComponent& layout = node.ensureLayoutComponent();
    const PropValue* size = value(p.size);
    const engine::Size own = size ? engine::Size{size->v[0], size->v[1]} : node.contentSize();
    const engine::Placement rule =
        engine::derivePlacement(node.position(), node.anchorPoint(), own, parentSize);
    if (const PropValue* on = value(p.positionPercentEnabled)) {
      layout.setPositionPercentXEnabled(on->v[0] != 0);
      layout.setPositionPercentYEnabled(on->v[1] != 0);
    }
    const PropValue* pp = value(p.percentPosition);
    layout.setPercentPosition(pp ? engine::Vec2{pp->v[0], pp->v[1]} : rule.percentPosition);
    const PropValue* ps = value(p.percentSize);
    layout.setPercentSize(ps ? engine::Size{ps->v[0], ps->v[1]} : rule.percentSize);
    if (size) layout.setSize(own);
    const PropValue* m = value(p.margins);
    layout.setMargins(m ? engine::Margins{m->v[0], m->v[1], m->v[2], m->v[3]} : rule.margins);
  }

  void keep(const PlanNode& p, const Node::Ptr& node) {
    if (keyed && p.keySlot >= 0) result.storeSlot(static_cast<std::size_t>(p.keySlot), node);
    if (p.label >= 0) labelled[static_cast<std::size_t>(p.label)] = node;
  }

  /// Makes the node and adds it to `parent`; returns it when it encloses
  /// further nodes (the walk holds it while it adds them), else null.
  Node::Ptr make(const PlanNode& p, Node& parent, bool topChild) {
    // 1. The node of its kind; a sprite or particle system from its file.
    static const std::string kNoFile;
    Node::Ptr node = makeNodeOfKind(p.kind, p.file >= 0 ? values[p.file].text : kNoFile);
    keep(p, node);
    // 2. The kind's own properties.
    apply(*node, p.steps2, p.steps4);
    // 3. Layout-component switch, name, tag, cascades.
    if (node->isWidget())
      static_cast<engine::Widget&>(*node).setLayoutComponentEnabled(true);
    else
      node->ensureLayoutComponent();
    node->setName(p.name);
    if (p.tag) node->setTag(*p.tag);
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    // 4. What differs from the common defaults.
    apply(*node, p.steps4, p.steps7);
    // 5. The click handler, when a provider was passed.
    if (provider && p.callback >= 0)
      if (engine::ClickHandler handler = provider(desc.file, *node, values[p.callback].text))
        static_cast<engine::Widget&>(*node).addClickEventListener(std::move(handler));
    // 6. The layout component. The top node has no size; its children are
    // placed against the design size when the description gives one.
    const bool design = topChild && desc.designSize;
    applyLayout(*node, p, design ? *desc.designSize : parent.contentSize());
    // 7. Armature loading; blend functions.
    if (p.kind == NodeKind::Armature) {
      const std::string& data = values[p.armatureFile].text;
      if (context) context->armatures().addArmatureFileInfo(data);
      auto& armature = static_cast<engine::Armature&>(*node);
      armature.init(values[p.armatureName].text, data);
      armature.animation().play(values[p.movement].text, -1, 1);
    }
    apply(*node, p.steps7, p.stepsEnd);
    // 8. Added to the node that encloses it. Adding re-places percentage
    // positions against the parent's own size; on the sizeless top node the
    // design-size margins stay.
    Node::Ptr enclosing = p.children ? node : nullptr;
    if (design) {
      Node& made = *node;
      const engine::Margins placed = made.layoutComponent()->margins();
      parent.addChild(std::move(node));
      made.layoutComponent()->setMargins(placed);
    } else {
      parent.addChild(std::move(node));
    }
    return enclosing;
  }
};

}  // namespace

void prepare(LayoutDesc& desc) {
  checkTopLevel(desc);
  checkNodes(desc);
  desc.plan = makePlan(desc);
}

void planChecked(LayoutDesc& desc) { desc.plan = makePlan(desc); }

LayoutResult build(const LayoutDesc& desc, const CallbackProvider& provider,
                   engine::Context* context) {
  // The plan holds copies of the nodes' values; the rest is read from `desc`.
  checkTopLevel(desc);
  std::shared_ptr<const BuildPlan> plan = desc.plan;
  if (!plan) {
    checkNodes(desc);
    plan = makePlan(desc);
  } else if (plan->targets.size() != desc.timelines.size()) {
    throw Error(desc.module + ": the timelines were edited after prepare()");
  }

  const bool keyed = desc.style == LayoutStyle::Keyed;
  LayoutResult result = keyed ? LayoutResult(plan->keys) : LayoutResult(LayoutStyle::Plain);
  result.attachLookup(firstInPreOrder);
  Builder b{desc,
            *plan,
            plan->values.data(),
            provider,
            context,
            result,
            keyed,
            std::vector<Node::Ptr>(plan->labels)};

  // The top node: name only; then every node in creation order, each added
  // to the node that encloses it (the last one with children made at the
  // depth above). The walk holds those, whatever the provider does with them.
  Node::Ptr top = Node::create();
  top->setName(desc.root.name);
  b.keep(plan->nodes[0], top);
  std::vector<Node::Ptr> enclosing(plan->depth + 1);
  enclosing[0] = top;
  top->reserveChildren(plan->nodes[0].children);
  for (std::size_t i = 1; i < plan->nodes.size(); ++i) {
    const PlanNode& p = plan->nodes[i];
    if (Node::Ptr node = b.make(p, *enclosing[p.depth - 1], p.depth == 1)) {
      node->reserveChildren(p.children);
      enclosing[p.depth] = std::move(node);
    }
  }

  auto animation = engine::ActionTimeline::create();
  animation->setDuration(desc.duration);
  animation->setTimeSpeed(desc.speed);
  result.setAnimation(animation);
  for (std::size_t i = 0; i < desc.timelines.size(); ++i) {
    const TimelineDesc& td = desc.timelines[i];
    auto timeline = engine::Timeline::create(td.kind);
    for (const engine::Frame& f : td.frames) timeline->addFrame(f);
    animation->addTimeline(timeline);
    timeline->bind(b.labelled[static_cast<std::size_t>(plan->targets[i])]);
    if (desc.style == LayoutStyle::Keyed) result.storeTimeline(timeline);
  }
  result.setRoot(top);
  return result;
}

}  // namespace quorin::stu
