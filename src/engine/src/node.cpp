#include <quorin/engine/node.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include <quorin/engine/action.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {

std::string_view kindName(NodeKind kind) {
  switch (kind) {
#define QUORIN_NODE_KIND(kind, cls, name, inLayouts, make) \
  case NodeKind::kind:                                     \
    return name;
#include <quorin/engine/node_kinds.def>
  }
  return "node";
}

Node::Node(NodeKind kind) : kind_(kind) { ++epoch_; }

Node::Node(const Node& other)
    : std::enable_shared_from_this<Node>(other),
      kind_(other.kind_),
      name_(other.name_),
      tag_(other.tag_),
      z_(other.z_),
      arrival_(other.arrival_),
      opacity_(other.opacity_),
      position_(other.position_),
      anchor_(other.anchor_),
      size_(other.size_),
      scale_(other.scale_),
      rotationSkew_(other.rotationSkew_),
      visible_(other.visible_),
      color_(other.color_),
      cascadeColor_(other.cascadeColor_),
      cascadeOpacity_(other.cascadeOpacity_),
      layout_(other.layout_),
      values_(other.values_) {
  ++epoch_;
  if (layout_) layout_->owner_ = this;
}

namespace {

// Nodes whose parent died, waiting to be let go by the outermost dying node.
// Their subtrees have been taken out of the tree already.
struct DeathRow {
  std::vector<Node::Ptr> waiting;  // a stack: the last one goes first
  const Node* letGo = nullptr;     // the node being let go by the drain
  bool draining = false;
};

DeathRow& deathRow() {
  thread_local DeathRow row;
  return row;
}

}  // namespace

Node::~Node() {
  ++epoch_;
  DeathRow& row = deathRow();
  // A node from the row: its children's subtrees left the tree with it.
  const bool exited = row.letGo == this;
  if (exited) row.letGo = nullptr;
  for (auto& l : listeners_)
    if (l) l->node_ = nullptr;
  if (context_) {
    dropWork();
    context_ = nullptr;
  } else if (!actions_.empty()) {
    letGoActions();
  }
  for (const Ptr& child : children_) {
    child->parent_ = nullptr;
    if (!exited) child->exitTree(true);
  }
  // Handed over first to last, so they go in order of the tree.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    row.waiting.push_back(std::move(*it));
  children_.clear();
}

Node::Reaper::~Reaper() {
  DeathRow& row = deathRow();
  if (row.draining) return;
  row.draining = true;
  while (!row.waiting.empty()) {
    Ptr next = std::move(row.waiting.back());
    row.waiting.pop_back();
    row.letGo = next.get();
    next.reset();
    row.letGo = nullptr;
  }
  if (row.waiting.capacity() > 4096) row.waiting = {};
  row.draining = false;
}

void Node::releaseHeld(Node& holder, Ptr held) {
  DeathRow& row = deathRow();
  setHolder(*held, nullptr);
  // A holder from the row left the tree with its held node's subtree.
  if (row.letGo != &holder) held->exitTree(true);
  row.waiting.push_back(std::move(held));
}

void Node::holdCopy(Ptr) {}

Node::Ptr Node::create() { return makeNode<Node>(NodeKind::Node); }

Node::Ptr Node::cloneSelf() const { return makeNode<Node>(*this); }

