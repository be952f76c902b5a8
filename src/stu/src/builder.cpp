#include <quorin/stu/builder.hpp>

#include <map>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/armature_store.hpp>

#include "properties.hpp"

namespace quorin::stu {

using engine::Node;
using engine::NodeKind;

namespace {

struct Builder {
  const LayoutDesc& desc;
  const CallbackProvider& provider;
  engine::Context* context;
  LayoutResult& result;
  std::map<std::string_view, Node::Ptr> labelled;

  void applyStep(Node& node, const NodeDesc& d, int step) {
    for (const auto& [def, value] : d.props)
      if (def->step == step && def->apply) def->apply(node, value);
  }

  // Step 6: the layout component. Values the file leaves out follow the rule.
  void applyLayout(Node& node, const NodeDesc& d, const Node& parent) {
    engine::LayoutComponent& layout = node.ensureLayoutComponent();
    const PropValue* size = d.find("size");
    const engine::Size own = size ? engine::Size{size->v[0], size->v[1]} : node.contentSize();
    const engine::Placement rule =
        engine::derivePlacement(node.position(), node.anchorPoint(), own, parent.contentSize());
    if (const PropValue* on = d.find("positionPercentEnabled")) {
      layout.setPositionPercentXEnabled(on->v[0] != 0);
      layout.setPositionPercentYEnabled(on->v[1] != 0);
    }
    const PropValue* pp = d.find("percentPosition");
    layout.setPercentPosition(pp ? engine::Vec2{pp->v[0], pp->v[1]} : rule.percentPosition);
    const PropValue* ps = d.find("percentSize");
    layout.setPercentSize(ps ? engine::Size{ps->v[0], ps->v[1]} : rule.percentSize);
    if (size) layout.setSize(own);
    const PropValue* m = d.find("margins");
    layout.setMargins(m ? engine::Margins{m->v[0], m->v[1], m->v[2], m->v[3]} : rule.margins);
  }

  Node::Ptr make(const NodeDesc& d, Node& parent) {
    // 1. The node of its kind; a sprite or particle system from its file.
    std::string file;
    if (d.kind == NodeKind::Sprite) file = d.find("image")->text;
    if (d.kind == NodeKind::ParticleSystem) file = d.find("particleFile")->text;
    Node::Ptr node = makeNodeOfKind(d.kind, file);
    if (result.style() == LayoutStyle::Keyed) result.storeNode(d.name, node);
    if (!d.label.empty()) labelled.emplace(d.label, node);
    // 2. The kind's own properties.
    applyStep(*node, d, 2);
    // 3. Layout-component switch, name, tag, cascades.
    if (node->isWidget())
      static_cast<engine::Widget&>(*node).setLayoutComponentEnabled(true);
    else
      node->ensureLayoutComponent();
    node->setName(d.name);
    if (d.tag) node->setTag(*d.tag);
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    // 4. What differs from the common defaults.
    applyStep(*node, d, 4);
    // 5. The click handler, when a provider was passed.
    if (provider)
      if (const PropValue* callback = d.find("callback"))
        if (engine::ClickHandler handler = provider(desc.file, *node, callback->text))
          static_cast<engine::Widget&>(*node).addClickEventListener(std::move(handler));
    // 6. The layout component.
    applyLayout(*node, d, parent);
    // 7. Armature loading; blend functions.
    if (d.kind == NodeKind::Armature) {
      const std::string& data = d.find("armatureFile")->text;
      if (context) context->armatures().addArmatureFileInfo(data);
      auto& armature = static_cast<engine::Armature&>(*node);
      armature.init(d.find("armatureName")->text, data);
      armature.animation().play(d.find("movement")->text, -1, 1);
    }
    applyStep(*node, d, 7);
    // 8. Added to the node that encloses it.
    parent.addChild(node);
    return node;
  }

  void children(const NodeDesc& d, Node& node) {
    for (const NodeDesc& child : d.children) {
      Node::Ptr made = make(child, node);
      children(child, *made);
    }
  }
};

}  // namespace

LayoutResult build(const LayoutDesc& desc, const CallbackProvider& provider,
                   engine::Context* context) {
  LayoutResult result(desc.style);
  result.attachLookup(firstInPreOrder);
  Builder b{desc, provider, context, result, {}};

  Node::Ptr top = Node::create();
  top->setName(desc.root.name);
  if (desc.style == LayoutStyle::Keyed) result.storeNode(desc.root.name, top);
  if (!desc.root.label.empty()) b.labelled.emplace(desc.root.label, top);
  b.children(desc.root, *top);

  auto animation = engine::ActionTimeline::create();
  animation->setDuration(desc.duration);
  animation->setTimeSpeed(desc.speed);
  result.setAnimation(animation);
  for (const TimelineDesc& td : desc.timelines) {
    auto timeline = engine::Timeline::create(td.kind);
    for (const engine::Frame& f : td.frames) timeline->addFrame(f);
    animation->addTimeline(timeline);
    timeline->bind(b.labelled.at(td.target));
    if (desc.style == LayoutStyle::Keyed) result.storeTimeline(timeline);
  }
  result.setRoot(top);
  return result;
}

}  // namespace quorin::stu
