#include <quorin/engine/touch.hpp>

#include <algorithm>
#include <string>
#include <utility>

#include <quorin/error.hpp>

#include <quorin/engine/node.hpp>
#include <quorin/engine/widget.hpp>

namespace quorin::engine {

namespace {
// Whether the listener's node still lies in the tree of root.
bool reaches(const TouchListener& l, const Node* root) {
  for (const Node* n = l.node(); n; n = n->parent())
    if (n == root) return true;
  return false;
}
}  // namespace

// The listeners of the visible subtree of n, topmost first.
void TouchDispatcher::collect(Node& n, std::vector<std::shared_ptr<TouchListener>>& out) {
  if (!n.isVisible()) return;
  const std::vector<Node*> order = n.drawOrder();
  auto it = order.rbegin();
  for (; it != order.rend() && (*it)->localZOrder() >= 0; ++it) collect(**it, out);
  if (auto own = n.ownTouchListener()) out.push_back(std::move(own));
  for (const auto& l : n.touchListeners()) out.push_back(l);
  for (; it != order.rend(); ++it) collect(**it, out);
}

TouchDispatcher::Dispatching::Dispatching(TouchDispatcher& d) : d_(d) { ++d_.dispatching_; }
TouchDispatcher::Dispatching::~Dispatching() { --d_.dispatching_; }

TouchListener* TouchDispatcher::touchDown(Vec2 world, int id) {
  const Dispatching dispatching(*this);
  // What the offer made lives no longer: a listener its handlers let go of
  // is held by `first` alone.
  const std::shared_ptr<TouchListener> first = offer(world, id);
  return first.use_count() > 1 ? first.get() : nullptr;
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
    std::shared_ptr<TouchListener> first;
    for (const auto& l : listeners) {
      if (a->over) break;                                    // a handler ended or cancelled it
      if (!l->isEnabled() || !reaches(*l, root_)) continue;  // removed by an earlier handler
      Node::Ptr keep = l->node()->shared_from_this();
      if (!l->began(Touch(a->touch))) continue;
      if (!first) first = l;
      if (a->over) {
        // Ended while its began handler ran: it gets the end as it claims.
        if (reaches(*l, root_)) call(*l, *a);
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
  for (const auto& l : claimers) {
    if (a->over) break;  // a handler ended it
    if (reaches(*l, root_)) l->moved(copy);
  }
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
  const auto claimers = a.claimers;
  for (const auto& l : claimers)
    if (reaches(*l, root_)) call(*l, a);
}

void TouchDispatcher::call(TouchListener& l, const Active& a) {
  const Touch copy = a.touch;
  if (a.over == TouchPhase::Ended)
    l.ended(copy);
  else
    l.cancelled(copy);
}

Widget* TouchDispatcher::tap(Vec2 world, int id) {
  TouchListener* first = touchDown(world, id);
  Widget* w = first && first->node() ? first->widget() : nullptr;
  Node::Ptr keep = w ? w->shared_from_this() : nullptr;
  touchUp(world, id);
  return keep.use_count() > 1 ? w : nullptr;  // else its handlers let go of it
}

std::optional<Vec2> TouchDispatcher::pointReaching(const Widget& widget) const {
  if (!root_) return std::nullopt;
  const Size s = widget.contentSize();
  const auto reaches = [&](Vec2 local) -> std::optional<Vec2> {
    const Vec2 world = widget.convertToWorldSpace(local);
    if (hitTest(*root_, world) == &widget) return world;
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
  for (const auto& l : listeners) {
    Widget* w = l->node() ? l->widget() : nullptr;
    if (!w) continue;
    if (w->isEnabled() && l->isEnabled() && w->hitTest(world)) return w;
  }
  return nullptr;
}

Widget* tap(Node& scene, Vec2 world) { return TouchDispatcher(&scene).tap(world); }

}  // namespace quorin::engine