Node::Ptr Node::cloneTree(std::map<const Node*, Node*>* copies) const {
  struct Step {
    const Node* original;
    Node* copy;
    std::size_t next;
  };
  // Copies are made in pre-order.
  auto copyOne = [copies](const Node& original) {
    Ptr copy = original.cloneSelf();
    if (copies) (*copies)[&original] = copy.get();
    copy->children_.reserve(original.children_.size());
    copy->nextArrival_ = original.nextArrival_;
    return copy;
  };
  Ptr root = copyOne(*this);
  std::vector<Step> path{{this, root.get(), 0}};
  // A held node is copied as soon as its holder, and held by the copy: its
  // tree is copied before the holder's children.
  const auto copyHeld = [&](const Node& original, Node* copy) {
    for (const Node* h = original.held(); h; h = h->held()) {
      Ptr c = copyOne(*h);
      Node* made = c.get();
      copy->holdCopy(std::move(c));
      if (!h->children_.empty()) path.push_back({h, made, 0});
      copy = made;
    }
  };
  copyHeld(*this, root.get());
  while (!path.empty()) {
    Step& at = path.back();
    if (at.next == at.original->children_.size()) {
      path.pop_back();
      continue;
    }
    const Node& child = *at.original->children_[at.next++];
    Ptr c = copyOne(child);
    c->parent_ = at.copy;
    Node* made = c.get();
    at.copy->children_.push_back(std::move(c));
    if (!child.children_.empty()) path.push_back({&child, made, 0});
    if (child.holds_) copyHeld(child, made);
  }
  return root;
}

bool Node::subtreeHasValues() const {
  std::vector<const Node*> todo{this};
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    if (!n->values_.empty()) return true;
    for (const Ptr& child : n->children_) todo.push_back(child.get());
    if (const Node* held = n->held()) todo.push_back(held);
  }
  return false;
}

Node::Ptr Node::clone() const {
  // Without named values in the subtree there is nothing to redirect.
  if (!subtreeHasValues()) return cloneTree(nullptr);
  std::map<const Node*, Node*> copies;
  Ptr copy = cloneTree(&copies);
  // Values naming a node of the original subtree, held nodes included, name
  // its copy instead.
  for (const auto& [original, made] : copies)
    for (auto& [key, v] : made->values_)
      if (auto named = v.asObjectOf<Node>())
        if (auto it = copies.find(named.get()); it != copies.end())
          v = zero::Value::weak(it->second->shared_from_this());
  return copy;
}

void Node::addChild(const Ptr& child) { attach(Ptr(child), 0, std::nullopt); }
void Node::addChild(Ptr&& child) { attach(std::move(child), 0, std::nullopt); }
void Node::addChild(const Ptr& child, int localZOrder) {
  attach(Ptr(child), localZOrder, std::nullopt);
}
void Node::addChild(const Ptr& child, int localZOrder, int tag) {
  attach(Ptr(child), localZOrder, tag);
}

void Node::attach(Ptr&& child, int z, std::optional<int> tag) {
  if (!child) throw Error("addChild: null child for node '" + name_ + "'");
  if (child->parent_)
    throw Error("addChild: node '" + child->name_ + "' already has a parent ('" +
                child->parent_->name_ + "')");
  if (child->holder_)
    throw Error("addChild: node '" + child->name_ + "' is the stencil of clipping node '" +
                child->holder_->name_ + "'");
  if (descendsFrom(*child))
    throw Error("addChild: node '" + child->name_ + "' is '" + name_ + "' or one of its ancestors");
  if (child->context_) throw Error("addChild: node '" + child->name_ + "' is a running scene");
  Node& added = *child;
  children_.push_back(std::move(child));
  added.parent_ = this;
  ++epoch_;
  added.z_ = z;
  added.arrival_ = nextArrival_++;
  if (tag) added.tag_ = *tag;
  if (added.layout_) added.layout_->refreshLayout();
  if (context_) added.enterTree(*context_);
}

