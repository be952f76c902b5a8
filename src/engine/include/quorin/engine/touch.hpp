#pragma once
// Touch: one-by-one listeners and the dispatcher that drives them.
//
// A listener is attached to a node at the node's scene-graph priority: for a
// touch that begins, the dispatcher offers it to the listeners of the scene
// from the topmost node down, in reverse drawing order (see
// Node::drawOrder; a node's own listeners come after the children drawn
// above it and before those drawn below it). A listener on a node that is
// hidden, or has a hidden ancestor, gets nothing. A listener whose began
// handler returns true claims the touch and gets its moved, ended or
// cancelled phase; a claiming listener that swallows ends the offer, one that
// does not lets the touch go on to the listeners below. A claimer whose node
// is hidden (itself or an ancestor) when a later phase of its touch comes
// gets "cancelled" in place of that phase, and nothing after it; a listener
// hidden by an earlier began handler of the same offer is not offered it.
//
// A widget with touch on is its own listener, which swallows. It claims a
// touch that begins inside its box while it is enabled and every clipping
// ancestor contains the point; it raises its touch-event handler (began,
// moved, ended, cancelled) and, on a touch that ends inside it, its click
// handler after the touch-event handler. Each touch is decided by itself,
// by the point where it ends: one that ends outside the widget is cancelled,
// whatever other fingers on it do. A touch whose widget is hidden, disabled
// or has its touch switched off when a later phase comes is cancelled
// there. Hit tests and tree checks cost time linear in the nodes a touch
// call looks at, at any depth, while the handlers leave the tree as it is;
// each handler that moves, hides, adds or removes nodes makes the next
// check walk up from its node again.
//
// Handlers may make any call: remove or destroy any node (their own
// included), detach listeners, touch again. A listener whose node or widget
// is gone, or no longer lies in the dispatcher's tree, is not called again,
// on any phase. Touches started or ended by a handler work: a touch is down
// from the moment touchDown is called, while it is still being offered too.
// A handler's touchMove of its id moves it at once (its claimers so far get
// "moved"; the offer goes on at the new point). A handler's touchUp or
// touchCancel of its id ends it at once: its claimers so far get the end,
// the offer stops, and the listener whose began handler made the call gets
// the end too if it claims. A handler's touchDown or tap of its id cancels
// it so, as a touchDown of an id that is down does, then runs its own touch.
//
//   int closes = 0;
//   auto blocker = std::make_shared<engine::TouchListener>();
//   blocker->setSwallowTouches(true);
//   blocker->onTouchBegan = [](const engine::Touch&) { return true; };
//   blocker->onTouchEnded = [&](const engine::Touch&) { ++closes; };
//   node->addTouchListener(blocker);  // node: in ctx.scene()
//   ctx.touch().touchDown({10, 10});
//   ctx.touch().touchUp({300, 300});  // closes == 1

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <quorin/engine/types.hpp>

namespace quorin::engine {

class Node;
class Widget;

/// One finger: its id, where it is, where it was a phase ago and where it began.
struct Touch {
  int id = 0;
  Vec2 location;
  Vec2 previous;
  Vec2 start;
};

enum class TouchPhase : std::uint8_t { Began, Moved, Ended, Cancelled };

/// A one-by-one touch listener. Set the handlers that matter; a listener
/// without a began handler claims nothing.
class TouchListener {
 public:
  virtual ~TouchListener() = default;

  std::function<bool(const Touch&)> onTouchBegan;
  std::function<void(const Touch&)> onTouchMoved;
  std::function<void(const Touch&)> onTouchEnded;
  std::function<void(const Touch&)> onTouchCancelled;

  bool swallowsTouches() const { return swallow_; }
  void setSwallowTouches(bool on) { swallow_ = on; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  /// The node it is attached to, or null.
  Node* node() const { return node_; }
  /// The widget whose own listener this is, or null.
  Widget* widget() const { return widget_; }

  // Called by the dispatcher; the defaults call the handlers, each from a
  // copy, so that a handler may replace or clear itself (a one-shot one).
  virtual bool began(const Touch& t) { return run(onTouchBegan, t); }
  virtual void moved(const Touch& t) { run(onTouchMoved, t); }
  virtual void ended(const Touch& t) { run(onTouchEnded, t); }
  virtual void cancelled(const Touch& t) { run(onTouchCancelled, t); }

 private:
  friend class Node;
  friend class Widget;
  friend class TouchDispatcher;
  template <class R>
  static R run(const std::function<R(const Touch&)>& handler, const Touch& t) {
    if (!handler) return R();
    const std::function<R(const Touch&)> keep = handler;
    return keep(t);
  }
  // What the dispatcher calls, with whether the touch's point hits the
  // widget of a widget's own listener (false for any other listener).
  virtual bool beganAt(const Touch& t, bool /*hit*/) { return began(t); }
  virtual void movedAt(const Touch& t, bool /*hit*/) { moved(t); }
  virtual void endedAt(const Touch& t, bool /*hit*/) { ended(t); }

  Node* node_ = nullptr;
  Widget* widget_ = nullptr;
  std::size_t slot_ = 0;  ///< its place in its node's listeners
  bool swallow_ = false;
  bool enabled_ = true;
};

/// Drives the listeners of one tree with touches at points in world space.
/// A context has one for its scene; tests may make one for any tree.
class TouchDispatcher {
 public:
  explicit TouchDispatcher(Node* root = nullptr) : root_(root) {}
  void setRoot(Node* root) { root_ = root; }

