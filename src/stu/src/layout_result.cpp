#include <quorin/stu/layout_result.hpp>

namespace quorin::stu {

engine::Node::Ptr firstInPreOrder(const LayoutResult& result, std::string_view name) {
  return result.root() ? result.root()->findByName(name) : nullptr;
}

bool LayoutResult::holds(std::string_view name) const {
  if (name == "root" || name == "animation") return true;
  for (const auto& [kind, _] : timelines_)
    if (engine::timelineKindName(kind) == name) return true;
  return nodes_.find(name) != nodes_.end();
}

engine::Node::Ptr LayoutResult::node(std::string_view name) const {
  if (name == "root") return root_;
  if (auto it = nodes_.find(name); it != nodes_.end()) return it->second;
  return lookup_ ? lookup_(*this, name) : nullptr;
}

engine::Timeline::Ptr LayoutResult::timeline(engine::TimelineKind kind) const {
  auto it = timelines_.find(kind);
  return it == timelines_.end() ? nullptr : it->second;
}

void LayoutResult::storeNode(const std::string& name, engine::Node::Ptr node) {
  auto [it, fresh] = nodes_.try_emplace(name, node);
  if (fresh)
    keyOrder_.push_back(name);
  else
    it->second = std::move(node);
}

void LayoutResult::storeTimeline(engine::Timeline::Ptr timeline) {
  const auto kind = timeline->kind();
  timelines_[kind] = std::move(timeline);
}

}  // namespace quorin::stu
