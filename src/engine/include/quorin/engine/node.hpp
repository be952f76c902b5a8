#pragma once
// The scene-graph node: the base of every node kind.
//
// Nodes are reference-counted through std::shared_ptr. A parent owns its
// children; a child keeps a plain back pointer to its parent. A node taken out
// of a tree lives while someone holds a pointer to it. When a parent dies, its
// children that are still held elsewhere become detached.
//
// A node runs when it lies in the scene of an engine Context. Actions,
// scheduled updates, delayed calls and touch listeners are attached to the
// node; the context drives them while the node runs. Work attached to a node
// that does not run waits until it does. Removing a node from its parent (or
// the death of the parent) stops all of that node's and its subtree's work;
// nothing attached ever runs on a removed or destroyed node, and nothing is
// freed while it runs: an action dropped while a frame step runs (its node
// destroyed, its actions stopped, its node paused and then dropped, by any
// callback, its own included) is freed when that step ends.
//
//   engine::Context ctx;
//   auto n = engine::Node::create();
//   ctx.scene()->addChild(n, /*localZOrder=*/2, /*tag=*/7);
//   n->runAction(engine::MoveBy::create(0.5, {10, 0}));
//   ctx.clock().stepFrames(30);  // n->position() == (10, 0)

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/layout_component.hpp>
#include <quorin/engine/node_budget.hpp>
#include <quorin/engine/types.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::engine {

class Action;
class Context;
class TouchListener;
class Scheduler;
class TouchDispatcher;

/// The node kinds of the scene graph and widget kit (node_kinds.def).
enum class NodeKind : std::uint8_t {
#define QUORIN_NODE_KIND(kind, cls, name, inLayouts, make) kind,
#include <quorin/engine/node_kinds.def>
};

/// The number of node kinds; kinds are numbered 0 .. kNodeKindCount - 1.
inline constexpr int kNodeKindCount = 0
#define QUORIN_NODE_KIND(kind, cls, name, inLayouts, make) +1
#include <quorin/engine/node_kinds.def>
    ;

/// The lowerCamelCase name of a kind ("node", "imageView", ..., "particle", "label").
std::string_view kindName(NodeKind kind);

class Node;

/// A node's children in the order they were added, read as a vector of
/// shared pointers. A child removed from either end leaves in constant time.
class ChildList {
 public:
  using Ptr = std::shared_ptr<Node>;
  using value_type = Ptr;
  using size_type = std::size_t;
  using const_iterator = const Ptr*;
  using iterator = const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  const_iterator begin() const { return items_.data() + head_; }
  const_iterator end() const { return items_.data() + items_.size(); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  std::size_t size() const { return items_.size() - head_; }
  bool empty() const { return items_.size() == head_; }
  const Ptr& operator[](std::size_t i) const { return items_[head_ + i]; }
  /// Throws std::out_of_range past the end.
  const Ptr& at(std::size_t i) const;
  const Ptr& front() const { return items_[head_]; }
  const Ptr& back() const { return items_.back(); }

 private:
  friend class Node;
  Ptr& operator[](std::size_t i) { return items_[head_ + i]; }
  Ptr* begin() { return items_.data() + head_; }
  Ptr* end() { return items_.data() + items_.size(); }
  std::reverse_iterator<Ptr*> rbegin() { return std::reverse_iterator<Ptr*>(end()); }
  std::reverse_iterator<Ptr*> rend() { return std::reverse_iterator<Ptr*>(begin()); }
  void push_back(Ptr&& p) { items_.push_back(std::move(p)); }
  void reserve(std::size_t n) { items_.reserve(head_ + n); }
  void clear() {
    items_.clear();
    head_ = 0;
  }
  void swap(ChildList& other) noexcept {
    items_.swap(other.items_);
    std::swap(head_, other.head_);
  }
  // Takes the child out, moving whichever side of it is shorter.
  Ptr take(const Node* child);

  std::vector<Ptr> items_;
  std::size_t head_ = 0;  // entries before it are empty
};

/// A node is a zero::Object, so the one value model holds it (weakly, as a
/// named value of another node; strongly in a table).
class Node : public zero::Object, public std::enable_shared_from_this<Node> {
 public:
  using Ptr = std::shared_ptr<Node>;

  /// Makes a plain node: anchor (0, 0), no size, cascades off.
  static Ptr create();
  virtual ~Node();
  Node& operator=(const Node&) = delete;