  /// A finger goes down: offered as described above. Returns the first
  /// listener that claimed it, or null (none did, or the handlers detached
  /// it, let go of it or took its node out of the tree). The answer lives
  /// while its node holds it: until the listener is detached or its node
  /// freed. A second touchDown with an id that is down (or being offered)
  /// cancels the first touch.
  TouchListener* touchDown(Vec2 world, int id = 0);
  /// The finger moves; its claimers get "moved". No-op for an id not down.
  void touchMove(Vec2 world, int id = 0);
  /// The finger lifts; its claimers get "ended" and the touch is over.
  void touchUp(Vec2 world, int id = 0);
  /// The touch is cancelled at that point; its claimers get "cancelled".
  void touchCancel(Vec2 world, int id = 0);
  /// touchDown then touchUp at one point. Returns the widget whose own
  /// listener claimed the touch first, or null (none, a listener that is
  /// not a widget's claimed it first, or the handlers let go of the widget).
  Widget* tap(Vec2 world, int id = 0);
  /// Taps `widget` where a touch reaches it (pointReaching), as tap(point)
  /// does, and returns what that returns. Throws quorin::Error naming the
  /// widget when no point of its box reaches it, with the reason: not in
  /// this dispatcher's tree, hidden, touch off, disabled, or covered (then
  /// it names the widget that takes a touch at its middle).
  Widget* tap(const Widget& widget, int id = 0);
  /// A point in world space at which a touch would reach `widget`: the
  /// middle of its box when hitTest answers `widget` there, else the first
  /// such point of a 9 x 9 grid over its box (row by row from the lower
  /// left), or nothing. Listeners that are not widgets' are not consulted.
  std::optional<Vec2> pointReaching(const Widget& widget) const;
  /// The ids of the touches that are down.
  std::vector<int> activeTouches() const;
  /// True while a touch call (touchDown, touchMove, touchUp, touchCancel,
  /// tap) runs its listeners' handlers.
  bool isDispatching() const { return dispatching_ > 0; }

 private:
  struct Active {
    Touch touch;
    std::vector<std::shared_ptr<TouchListener>> claimers;
    std::vector<std::shared_ptr<Node>> nodes;  // each claimer's node, kept alive while called
    std::optional<TouchPhase> over;            // ended or cancelled
  };
  // Offers a touch that goes down; returns the first listener that claimed it.
  std::shared_ptr<TouchListener> offer(Vec2 world, int id);
  void finish(Vec2 world, int id, TouchPhase phase);
  class Memo;
  // Ends `a` at `world`: its claimers that still reach the root get the phase.
  void end(Active& a, Vec2 world, TouchPhase phase);
  // Gives `l` the phase of `t`, or "cancelled" in its place when l's node is
  // hidden or its widget disabled or its touch off: then answers false, and
  // `l` gets nothing more of the touch. A listener out of the tree is not called.
  static bool deliver(TouchListener& l, const Touch& t, TouchPhase phase, Memo& memo);
  static void collect(Node& n, std::vector<std::shared_ptr<TouchListener>>& out);
  friend Widget* hitTest(Node& scene, Vec2 world);

  class Dispatching {
   public:
    explicit Dispatching(TouchDispatcher& d);
    ~Dispatching();
    Dispatching(const Dispatching&) = delete;
    Dispatching& operator=(const Dispatching&) = delete;

   private:
    TouchDispatcher& d_;
  };

  Node* root_;
  int dispatching_ = 0;
  std::map<int, std::shared_ptr<Active>> active_;  // shared: a handler may end one while offered
};

/// The topmost widget under `world` in the tree of `scene` whose own listener
/// would claim a touch there (visible in the tree, touch on, enabled, inside
/// its box and its clipping ancestors), or null: the widget a tap there
/// reaches. Listeners that are not widgets' are not consulted.
Widget* hitTest(Node& scene, Vec2 world);

/// Taps at `world` through a dispatcher over `scene`; see TouchDispatcher::tap.
Widget* tap(Node& scene, Vec2 world);

}  // namespace quorin::engine