bool Node::descendsFrom(const Node& node) const {
  if (this == &node) return true;
  // A leaf is no one's ancestor.
  if (node.children_.empty() && !node.heldNode()) return false;
  // Up from this node and down node's subtree by turns: whichever ends
  // first settles it, so the cost is bounded by the smaller of the two. A
  // held node counts as its holder's last child.
  struct Step {
    const Node* node;
    std::size_t next;
  };
  const auto above = [](const Node* n) { return n->parent_ ? n->parent_ : n->holder_; };
  const Node* up = above(this);
  std::vector<Step> down{{&node, 0}};
  while (true) {
    if (!up) return false;
    if (up == &node) return true;
    up = above(up);
    // One node further down, in pre-order.
    const Node* c = nullptr;
    while (!c && !down.empty()) {
      Step& at = down.back();
      const std::size_t n = at.node->children_.size();
      if (at.next < n)
        c = at.node->children_[at.next++].get();
      else if (at.next++ == n)
        c = at.node->heldNode();
      else
        down.pop_back();
    }
    if (!c) return false;
    if (c == this) return true;
    down.push_back({c, 0});
  }
}

const ChildList::Ptr& ChildList::at(std::size_t i) const {
  if (i >= size()) throw std::out_of_range("ChildList::at: no child " + std::to_string(i));
  return (*this)[i];
}