  NodeKind kind() const { return kind_; }
  /// The kind's name (see kindName).
  std::string_view typeName() const override { return kindName(kind_); }
  /// True for the widget kinds (image view, button, text, panel, ...).
  virtual bool isWidget() const { return false; }

  // --- identity -----------------------------------------------------------
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  /// The editor tag; absent unless set.
  std::optional<int> tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // --- tree ---------------------------------------------------------------
  /// Adds `child` as the last child, at local z-order 0 (or `localZOrder`),
  /// keeping its tag (or setting `tag`). Throws quorin::Error when the child
  /// is null, already has a parent, is a clipping node's stencil, or is this
  /// node or one of its ancestors (through parents or stencils).
  /// A child added to a running node starts running with its subtree.
  void addChild(const Ptr& child);
  /// The same, taking over the caller's reference (left as it was on error).
  void addChild(Ptr&& child);
  /// Makes room for n children without changing the tree.
  void reserveChildren(std::size_t n) { children_.reserve(n); }
  void addChild(const Ptr& child, int localZOrder);
  void addChild(const Ptr& child, int localZOrder, int tag);
  /// Detaches this node from its parent; no-op when it has none. With
  /// `cleanup` (the default) every action, scheduled update, delayed call and
  /// touch listener of the subtree is dropped; without, they pause and go on
  /// when the node runs again.
  void removeFromParent(bool cleanup = true);
  /// Detaches every child, with cleanup.
  void removeAllChildren();
  Node* parent() const { return parent_; }
  /// The children in the order they were added.
  const ChildList& children() const { return children_; }
  /// The children in drawing order: by local z-order, equal values in order
  /// of arrival (the order of addChild, or of the last setLocalZOrder).
  /// Later entries are drawn above earlier ones; hit-testing goes from the
  /// last to the first. Children below z-order 0 are drawn under the parent.
  std::vector<Node*> drawOrder() const;
  /// The first direct child with that name, or null.
  Ptr getChildByName(std::string_view name) const;
  /// The first direct child with that tag, or null.
  Ptr getChildByTag(int tag) const;
  int localZOrder() const { return z_; }
  /// Sets the local z-order; the node goes last among siblings of equal z-order.
  void setLocalZOrder(int z);
  /// The context whose scene this node lies in, or null when it does not run.
  Context* context() const { return context_; }
  bool isRunning() const { return context_ != nullptr; }
  /// The first node with that name in pre-order of this subtree, this node
  /// included, or null.
  Ptr findByName(std::string_view name);
  /// Calls fn(node, depth) for this subtree in pre-order; this node has depth 0.
  void visitPreOrder(const std::function<void(Node&, int)>& fn);
  /// The number of nodes of this subtree, this node included.
  std::size_t subtreeSize() const;
  /// Deep copy of this subtree, detached and not running. Click handlers and
  /// named values are copied; a named value naming a node of the original
  /// subtree (stencils and their trees included) names the matching node of
  /// the copy. Actions, updates, delayed calls and touch listeners are not
  /// copied; timelines bound to the original are not rebound.
  Ptr clone() const;

  /// Whether hit-testing of the descendants is limited to this node's box
  /// (a panel with clipping on); a kind that clips says so itself.
  virtual bool clipsChildren() const { return false; }

  /// A count that moves on whenever a node of this thread is made or freed,
  /// or changes its parent, visibility, geometry or clipping: what a touch
  /// hits. A cache of such facts (the touch dispatcher's) is good while it
  /// stays the same.
  static std::uint64_t treeEpoch() { return epoch_; }

  // --- actions ------------------------------------------------------------
  /// Starts `action` on this node and returns it (the node owns it). It is
  /// first stepped on the first frame after the call; see action.hpp for
  /// the timing. Throws quorin::Error for a null action.
  Action* runAction(std::unique_ptr<Action> action);
  /// Stops every action at once; no end callback runs.
  void stopAllActions();
  /// Stops one action of this node; no-op when it is not one.
  void stopAction(const Action* action);
  /// Stops the first action with that tag, if any.
  void stopActionByTag(int tag);
  /// The number of actions started and not yet done or stopped.
  std::size_t numberOfRunningActions() const { return actions_.size() - actionHoles_; }

