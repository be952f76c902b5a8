#include <quorin/engine/touch.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include <quorin/error.hpp>

#include <quorin/engine/node.hpp>
#include <quorin/engine/widget.hpp>

namespace quorin::engine {

// What one touch call asks of the tree again and again: whether a node lies
// in the dispatcher's tree, whether it is visible there, its world transform
// and whether its clipping ancestors contain a point. Each fact of a node is
// worked out once from its parent's, walking up without recursion, and kept
// while Node::treeEpoch() stays the same (no handler changed the tree), so
// that a touch costs time linear in the nodes it looks at however deep. A
// node finds its facts through its scratch slot; a memo made later (a nested
// touch call's) takes the slot over, and this one then works the facts out
// again.
class TouchDispatcher::Memo {
 public:
  explicit Memo(const Node* root) : root_(root), id_(++lastId()) {}

  bool reaches(const Node& n) { return facts_[slot(n)].reaches; }
  bool visible(const Node& n) { return facts_[slot(n)].visible; }
  /// In the tree and visible there.
  bool live(const Node& n) {
    const Info& i = facts_[slot(n)];
    return i.reaches && i.visible;
  }
  /// Whether `world` lies inside the widget's box and every clipping ancestor.
  bool hits(const Widget& w, Vec2 world) { return hitsAt(slot(w), world); }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Info {
    std::uint32_t parent = kNone;  ///< the parent's slot
    std::uint32_t world = kNone;   ///< its world transform in worlds_
    bool reaches = false;
    bool visible = false;
    bool clips = false;           ///< it clips its children
    bool clipOk = false;          ///< every clipping ancestor contains the point of clipStamp
    std::uint64_t clipStamp = 0;  ///< the point clipOk is for, or 0
  };

  static std::uint64_t& lastId() {
    thread_local std::uint64_t id = 0;
    return id;
  }

  // The slot of n's facts, if known (else kNone).
  std::uint32_t known(const Node& n) const {
    return n.touchMemo_ == id_ && n.touchSlot_ < facts_.size() && nodes_[n.touchSlot_] == &n
               ? n.touchSlot_
               : kNone;
  }

  std::uint32_t slot(const Node& n) {
    if (epoch_ != Node::treeEpoch()) {
      facts_.clear();
      nodes_.clear();
      worlds_.clear();
      epoch_ = Node::treeEpoch();
      id_ = ++lastId();
    }
    if (const std::uint32_t k = known(n); k != kNone) return k;
    up_.clear();
    std::uint32_t above = kNone;
    for (const Node* p = &n; p; p = p->parent()) {
      if ((above = known(*p)) != kNone) break;
      up_.push_back(p);
    }
    for (auto it = up_.rbegin(); it != up_.rend(); ++it) {
      const Node* p = *it;
      Info i;
      i.parent = above;
      const Info* a = above == kNone ? nullptr : &facts_[above];
      i.reaches = p == root_ || (a && a->reaches);
      i.visible = p->isVisible() && (!a || a->visible);
      i.clips = p->clipsChildren();
      above = static_cast<std::uint32_t>(facts_.size());
      p->touchMemo_ = id_;
      p->touchSlot_ = above;
      facts_.push_back(i);
      nodes_.push_back(p);
    }
    return above;
  }

  // The world transform of the node in slot s.
  const AffineTransform& world(std::uint32_t s) {
    if (facts_[s].world == kNone) {
      path_.clear();
      for (std::uint32_t p = s; p != kNone && facts_[p].world == kNone; p = facts_[p].parent)
        path_.push_back(p);
      for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
        Info& i = facts_[*it];
        const AffineTransform local = nodes_[*it]->nodeToParentTransform();
        const AffineTransform w =
            i.parent != kNone ? worlds_[facts_[i.parent].world] * local : local;
        i.world = static_cast<std::uint32_t>(worlds_.size());
        worlds_.push_back(w);
      }
    }
    return worlds_[facts_[s].world];
  }

  bool inside(std::uint32_t s, Vec2 world) {
    const Vec2 p = this->world(s).inverted().apply(world);
    const Size size = nodes_[s]->contentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
  }

