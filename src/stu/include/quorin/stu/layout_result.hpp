#pragma once
// The layout result: what create() returns. It holds the tree's root and
// its action timeline; a keyed result also holds every node under its name
// (the last node made with that name), a plain one finds a name in the tree
// (the first node made with it).
//
// Example:
//   #include <quorin/error.hpp>
//   #include <quorin/stu/layout_library.hpp>
//   const stu::LayoutLibrary layouts;
//   const stu::LayoutResult screen = stu::create(layouts, "chat/library");  // keyed
//   const engine::Node::Ptr close = screen.node("btnClose");
//   if (!close || !screen.holds("btnClose")) throw Error("btnClose is a key");
//   const stu::LayoutResult view = stu::create(layouts, "activity/newAnniversary/newMainView");
//   // Plain: no keys, a name is looked up in the tree.
//   if (view.holds("info585") || !view.node("info585")) throw Error("info585 is found");
//   if (view.node("root") != view.root()) throw Error("root is a member");

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/action_timeline.hpp>
#include <quorin/engine/node.hpp>

namespace quorin::stu {

class LayoutResult;
struct KeyTable;

/// Answers member reads of names that a result does not hold.
using NamedNodeLookup =
    std::function<engine::Node::Ptr(const LayoutResult& result, std::string_view name)>;

/// The default lookup: the first node of that name in pre-order of the
/// result's tree (root included), or null when the tree has none. In a plain
/// layout, where a name repeats, this is the first node made with it.
engine::Node::Ptr firstInPreOrder(const LayoutResult& result, std::string_view name);

/// Plain results hold root and animation only; keyed results also hold every
/// node under its name (the last node made with it) and the last timeline of
/// each kind.
enum class LayoutStyle { Plain, Keyed };

class LayoutResult {
 public:
  /// The top node; attached to no parent when create() returns.
  const engine::Node::Ptr& root() const { return root_; }
  const engine::ActionTimeline::Ptr& animation() const { return animation_; }
  LayoutStyle style() const { return style_; }

  /// True when the result itself holds the member: "root", "animation", a
  /// timeline key or a node key. Plain results hold only the first two.
  bool holds(std::string_view name) const;
  /// Member read of a node by name: "root", else the node key, else the
  /// attached lookup (null when there is none or it finds nothing).
  engine::Node::Ptr node(std::string_view name) const;
  engine::Node::Ptr operator[](std::string_view name) const { return node(name); }
  /// The timeline key of a kind (keyed results), or null.
  engine::Timeline::Ptr timeline(engine::TimelineKind kind) const;
  /// Node keys in the order they were first stored.
  const std::vector<std::string>& nodeKeys() const;
  const NamedNodeLookup& lookup() const { return lookup_; }

  // --- used while building ------------------------------------------------
  // build() fills a result through these; a host may too, within the rules
  // below (each throws quorin::Error for what breaks them, storing nothing).
  // A moved-from result reads as an empty one of its style: no root, no
  // animation, no keys.
  explicit LayoutResult(LayoutStyle style) : style_(style) {}
  /// A keyed result whose keys are known beforehand: nodes go into slots.
  /// Throws for a null table.
  explicit LayoutResult(std::shared_ptr<const KeyTable> keys);
  void attachLookup(NamedNodeLookup lookup) { lookup_ = std::move(lookup); }
  /// Keyed results: stores the node under the name, replacing an earlier one;
  /// with a key table, in the slot of that key. Throws for a plain result and
  /// for a name that is no key of the table.
  void storeNode(const std::string& name, engine::Node::Ptr node);
  /// Keyed results with a key table: stores the node in its key's slot.
  /// Throws for a result without a table and a slot past its keys.
  void storeSlot(std::size_t slot, engine::Node::Ptr node) {
    if (!keys_ || slot >= keyCount_) refuseSlot(slot);
    this->slot(slot) = std::move(node);
  }
  /// Keyed results: stores the timeline under its kind's key. Throws for a
  /// plain result and a null timeline.
  void storeTimeline(engine::Timeline::Ptr timeline);
  void setAnimation(engine::ActionTimeline::Ptr a) { animation_ = std::move(a); }
  void setRoot(engine::Node::Ptr root) { root_ = std::move(root); }

 private:
  LayoutStyle style_;
  engine::Node::Ptr root_;
  engine::ActionTimeline::Ptr animation_;
  // Keys stored one by one, or the key table and its slots.
  std::map<std::string, engine::Node::Ptr, std::less<>> nodes_;
  std::vector<std::string> keyOrder_;
  std::shared_ptr<const KeyTable> keys_;
  std::size_t keyCount_ = 0;  // the table's keys, when there is one
  [[noreturn]] void refuseSlot(std::size_t slot) const;
  // The slots in blocks of kSlotBlock (512 bytes): one block for hundreds of
  // keys is a large request, on which the allocator first merges the small
  // blocks an earlier tree freed, which the nodes made next would reuse.
  static constexpr std::size_t kSlotBlock = 32;
  std::vector<std::unique_ptr<engine::Node::Ptr[]>> slots_;
  engine::Node::Ptr& slot(std::size_t i) const { return slots_[i / kSlotBlock][i % kSlotBlock]; }
  std::map<engine::TimelineKind, engine::Timeline::Ptr> timelines_;
  NamedNodeLookup lookup_;
};

}  // namespace quorin::stu