  // --- scheduling ---------------------------------------------------------
  /// Runs fn(seconds of one frame) every frame, after the actions, among
  /// the updates of every node by ascending priority, equal priorities in
  /// order of scheduling. A node has one update: scheduling again replaces
  /// it. The first call comes on the first frame after scheduling.
  void scheduleUpdate(std::function<void(double)> fn, int priority = 0);
  void unscheduleUpdate();
  bool isUpdateScheduled() const { return static_cast<bool>(update_.fn); }
  int updatePriority() const { return update_.priority; }
  /// Calls fn once, `delay` seconds from now: on the frame step that ends
  /// frameCount(delay) frames later (the next frame for 0). Returns an id.
  int scheduleOnce(std::function<void()> fn, double delay);
  /// Cancels a delayed call; no-op when it already ran or was cancelled.
  void unschedule(int id);
  /// Drops the update and every delayed call.
  void unscheduleAllCallbacks();
  /// The delayed calls made and not yet run or cancelled.
  std::size_t pendingDelayedCalls() const;

  // --- touch --------------------------------------------------------------
  /// Touch listeners attached to this node at its scene-graph priority (see
  /// touch.hpp), in the order they were added.
  const std::vector<std::shared_ptr<TouchListener>>& touchListeners() const {
    if (listenerHoles_) compactListeners();
    return listeners_;
  }
  /// Attaches a listener; it receives touches while the node runs.
  void addTouchListener(std::shared_ptr<TouchListener> listener);
  /// Detaches a listener of this node (no-op for any other), in constant time.
  void removeTouchListener(const TouchListener* listener);
  void removeAllTouchListeners();

  // --- geometry -----------------------------------------------------------
  Vec2 position() const { return position_; }
  void setPosition(Vec2 p) {
    position_ = p;
    ++epoch_;
  }
  /// The point of the node's box (fractions of its size) that sits at its
  /// position and about which it scales and turns.
  Vec2 anchorPoint() const { return anchor_; }
  void setAnchorPoint(Vec2 a) {
    anchor_ = a;
    ++epoch_;
  }
  Size contentSize() const { return size_; }
  /// Sets the size and re-places children that follow it by percentages.
  void setContentSize(Size s);
  double scaleX() const { return scale_.x; }
  double scaleY() const { return scale_.y; }
  void setScale(double s) { setScale(s, s); }
  void setScale(double sx, double sy) {
    scale_ = {sx, sy};
    ++epoch_;
  }
  /// Rotation-skew angles in degrees; equal angles turn the node clockwise.
  Vec2 rotationSkew() const { return rotationSkew_; }
  void setRotationSkew(double ax, double ay) {
    rotationSkew_ = {ax, ay};
    ++epoch_;
  }
  /// A plain rotation: both skew angles equal (the x angle when they differ).
  double rotation() const { return rotationSkew_.x; }
  void setRotation(double degrees) { setRotationSkew(degrees, degrees); }

  /// Maps this node's own coordinates to its parent's.
  AffineTransform nodeToParentTransform() const;
  /// Maps this node's own coordinates to world space (the root's parent space).
  AffineTransform nodeToWorldTransform() const;
  /// The node's box (0, 0, width, height) in its parent's space, as a bounding box.
  Rect boundingBox() const;
  /// The node's box in world space, as a bounding box.
  Rect worldBoundingBox() const;
  /// A point of world space in this node's own coordinates (origin at the
  /// lower-left corner of its box).
  Vec2 convertToNodeSpace(Vec2 world) const;
  /// A point of this node's own coordinates in world space; the inverse of
  /// convertToNodeSpace. The middle of a node's box in world space is
  /// convertToWorldSpace(Rect{{}, contentSize()}.middle()).
  Vec2 convertToWorldSpace(Vec2 local) const;

  /// Size as set by a layout component. A kind that sizes itself (an
  /// auto-sized text) may keep its own size instead.
  virtual void applyLayoutSize(Size s) { setContentSize(s); }

  // --- appearance ---------------------------------------------------------
  bool isVisible() const { return visible_; }
  void setVisible(bool v) {
    visible_ = v;
    ++epoch_;
  }
  /// True when this node and every ancestor are visible.
  bool isVisibleInTree() const;
  std::uint8_t opacity() const { return opacity_; }
  void setOpacity(std::uint8_t o) { opacity_ = o; }
  Color3 color() const { return color_; }
  void setColor(Color3 c) { color_ = c; }
  bool isCascadeColorEnabled() const { return cascadeColor_; }
  void setCascadeColorEnabled(bool on) { cascadeColor_ = on; }
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
  /// Own colour multiplied by the displayed colour of a parent that cascades.
  Color3 displayedColor() const;
  /// Own opacity multiplied by the displayed opacity of a parent that cascades.
  std::uint8_t displayedOpacity() const;