  bool hitsAt(std::uint32_t s, Vec2 world) {
    // Points are told apart by their bits, so that a NaN point is known too.
    if (clipStamp_ == 0 || std::bit_cast<std::array<double, 2>>(world) !=
                               std::bit_cast<std::array<double, 2>>(clipPoint_)) {
      ++clipStamp_;
      clipPoint_ = world;
    }
    if (!inside(s, world)) return false;
    // Every clipping ancestor must contain the point too.
    if (facts_[s].clipStamp != clipStamp_) {
      path_.clear();
      for (std::uint32_t p = s; p != kNone && facts_[p].clipStamp != clipStamp_;
           p = facts_[p].parent)
        path_.push_back(p);
      const std::vector<std::uint32_t> down(path_.rbegin(), path_.rend());  // inside() walks path_
      for (const std::uint32_t p : down) {
        const std::uint32_t parent = facts_[p].parent;
        const bool ok = parent == kNone ||
                        (facts_[parent].clipOk && (!facts_[parent].clips || inside(parent, world)));
        facts_[p].clipOk = ok;
        facts_[p].clipStamp = clipStamp_;
      }
    }
    return facts_[s].clipOk;
  }

  const Node* root_;
  std::uint64_t id_;
  std::uint64_t epoch_ = Node::treeEpoch();
  std::vector<Info> facts_;
  std::vector<const Node*> nodes_;  // whose facts each slot holds
  std::vector<AffineTransform> worlds_;
  Vec2 clipPoint_;
  std::uint64_t clipStamp_ = 0;
  std::vector<const Node*> up_;
  std::vector<std::uint32_t> path_;
};

// The listeners of the visible subtree of n, topmost first: for each node,
// its children drawn above it, its own listeners, then its children drawn
// below it, each child's subtree in turn. A stack of frames in place of
// recursion; the children in drawing order share one stack of their own.
void TouchDispatcher::collect(Node& n, std::vector<std::shared_ptr<TouchListener>>& out) {
  if (!n.isVisible()) return;
  struct Frame {
    Node* node;
    std::size_t begin;  // its children lie in order[begin, at)
    std::size_t at;     // the next child to visit is order[at - 1]
    bool selfDone;
  };
  std::vector<Node*> order;
  std::vector<Frame> frames;
  const auto push = [&](Node& node) {
    // The children in drawing order, as Node::drawOrder gives them.
    const std::size_t begin = order.size();
    for (const Node::Ptr& c : std::as_const(node.children_)) order.push_back(c.get());
    if (node.children_.size() > 1)
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(begin), order.end(),
                       [](const Node* x, const Node* y) {
                         return x->z_ != y->z_ ? x->z_ < y->z_ : x->arrival_ < y->arrival_;
                       });
    frames.push_back({&node, begin, order.size(), false});
  };
  push(n);
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.at > f.begin && (f.selfDone || order[f.at - 1]->localZOrder() >= 0)) {
      Node* child = order[--f.at];
      if (child->isVisible()) push(*child);  // f may dangle from here
      continue;
    }
    if (!f.selfDone) {
      f.selfDone = true;
      if (auto own = f.node->ownTouchListener()) out.push_back(std::move(own));
      for (const auto& l : f.node->touchListeners()) out.push_back(l);
      continue;
    }
    order.resize(f.begin);
    frames.pop_back();
  }
}

TouchDispatcher::Dispatching::Dispatching(TouchDispatcher& d) : d_(d) { ++d_.dispatching_; }
TouchDispatcher::Dispatching::~Dispatching() { --d_.dispatching_; }

TouchListener* TouchDispatcher::touchDown(Vec2 world, int id) {
  const Dispatching dispatching(*this);
  // What the offer made lives no longer: a listener its handlers detached
  // (or let go of) is held by `first` alone.
  const std::shared_ptr<TouchListener> first = offer(world, id);
  return first && first->node() && first.use_count() > 1 ? first.get() : nullptr;
}

