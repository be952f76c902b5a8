/*
 * Keeps the nodes and timelines of a layout and finds them by name. With a key table, the table
 * turns each name into a slot number and the set of keys is fixed at construction; without one,
 * names go into a map that grows as nodes are stored, with keyOrder_ recording their order.
 * Storing throws unless the style is Keyed, while looking up an absent name gives null.
 */
#include <quorin/stu/layout_result.hpp>

#include <quorin/error.hpp>
#include <quorin/quote_text.hpp>
#include <quorin/stu/description.hpp>

namespace quorin::stu {

engine::Node::Ptr firstInPreOrder(const LayoutResult& result, std::string_view name) {
  return result.root() ? result.root()->findByName(name) : nullptr;
}

LayoutResult::LayoutResult(std::shared_ptr<const KeyTable> keys)
    : style_(LayoutStyle::Keyed), keys_(std::move(keys)) {
  if (!keys_) throw Error("a keyed layout result made with no key table");
  keyCount_ = keys_->names.size();
  // Rounds up, so a part-filled last block still gets its slots: 10 keys in blocks of 4 would give
  // (10 + 3) / 4 = 3 blocks. No keys give no blocks.
  const std::size_t blocks = (keyCount_ + kSlotBlock - 1) / kSlotBlock;
  slots_.reserve(blocks);
  for (std::size_t i = 0; i < blocks; ++i)
    slots_.push_back(std::make_unique<engine::Node::Ptr[]>(kSlotBlock));
}

// With a key table this is true for each of its keys, even while the slot is still null.
bool LayoutResult::holds(std::string_view name) const {
  if (name == "root" || name == "animation") return true;
  for (const auto& [kind, _] : timelines_)
    if (engine::timelineKindName(kind) == name) return true;
  if (keys_) return keys_->slots.find(name) != keys_->slots.end();
  return nodes_.find(name) != nodes_.end();
}

engine::Node::Ptr LayoutResult::node(std::string_view name) const {
  if (name == "root") return root_;
  if (keys_) {
    // A key whose slot is still null returns null here; lookup_ is asked only about names that are
    // no key.
    if (auto it = keys_->slots.find(name); it != keys_->slots.end()) return slot(it->second);
  } else if (auto it = nodes_.find(name); it != nodes_.end()) {
    return it->second;
  }
  return lookup_ ? lookup_(*this, name) : nullptr;
}

const std::vector<std::string>& LayoutResult::nodeKeys() const {
  return keys_ ? keys_->names : keyOrder_;
}

engine::Timeline::Ptr LayoutResult::timeline(engine::TimelineKind kind) const {
  auto it = timelines_.find(kind);
  return it == timelines_.end() ? nullptr : it->second;
}

void LayoutResult::refuseSlot(std::size_t slot) const {
  throw Error(keys_ ? "layout result: key slot " + std::to_string(slot) + " is past its " +
                          std::to_string(keyCount_) + " keys"
                    : std::string("layout result: no key table, so no key slots"));
}

void LayoutResult::storeNode(const std::string& name, engine::Node::Ptr node) {
  if (style_ != LayoutStyle::Keyed)
    throw Error("layout result: a plain result holds no node keys (storing " + quoteText(name) +
                ")");
  if (keys_) {
    const auto at = keys_->slots.find(name);
    if (at == keys_->slots.end())
      throw Error("layout result: " + quoteText(name) + " is no key of its key table");
    slot(at->second) = std::move(node);
    return;
  }
  // node is passed as a copy, so it is still whole for the replacement below. Storing a name again
  // keeps its first place in keyOrder_.
  auto [it, fresh] = nodes_.try_emplace(name, node);
  if (fresh)
    keyOrder_.push_back(name);
  else
    it->second = std::move(node);
}

// A second timeline of the same kind replaces the first.
void LayoutResult::storeTimeline(engine::Timeline::Ptr timeline) {
  if (style_ != LayoutStyle::Keyed)
    throw Error("layout result: a plain result holds no timeline keys");
  if (!timeline) throw Error("layout result: no timeline to store");
  const auto kind = timeline->kind();
  timelines_[kind] = std::move(timeline);
}

}  // namespace quorin::stu