ChildList::Ptr ChildList::take(const Node* child) {
  // Looked for from both ends at once: a child near either end is found and
  // taken out in the time of the entries between it and that end.
  std::size_t lo = head_, hi = items_.size();
  while (lo < hi && items_[lo].get() != child && items_[hi - 1].get() != child) ++lo, --hi;
  if (lo >= hi) return nullptr;
  if (items_[lo].get() == child) {
    Ptr out = std::move(items_[lo]);
    std::move_backward(items_.begin() + static_cast<std::ptrdiff_t>(head_),
                       items_.begin() + static_cast<std::ptrdiff_t>(lo),
                       items_.begin() + static_cast<std::ptrdiff_t>(lo) + 1);
    ++head_;
    if (head_ == items_.size()) {
      clear();
    } else if (head_ >= 16 && head_ > size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return out;
  }
  Ptr out = std::move(items_[hi - 1]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(hi) - 1);
  if (head_ == items_.size()) clear();
  return out;
}

void Node::removeFromParent(bool cleanup) {
  if (!parent_) return;
  Ptr keep = parent_->children_.take(this);  // the parent may hold the last reference
  parent_ = nullptr;
  ++epoch_;
  exitTree(cleanup);
}

void Node::removeAllChildren() {
  ChildList old;
  old.swap(children_);
  ++epoch_;
  for (const Ptr& child : old) {
    child->parent_ = nullptr;
    child->exitTree(true);
  }
}

void Node::setLocalZOrder(int z) {
  z_ = z;
  if (parent_) arrival_ = parent_->nextArrival_++;
}

std::vector<Node*> Node::drawOrder() const {
  std::vector<Node*> out;
  out.reserve(children_.size());
  for (const Ptr& c : children_) out.push_back(c.get());
  std::stable_sort(out.begin(), out.end(), [](const Node* a, const Node* b) {
    return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
  });
  return out;
}

Node::Ptr Node::getChildByTag(int tag) const {
  for (const Ptr& child : children_)
    if (child->tag_ == tag) return child;
  return nullptr;
}

// --- running --------------------------------------------------------------

void Node::onEnter(Context&) {}

void Node::onExit(bool) {}

namespace {

// A node of a tree walk and the index of its next child.
struct WalkStep {
  Node* node;
  std::size_t next;
};

}  // namespace

template <bool kHeld, class Visit>
void Node::walkBelow(Node& root, Visit visit) {
  std::vector<WalkStep> path{{&root, 0}};
  // A held node is taken as soon as its holder: its tree comes before the
  // holder's children.
  const auto takeHeld = [&](const Node& holder) {
    if constexpr (kHeld)
      for (Node* h = holder.held(); h && visit(*h, static_cast<int>(path.size())); h = h->held())
        path.push_back({h, 0});
  };
  takeHeld(root);
  while (!path.empty()) {
    WalkStep& at = path.back();
    if (at.next >= at.node->children_.size()) {
      path.pop_back();
      continue;
    }
    Node* child = at.node->children_[at.next++].get();
    if (!visit(*child, static_cast<int>(path.size()))) continue;
    path.push_back({child, 0});
    if (child->holds_) takeHeld(*child);
  }
}

void Node::enterTree(Context& ctx) {
  if (context_) return;
  enterSelf(ctx);
  if (children_.empty() && !holds_) return;
  // Pre-order: a node enters before its held node, the held node's tree
  // before the children, children in order; a running subtree is left as
  // it is.
  walkBelow<true>(*this, [&ctx](Node& child, int) {
    if (child.context_) return false;
    child.enterSelf(ctx);
    return true;
  });
}

void Node::enterSelf(Context& ctx) {
  context_ = &ctx;
  const std::int64_t now = ctx.clock().frame();
  for (Timer& t : timers_) t.dueFrame = now - t.dueFrame;  // remaining frames become a due frame
  ctx.scheduler().unpark(*this);
  onEnter(ctx);
}

void Node::exitTree(bool cleanup) {
  onExit(cleanup);
  if (children_.empty() && !holds_) return exitSelf(cleanup);
  // A node's hook runs before its held node and children leave, its own
  // work stops after.
  std::vector<WalkStep> path{{this, 0}};
  // A held node leaves as soon as its holder's hook has run, before the
  // holder's children.
  const auto takeHeld = [&](const Node& holder) {
    for (Node* h = holder.held(); h; h = h->held()) {
      h->onExit(cleanup);
      path.push_back({h, 0});
    }
  };
  takeHeld(*this);
  while (!path.empty()) {
    WalkStep& at = path.back();
    if (at.next >= at.node->children_.size()) {
      Node* done = at.node;
      path.pop_back();
      done->exitSelf(cleanup);
      continue;
    }
    Node* child = at.node->children_[at.next++].get();
    child->onExit(cleanup);
    path.push_back({child, 0});
    if (child->holds_) takeHeld(*child);
  }
}

void Node::exitSelf(bool cleanup) {
  if (!context_) {
    if (cleanup) {
      if (!actions_.empty()) letGoActions();
      update_ = {};
      timers_.clear();
      timerHoles_ = 0;
      parkedStep_ = 0;  // what is attached from now on is new
      removeAllTouchListeners();
    }
    return;
  }
  if (cleanup) {
    dropWork();
  } else {
    context_->scheduler().park(*this);
    const std::int64_t now = context_->clock().frame();
    for (Timer& t : timers_) t.dueFrame = -(t.dueFrame - now);  // remaining frames, negated
  }
  context_ = nullptr;
}

void Node::dropWork() {
  Scheduler& s = context_->scheduler();
  s.removeWorking(*this);
  s.removeUpdate(*this);
  for (auto& a : actions_) {
    if (!a) continue;
    s.removeRunning(*a);
    a->detach();
    Scheduler::letGo(std::move(a), &s);
  }
  clearActions();
  if (update_.fn) s.retire(std::move(update_.fn));
  update_ = {};
  for (Timer& t : timers_)
    if (t.fn) s.retire(std::move(t.fn));
  timers_.clear();
  timerHoles_ = 0;
  removeAllTouchListeners();
}

void Node::retire(std::unique_ptr<Action> a) {
  a->detach();
  Scheduler* s = context_ ? &context_->scheduler() : nullptr;
  if (s) s->removeRunning(*a);
  Scheduler::letGo(std::move(a), s);
}

void Node::letGoActions() {
  // Not running, the node's actions lie in no running list; one of them may
  // still be being stepped (its callback paused this node).
  if (Scheduler::stepping())
    for (auto& a : actions_) {
      if (!a) continue;
      a->detach();
      Scheduler::letGo(std::move(a), nullptr);
    }
  clearActions();
}

// An index from action to entry pays once a node runs this many actions.
constexpr std::size_t kIndexedActions = 16;

struct Node::ActionIndex {
  std::unordered_map<const Action*, std::uint32_t> at;
};

void Node::clearActions() {
  actions_.clear();
  actionHoles_ = 0;
  actionIndex_.reset();
}

std::unique_ptr<Action>* Node::findAction(const Action* a) {
  if (!a) return nullptr;
  if (actionIndex_) {
    auto it = actionIndex_->at.find(a);
    return it == actionIndex_->at.end() ? nullptr : &actions_[it->second];
  }
  for (auto& p : actions_)
    if (p.get() == a) return &p;
  return nullptr;
}

std::unique_ptr<Action> Node::takeAction(Action& a) {
  std::unique_ptr<Action> taken = std::move(actions_[a.nodeSlot_]);
  ++actionHoles_;
  if (actionIndex_) actionIndex_->at.erase(&a);
  if (actionHoles_ == actions_.size()) {
    clearActions();
  } else if (actionHoles_ >= 8 && actionHoles_ * 2 > actions_.size()) {
    // Nothing holds an entry's place across a call that may end up here.
    std::size_t out = 0;
    for (auto& p : actions_) {
      if (!p) continue;
      p->nodeSlot_ = static_cast<std::uint32_t>(out);
      if (actionIndex_) actionIndex_->at[p.get()] = p->nodeSlot_;
      actions_[out++] = std::move(p);
    }
    actions_.resize(out);
    actionHoles_ = 0;
    if (out <= kIndexedActions) actionIndex_.reset();
  }
  return taken;
}

Action* Node::runAction(std::unique_ptr<Action> action) {
  if (!action) throw Error("runAction: null action for node '" + name_ + "'");
  Action* a = action.get();
  a->start(*this);
  a->nodeSlot_ = static_cast<std::uint32_t>(actions_.size());
  a->parkedSlot_ = -1;
  actions_.push_back(std::move(action));
  if (actionIndex_) {
    actionIndex_->at.emplace(a, a->nodeSlot_);
  } else if (actions_.size() > kIndexedActions) {
    actionIndex_ = std::make_unique<ActionIndex>();
    for (const auto& p : actions_)
      if (p) actionIndex_->at.emplace(p.get(), p->nodeSlot_);
  }
  if (context_) context_->scheduler().addRunning(*a);
  return a;
}

void Node::stopAllActions() {
  std::vector<std::unique_ptr<Action>> old;
  old.swap(actions_);
  clearActions();
  for (auto& a : old)
    if (a) retire(std::move(a));
}

void Node::stopAction(const Action* action) {
  if (std::unique_ptr<Action>* p = findAction(action)) retire(takeAction(**p));
}

void Node::stopActionByTag(int tag) {
  for (const auto& a : actions_)
    if (a && a->tag() == tag) return stopAction(a.get());
}

void Node::scheduleUpdate(std::function<void(double)> fn, int priority) {
  if (!fn) throw Error("scheduleUpdate: empty function for node '" + name_ + "'");
  unscheduleUpdate();
  update_.fn = std::move(fn);
  update_.priority = priority;
  if (context_) context_->scheduler().addUpdate(*this);
}

void Node::unscheduleUpdate() {
  if (!update_.fn) return;
  if (context_) {
    context_->scheduler().removeUpdate(*this);
    context_->scheduler().retire(std::move(update_.fn));
  }
  update_ = {};
  parkedUpdate_ = -1;  // a new one is scheduled anew
}

int Node::scheduleOnce(std::function<void()> fn, double delay) {
  if (!fn) throw Error("scheduleOnce: empty function for node '" + name_ + "'");
  const std::int64_t frames = std::max(1, frameCount(delay));
  const int id = nextTimerId_++;
  // Running: the due frame; not running: minus the frames still to wait.
  const std::int64_t due = context_ ? context_->clock().frame() + frames : -frames;
  timers_.push_back({id, due, std::move(fn)});
  if (context_) context_->scheduler().addWorking(*this);
  return id;
}

void Node::emptyTimer(Timer& t) {
  t.fn = nullptr;
  ++timerHoles_;
}

void Node::sweepTimers() {
  std::erase_if(timers_, [](const Timer& t) { return !t.fn; });
  timerHoles_ = 0;
}

void Node::unschedule(int id) {
  // Ids grow with each call made, so the list is ordered by id.
  auto it = std::lower_bound(timers_.begin(), timers_.end(), id,
                             [](const Timer& t, int want) { return t.id < want; });
  if (it == timers_.end() || it->id != id || !it->fn) return;  // ran, or cancelled
  Scheduler* s = context_ ? &context_->scheduler() : nullptr;
  if (s) s->retire(std::move(it->fn));
  emptyTimer(*it);
  // The pass over this node's calls skips the empty entry and sweeps it.
  if (s && s->runsCallsOf(*this)) return;
  if (timerHoles_ == timers_.size()) {
    timers_.clear();
    timerHoles_ = 0;
    parkedWork_ = -1;
    if (s) s->removeWorking(*this);
  } else if (timerHoles_ >= 8 && timerHoles_ * 2 > timers_.size()) {
    sweepTimers();
  }
}

void Node::unscheduleAllCallbacks() {
  unscheduleUpdate();
  Scheduler* s = context_ ? &context_->scheduler() : nullptr;
  for (Timer& t : timers_)
    if (t.fn) {
      if (s) s->retire(std::move(t.fn));
      emptyTimer(t);
    }
  if (s && s->runsCallsOf(*this)) return;
  timers_.clear();
  timerHoles_ = 0;
  parkedWork_ = -1;
  if (s) s->removeWorking(*this);
}

std::size_t Node::pendingDelayedCalls() const { return timers_.size() - timerHoles_; }

void Node::addTouchListener(std::shared_ptr<TouchListener> listener) {
  if (!listener) throw Error("addTouchListener: null listener for node '" + name_ + "'");
  if (listener->node_) throw Error("addTouchListener: the listener is attached to a node already");
  listener->node_ = this;
  listener->slot_ = listeners_.size();
  listeners_.push_back(std::move(listener));
}

void Node::removeTouchListener(const TouchListener* listener) {
  if (!listener || listener->node_ != this) return;
  const std::size_t slot = listener->slot_;
  if (slot >= listeners_.size() || listeners_[slot].get() != listener) return;  // a widget's own
  // Freed last, once this node is in order again: its destructor may call back.
  const std::shared_ptr<TouchListener> gone = std::move(listeners_[slot]);
  gone->node_ = nullptr;
  ++listenerHoles_;
  if (listenerHoles_ * 2 > listeners_.size()) compactListeners();
}

void Node::removeAllTouchListeners() {
  std::vector<std::shared_ptr<TouchListener>> old;
  old.swap(listeners_);
  listenerHoles_ = 0;
  for (auto& l : old)
    if (l) l->node_ = nullptr;
}

void Node::compactListeners() const {
  std::size_t kept = 0;
  for (auto& l : listeners_) {
    if (!l) continue;
    l->slot_ = kept;
    if (&listeners_[kept] != &l) listeners_[kept] = std::move(l);
    ++kept;
  }
  listeners_.resize(kept);
  listenerHoles_ = 0;
}

Node::Ptr Node::getChildByName(std::string_view name) const {
  for (const Ptr& child : children_)
    if (child->name_ == name) return child;
  return nullptr;
}

Node::Ptr Node::findByName(std::string_view name) {
  // Pre-order: the last pushed is looked at first.
  std::vector<Node*> todo{this};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    if (n->name_ == name) return n->shared_from_this();
    for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it)
      todo.push_back(it->get());
  }
  return nullptr;
}