  // --- layout component ---------------------------------------------------
  /// The node's layout component, or null when it has none.
  LayoutComponent* layoutComponent() { return layout_ ? &*layout_ : nullptr; }
  const LayoutComponent* layoutComponent() const { return layout_ ? &*layout_ : nullptr; }
  /// The layout component, made on first use.
  LayoutComponent& ensureLayoutComponent();

  // --- named values -------------------------------------------------------
  /// A small bag of values that callers keep on a node. A node value is held
  /// weakly: it keeps the named node from nothing and reads as nil once that
  /// node is gone (so two nodes naming each other form no cycle). A nil
  /// value erases the key. Other values are held as given (a table or a
  /// function that holds this node strongly does form a cycle).
  void setValue(const std::string& key, zero::Value value);
  /// The value under key, or null when the key is not set.
  const zero::Value* value(std::string_view key) const;
  /// The node named by the value under key, or null (unset, not a node, gone).
  Ptr nodeValue(std::string_view key) const;
  bool hasValue(std::string_view key) const { return value(key) != nullptr; }
  void eraseValue(std::string_view key);
  const std::map<std::string, zero::Value, std::less<>>& values() const { return values_; }

 protected:
  explicit Node(NodeKind kind);
  /// The implicit touch listener of this node (a widget's own), or null.
  virtual std::shared_ptr<TouchListener> ownTouchListener() { return nullptr; }
  /// Called when the node starts and stops running; a kind that holds a
  /// node outside its children (a clipping node's stencil) passes it on.
  /// onEnter comes after the node's own work starts and before its
  /// children enter; onExit comes before its children exit and before its
  /// own work stops. The tree walk enters and exits the children itself,
  /// without nesting, so the base versions do nothing.
  virtual void onEnter(Context& ctx);
  virtual void onExit(bool cleanup);
  /// For a kind's held node outside the tree: starts or stops it running.
  static void enterStencil(Node& held, Context& ctx) { held.enterTree(ctx); }
  static void exitStencil(Node& held, bool cleanup = true) { held.exitTree(cleanup); }
  /// The node held outside the tree (a clipping node's stencil), or null.
  /// The tree walks (entering, leaving, copying, dying) take it as the
  /// holder's first child; a kind that holds one neither enters, leaves,
  /// copies nor frees it itself.
  virtual Node* heldNode() const { return nullptr; }
  /// Takes `held` as this copy's held node: the copy of the original's,
  /// made by the copy walk. Only a kind that holds a node gets one.
  virtual void holdCopy(Ptr held);
  /// For a dying holder: lets go of its held node as the tree lets go of a
  /// dying parent's children, detached and without nesting.
  static void releaseHeld(Node& holder, Ptr held);
  /// Marks `held` as held by `holder` (null: by none).
  static void setHolder(Node& held, Node* holder) {
    if (held.holder_) held.holder_->holds_ = false;
    held.holder_ = holder;
    if (holder) holder->holds_ = true;
  }
  /// The node that holds `held` outside its tree, or null.
  static Node* holderOf(const Node& held) { return held.holder_; }
  // Whether this node is `node` or lies in its subtree, held nodes included.
  bool descendsFrom(const Node& node) const;
  /// Copies the properties, not the tree.
  Node(const Node& other);
  /// For a kind's own switch of what treeEpoch() follows (its clipping).
  static void changedTree() { ++epoch_; }
  /// Shallow copy of this node's own properties, as its own kind.
  virtual Ptr cloneSelf() const;

 private:
  friend class Context;
  friend class Scheduler;
  friend class TouchDispatcher;

  struct Update {
    std::function<void(double)> fn;
    int priority = 0;
  };
  struct Timer {
    int id;
    std::int64_t dueFrame;  ///< the clock frame it runs on, or -frames until due while paused
    std::function<void()> fn;
  };

  // Frees the nodes handed over by dying parents once the outermost dying
  // node is done, so that destructors never nest as deep as the tree.
  struct Reaper {
    Reaper() = default;
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;
    ~Reaper();
  };