std::shared_ptr<TouchListener> TouchDispatcher::offer(Vec2 world, int id) {
  // The touch is down from here on; an earlier one of its id ends first.
  auto a = std::make_shared<Active>();
  a->touch = {id, world, world, world};
  std::shared_ptr<Active> earlier;
  if (auto it = active_.find(id); it != active_.end())
    earlier = std::exchange(it->second, a);
  else
    active_.emplace(id, a);
  // Drops this touch when it is still the one of its id and nothing claimed it.
  const auto dropUnclaimed = [&] {
    auto it = active_.find(id);
    if (it != active_.end() && it->second == a && a->claimers.empty()) active_.erase(it);
  };
  try {
    if (earlier) end(*earlier, world, TouchPhase::Cancelled);
    if (a->over || !root_ || !root_->isVisibleInTree()) {
      dropUnclaimed();
      return nullptr;
    }
    std::vector<std::shared_ptr<TouchListener>> listeners;
    collect(*root_, listeners);
    Memo memo(root_);
    std::shared_ptr<TouchListener> first;
    for (const auto& l : listeners) {
      if (a->over) break;  // a handler ended or cancelled it
      Node* node = l->node();
      // Detached, taken out of the tree or hidden by an earlier handler.
      if (!l->isEnabled() || !node || !memo.live(*node)) continue;
      Node::Ptr keep = node->shared_from_this();
      const Widget* w = l->widget();
      const bool hit = w && w->isEnabled() && memo.hits(*w, a->touch.location);
      if (!l->beganAt(Touch(a->touch), hit)) continue;
      if (!first) first = l;
      if (a->over) {
        // Ended while its began handler ran: it gets the end as it claims.
        deliver(*l, Touch(a->touch), *a->over, memo);
        break;
      }
      a->claimers.push_back(l);
      a->nodes.push_back(std::move(keep));
      if (l->swallowsTouches()) break;
    }
    dropUnclaimed();
    return first;
  } catch (...) {
    dropUnclaimed();
    throw;
  }
}

void TouchDispatcher::touchMove(Vec2 world, int id) {
  const Dispatching dispatching(*this);
  auto it = active_.find(id);
  if (it == active_.end()) return;
  const std::shared_ptr<Active> a = it->second;
  Touch& t = a->touch;
  t.previous = t.location;
  t.location = world;
  const Touch copy = t;
  const auto claimers = a->claimers;
  Memo memo(root_);
  std::unordered_set<const TouchListener*> dropped;
  for (const auto& l : claimers) {
    if (a->over) break;  // a handler ended it
    if (!deliver(*l, copy, TouchPhase::Moved, memo)) dropped.insert(l.get());
  }
  if (dropped.empty()) return;
  // Those cancelled get nothing more; the vectors go in step.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < a->claimers.size(); ++i) {
    if (dropped.contains(a->claimers[i].get())) continue;
    if (kept != i) {
      a->claimers[kept] = std::move(a->claimers[i]);
      a->nodes[kept] = std::move(a->nodes[i]);
    }
    ++kept;
  }
  a->claimers.resize(kept);
  a->nodes.resize(kept);
}

void TouchDispatcher::touchUp(Vec2 world, int id) { finish(world, id, TouchPhase::Ended); }
void TouchDispatcher::touchCancel(Vec2 world, int id) { finish(world, id, TouchPhase::Cancelled); }

void TouchDispatcher::finish(Vec2 world, int id, TouchPhase phase) {
  const Dispatching dispatching(*this);
  auto it = active_.find(id);
  if (it == active_.end()) return;
  const std::shared_ptr<Active> a = std::move(it->second);
  active_.erase(it);
  end(*a, world, phase);
}

void TouchDispatcher::end(Active& a, Vec2 world, TouchPhase phase) {
  a.over = phase;
  a.touch.previous = a.touch.location;
  a.touch.location = world;
  const Touch copy = a.touch;
  const auto claimers = a.claimers;
  Memo memo(root_);
  for (const auto& l : claimers) deliver(*l, copy, phase, memo);
}