void Node::visitPreOrder(const std::function<void(Node&, int)>& fn) {
  fn(*this, 0);
  walkBelow<false>(*this, [&fn](Node& n, int depth) {
    fn(n, depth);
    return true;
  });
}

std::size_t Node::subtreeSize() const {
  std::size_t n = 0;
  std::vector<const Node*> todo{this};
  while (!todo.empty()) {
    const Node* at = todo.back();
    todo.pop_back();
    ++n;
    for (const Ptr& child : at->children_) todo.push_back(child.get());
  }
  return n;
}

void Node::setContentSize(Size s) {
  if (s == size_) return;
  size_ = s;
  ++epoch_;
  refreshChildLayouts();
}

void Node::refreshChildLayouts() {
  for (const Ptr& child : children_)
    if (child->layout_) child->layout_->refreshLayout();
}

AffineTransform Node::nodeToParentTransform() const {
  constexpr double kRad = std::numbers::pi / 180.0;
  // Clockwise angles: the x axis turns by the y angle, the y axis by the x angle.
  const double rx = rotationSkew_.x * kRad;
  const double ry = rotationSkew_.y * kRad;
  AffineTransform t;
  t.a = std::cos(ry) * scale_.x;
  t.b = -std::sin(ry) * scale_.x;
  t.c = std::sin(rx) * scale_.y;
  t.d = std::cos(rx) * scale_.y;
  const double ax = anchor_.x * size_.width;
  const double ay = anchor_.y * size_.height;
  t.tx = position_.x - (t.a * ax + t.c * ay);
  t.ty = position_.y - (t.b * ax + t.d * ay);
  return t;
}