  void refreshChildLayouts();
  void attach(Ptr&& child, int z, std::optional<int> tag);
  void enterTree(Context& ctx);
  void exitTree(bool cleanup);
  // The node's own part of entering and leaving (its work, its hook).
  void enterSelf(Context& ctx);
  void exitSelf(bool cleanup);
  // Calls visit(node, depth) on the nodes below `root` in pre-order, without
  // recursion; a node for which it returns false is not descended into.
  // With kHeld, a held node comes before its holder's children.
  template <bool kHeld, class Visit>
  static void walkBelow(Node& root, Visit visit);
  // The held node, asked of a node only when it holds one.
  Node* held() const { return holds_ ? heldNode() : nullptr; }
  void dropWork();
  void retire(std::unique_ptr<Action> a);
  // Takes the action out of actions_, leaving its entry empty; the empty
  // entries are swept once they are half of the list.
  std::unique_ptr<Action> takeAction(Action& a);
  void clearActions();
  // The entry of one of this node's actions, or null.
  std::unique_ptr<Action>* findAction(const Action* a);
  // Empties a delayed call's entry; swept by the pass over the node's calls
  // or once they are half of the list.
  void emptyTimer(Timer& t);
  void sweepTimers();
  // Drops the actions of a node that does not run.
  void letGoActions();
  // Copies the subtree; records each copy in `copies` when given.
  Ptr cloneTree(std::map<const Node*, Node*>* copies) const;
  bool subtreeHasValues() const;
  // Closes the holes that removed listeners left.
  void compactListeners() const;

  // Initial-exec: a setter's count is one instruction, with no call.
  [[gnu::tls_model("initial-exec")]] static inline thread_local std::uint64_t epoch_ = 0;

  // First, so that it goes last: the node's own members go before its children.
  [[no_unique_address]] Reaper reaper_;
  NodeKind kind_;
  std::string name_;
  std::optional<int> tag_;
  Node* parent_ = nullptr;
  ChildList children_;
  int z_ = 0;
  std::uint64_t arrival_ = 0;      ///< order among siblings of equal z-order
  std::uint64_t nextArrival_ = 0;  ///< the next arrival number of a child
  Context* context_ = nullptr;
  Update update_;
  std::vector<Timer> timers_;
  int nextTimerId_ = 1;
  // Removing a listener leaves a hole, closed once they are many or the
  // listeners are read: removals in any order cost constant time.
  mutable std::vector<std::shared_ptr<TouchListener>> listeners_;
  mutable std::uint32_t listenerHoles_ = 0;
  // Index in the context's update list; -2 - index in its list of updates
  // scheduled meanwhile; -1 when none.
  std::int32_t updateSlot_ = -1;
  std::uint32_t timerHoles_ = 0;  ///< empty entries of timers_
  // Where the node's work lay in the lists of the frame step that paused it.
  std::uint64_t parkedStep_ = 0;
  std::int32_t parkedUpdate_ = -1;
  std::int32_t parkedWork_ = -1;
  // Larger lists of actions are indexed by action.
  struct ActionIndex;
  std::unique_ptr<ActionIndex> actionIndex_;
  // What a frame step touches, kept together.
  std::vector<std::unique_ptr<Action>> actions_;  ///< in order of starting; null entries are holes
  std::uint32_t actionHoles_ = 0;
  std::int32_t workSlot_ = -1;  ///< index in the context's list of nodes with delayed calls
  std::uint8_t opacity_ = 255;
  Vec2 position_;
  Vec2 anchor_;
  Size size_;
  Vec2 scale_{1, 1};
  Vec2 rotationSkew_;
  bool visible_ = true;
  Color3 color_ = kWhite;
  bool cascadeColor_ = false;
  bool cascadeOpacity_ = false;
  bool holds_ = false;  ///< whether heldNode() names a node: the walks skip asking otherwise
  std::optional<LayoutComponent> layout_;
  std::map<std::string, zero::Value, std::less<>> values_;
  Node* holder_ = nullptr;  ///< the node holding this one outside its tree (a stencil's)
  // The touch dispatcher's scratch: the memo that knows this node, and where.
  mutable std::uint64_t touchMemo_ = 0;
  mutable std::uint32_t touchSlot_ = 0;
};

/// Makes a T through its protected constructor; for the kinds' create().
/// Every node is made here, so each counts against the open NodeBudget.
template <class T, class... A>
std::shared_ptr<T> makeNode(A&&... args) {
  struct Access : T {
    explicit Access(A&&... a) : T(std::forward<A>(a)...) {}
  };
  NodeBudget::count();
  return std::make_shared<Access>(std::forward<A>(args)...);
}

}  // namespace quorin::engine