bool TouchDispatcher::deliver(TouchListener& l, const Touch& t, TouchPhase phase, Memo& memo) {
  Node* node = l.node();
  if (!node || !memo.reaches(*node)) return true;  // gone: not called, on any phase
  const Widget* w = l.widget();
  const bool out = !memo.visible(*node) || (w && (!w->isEnabled() || !w->isTouchEnabled()));
  if (out || phase == TouchPhase::Cancelled) {
    l.cancelled(t);
    return false;
  }
  const bool hit = w && memo.hits(*w, t.location);
  if (phase == TouchPhase::Moved)
    l.movedAt(t, hit);
  else
    l.endedAt(t, hit);
  return true;
}

Widget* TouchDispatcher::tap(Vec2 world, int id) {
  TouchListener* first = touchDown(world, id);
  Widget* w = first && first->node() ? first->widget() : nullptr;
  Node::Ptr keep = w ? w->shared_from_this() : nullptr;
  touchUp(world, id);
  return keep.use_count() > 1 ? w : nullptr;  // else its handlers let go of it
}

namespace {
// The first of `listeners` that is a widget's own whose widget would claim a
// touch at `world`, or null.
Widget* firstHit(const std::vector<std::shared_ptr<TouchListener>>& listeners, Vec2 world,
                 const std::function<bool(const Widget&, Vec2)>& hits) {
  for (const auto& l : listeners) {
    Widget* w = l->node() ? l->widget() : nullptr;
    if (w && w->isEnabled() && l->isEnabled() && hits(*w, world)) return w;
  }
  return nullptr;
}
}  // namespace

std::optional<Vec2> TouchDispatcher::pointReaching(const Widget& widget) const {
  if (!root_ || !root_->isVisibleInTree()) return std::nullopt;
  // No handler runs here: one walk of the tree and one memo serve every point.
  std::vector<std::shared_ptr<TouchListener>> listeners;
  collect(*root_, listeners);
  Memo memo(root_);
  const auto hits = [&](const Widget& w, Vec2 p) { return memo.hits(w, p); };
  const Size s = widget.contentSize();
  const auto reaches = [&](Vec2 local) -> std::optional<Vec2> {
    const Vec2 world = widget.convertToWorldSpace(local);
    if (firstHit(listeners, world, hits) == &widget) return world;
    return std::nullopt;
  };
  if (auto p = reaches(Rect{{}, s}.middle())) return p;
  constexpr int kGrid = 9;
  for (int row = 0; row < kGrid; ++row)
    for (int col = 0; col < kGrid; ++col)
      if (auto p = reaches({s.width * (col + 0.5) / kGrid, s.height * (row + 0.5) / kGrid}))
        return p;
  return std::nullopt;
}

Widget* TouchDispatcher::tap(const Widget& widget, int id) {
  if (const auto p = pointReaching(widget)) return tap(*p, id);
  std::string why;
  bool inTree = false;
  for (const Node* n = &widget; n && root_; n = n->parent()) inTree = inTree || n == root_;
  if (!inTree)
    why = "it is not in the tree the touches go to";
  else if (!widget.isVisibleInTree())
    why = "it or an ancestor is hidden";
  else if (!widget.isTouchEnabled())
    why = "its touch is off";
  else if (!widget.isEnabled())
    why = "it is disabled";
  else {
    const Vec2 middle = widget.convertToWorldSpace(Rect{{}, widget.contentSize()}.middle());
    const Widget* above = hitTest(*root_, middle);
    why = above ? "widget '" + above->name() + "' takes the touches over it"
                : "no point of its box takes a touch (an empty box, or clipped away)";
  }
  throw Error("tap: widget '" + widget.name() + "' cannot be reached: " + why);
}

std::vector<int> TouchDispatcher::activeTouches() const {
  std::vector<int> ids;
  for (const auto& [id, a] : active_) ids.push_back(id);
  return ids;
}

Widget* hitTest(Node& scene, Vec2 world) {
  if (!scene.isVisibleInTree()) return nullptr;
  std::vector<std::shared_ptr<TouchListener>> listeners;
  TouchDispatcher::collect(scene, listeners);
  TouchDispatcher::Memo memo(&scene);
  return firstHit(listeners, world, [&](const Widget& w, Vec2 p) { return memo.hits(w, p); });
}

Widget* tap(Node& scene, Vec2 world) { return TouchDispatcher(&scene).tap(world); }

}  // namespace quorin::engine