AffineTransform Node::nodeToWorldTransform() const {
  AffineTransform t = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
  return t;
}

Rect Node::boundingBox() const { return nodeToParentTransform().apply(Rect{{0, 0}, size_}); }

Rect Node::worldBoundingBox() const { return nodeToWorldTransform().apply(Rect{{0, 0}, size_}); }

Vec2 Node::convertToNodeSpace(Vec2 world) const {
  return nodeToWorldTransform().inverted().apply(world);
}

Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

bool Node::isVisibleInTree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

Color3 Node::displayedColor() const {
  if (!parent_ || !parent_->cascadeColor_) return color_;
  // From the highest ancestor the colour cascades from, down to this node.
  std::vector<const Node*> chain{this};
  while (chain.back()->parent_ && chain.back()->parent_->cascadeColor_)
    chain.push_back(chain.back()->parent_);
  Color3 p = chain.back()->color_;
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    const Color3 c = (*it)->color_;
    p = {static_cast<std::uint8_t>(c.r * p.r / 255), static_cast<std::uint8_t>(c.g * p.g / 255),
         static_cast<std::uint8_t>(c.b * p.b / 255)};
  }
  return p;
}

std::uint8_t Node::displayedOpacity() const {
  if (!parent_ || !parent_->cascadeOpacity_) return opacity_;
  std::vector<const Node*> chain{this};
  while (chain.back()->parent_ && chain.back()->parent_->cascadeOpacity_)
    chain.push_back(chain.back()->parent_);
  std::uint8_t p = chain.back()->opacity_;
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it)
    p = static_cast<std::uint8_t>((*it)->opacity_ * p / 255);
  return p;
}

LayoutComponent& Node::ensureLayoutComponent() {
  if (!layout_) layout_.emplace(*this);
  return *layout_;
}

void Node::setValue(const std::string& key, zero::Value value) {
  if (value.isNil()) return eraseValue(key);
  if (!value.isWeak())
    if (auto node = value.asObjectOf<Node>()) value = zero::Value::weak(node);
  // The old value goes last: freeing it may run code that uses this node.
  zero::Value old = std::exchange(values_[key], std::move(value));
}

const zero::Value* Node::value(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

Node::Ptr Node::nodeValue(std::string_view key) const {
  const zero::Value* v = value(key);
  return v ? v->asObjectOf<Node>() : nullptr;
}

void Node::eraseValue(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  zero::Value old = std::exchange(it->second, zero::Value());
  values_.erase(it);
}

}  // namespace quorin::engine
