// libFuzzer target: the input as a program of engine operations on two
// contexts and a few node slots: nodes of the common kinds, adding and
// removing them (with and without cleanup), moving them between the
// contexts, actions, end callbacks, updates, delayed calls, touch listeners
// and widget handlers, touches of two ids, frame steps, scene replacement,
// stencils and clones. Every callback runs a fragment of the input as
// operations of its own, nested a few levels; among them, moving a node
// (paused) into the other context or under another parent and stepping the
// other context's clock inside a step of the first. A quorin::Error is a refused
// operation; anything the sanitizers see is a finding.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <quorin/engine/action.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/clipping_node.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/list_view.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/engine/node_budget.hpp>
#include <quorin/engine/scroll_view.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/engine/touch.hpp>
#include <quorin/engine/widget.hpp>
#include <quorin/error.hpp>

namespace {

using namespace quorin;
using namespace quorin::engine;

constexpr std::size_t kSlots = 8;
constexpr int kMaxDepth = 4;             // callbacks run inside callbacks this deep
constexpr std::size_t kMaxOps = 3000;    // operations of one input, nested ones included
constexpr std::size_t kMaxNodes = 3000;  // nodes one input may make
constexpr std::size_t kMaxClone = 64;    // largest subtree cloned
// Taps and touch phases of one input: each walks every node of a scene
// (a tap of a widget tries several points), so they are kept well inside
// what the other bounds allow.
constexpr std::size_t kMaxTouches = 32;
constexpr std::size_t kMaxActions = 64;  // actions remembered to be stopped one by one

/// A stretch of the input that a callback runs as operations.
struct Fragment {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

class Reader {
 public:
  explicit Reader(Fragment f) : f_(f) {}
  bool done() const { return at_ >= f_.size; }
  std::uint8_t byte() { return at_ < f_.size ? f_.data[at_++] : 0; }
  /// The next bytes, as many as the next byte says (up to 31), as a fragment.
  Fragment fragment() {
    std::size_t n = std::min<std::size_t>(byte() % 32, f_.size - std::min(at_, f_.size));
    Fragment f{f_.data + at_, n};
    at_ += n;
    return f;
  }

 private:
  Fragment f_;
  std::size_t at_ = 0;
};

class Machine {
 public:
  Machine() {
    contexts_[0] = std::make_unique<Context>();
    contexts_[1] = std::make_unique<Context>();
  }
  ~Machine() {
    closing_ = true;  // what the teardown calls back runs nothing
    for (auto& s : strong_) s.reset();
    for (auto& c : contexts_) c.reset();
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  void run(Fragment f) {
    if (closing_ || depth_ >= kMaxDepth) return;
    ++depth_;
    Reader r(f);
    while (!r.done() && ops_ < kMaxOps) {
      ++ops_;
      try {
        step(r);
      } catch (const quorin::Error&) {
        // refused: the next operation goes on
      }
    }
    --depth_;
  }

 private:
  Context& context(Reader& r) { return *contexts_[r.byte() & 1]; }
  Node::Ptr node(Reader& r) { return weak_[r.byte() % kSlots].lock(); }
  template <class T>
  std::shared_ptr<T> nodeAs(Reader& r) {
    return std::dynamic_pointer_cast<T>(node(r));
  }
  void put(std::uint8_t slot, Node::Ptr n) {
    strong_[slot % kSlots] = n;
    weak_[slot % kSlots] = n;
  }
  std::function<void()> callback(Reader& r) {
    Fragment f = r.fragment();
    return [this, f] { run(f); };
  }
  static Vec2 point(Reader& r) {
    const double x = (r.byte() % 16) * 50.0;
    const double y = (r.byte() % 16) * 90.0;
    return {x, y};
  }

  Node::Ptr make(Reader& r) {
    Node::Ptr n;
    switch (r.byte() % 7) {
      case 0:
        n = Node::create();
        break;
      case 1:
        n = Button::create();
        break;
      case 2:
        n = ClippingNode::create();
        break;
      case 3:
        n = ListView::create();
        break;
      case 4:
        n = ScrollView::create();
        break;
      case 5: {
        auto t = Text::create();
        t->setString("text");
        n = t;
        break;
      }
      default:
        n = ClippingNode::create(Node::create());
        break;
    }
    const Vec2 at = point(r);
    n->setPosition(at);
    const double side = 20.0 + (r.byte() % 8) * 40.0;
    n->setContentSize({side, side});
    if (auto* w = dynamic_cast<Widget*>(n.get())) w->setTouchEnabled(true);
    return n;
  }

  std::unique_ptr<Action> action(Reader& r, int depth) {
    const int kinds = depth < 3 ? 10 : 6;
    const double seconds = (r.byte() % 4) / 60.0;
    switch (r.byte() % kinds) {
      case 0:
        return MoveBy::create(seconds, {1, 0});
      case 1:
        return DelayTime::create(seconds);
      case 2:
        return CallFunc::create(callback(r));
      case 3:
        return RemoveSelf::create();
      case 4:
        return Hide::create();
      case 5:
        return FadeTo::create(seconds, 10);
      case 6:
      case 7: {
        std::vector<Action::Ptr> parts;
        const int n = 1 + r.byte() % 3;
        for (int i = 0; i < n; ++i) parts.push_back(action(r, depth + 1));
        if (r.byte() & 1) return Sequence::create(std::move(parts));
        return Spawn::create(std::move(parts));
      }
      case 8:
        return RepeatForever::create(action(r, depth + 1));
      default:
        return EaseSineInOut(action(r, depth + 1));
    }
  }

  void step(Reader& r) {
    switch (r.byte() % 27) {
      case 0: {  // make a node into a slot
        const std::uint8_t slot = r.byte();
        put(slot, make(r));
        break;
      }
      case 1: {  // add a child
        auto child = node(r);
        auto parent = node(r);
        if (child && parent) parent->addChild(child, r.byte() % 3 - 1);
        break;
      }
      case 2: {  // into a context's scene, from wherever it was
        auto n = node(r);
        Context& c = context(r);
        const bool cleanup = r.byte() & 1;
        if (!n) break;
        n->removeFromParent(cleanup);
        c.scene()->addChild(n);
        break;
      }
      case 3: {  // out of its parent
        auto n = node(r);
        const bool cleanup = r.byte() & 1;
        if (n) n->removeFromParent(cleanup);
        break;
      }
      case 4:  // a slot lets go of its node
        strong_[r.byte() % kSlots].reset();
        break;
      case 5: {  // run an action, maybe with an end callback
        auto n = node(r);
        auto a = action(r, 0);
        const std::uint8_t flags = r.byte();
        if (flags & 1) a->setEndCallback(callback(r));
        a->setTag(flags >> 1 & 3);
        if (!n) break;
        Action* started = n->runAction(std::move(a));
        if (actions_.size() < kMaxActions) actions_.emplace_back(n, started);
        break;
      }
      case 6: {  // stop actions
        auto n = node(r);
        const std::uint8_t how = r.byte();
        if (!n) break;
        if (how & 1)
          n->stopAllActions();
        else
          n->stopActionByTag(how >> 1 & 3);
        break;
      }
      case 7: {  // a per-frame update
        auto n = node(r);
        auto fn = callback(r);
        const int priority = r.byte() % 3 - 1;
        if (n) n->scheduleUpdate([fn](double) { fn(); }, priority);
        break;
      }
      case 8: {
        auto n = node(r);
        if (n) n->unscheduleUpdate();
        break;
      }
      case 9: {  // a delayed call
        auto n = node(r);
        auto fn = callback(r);
        const double delay = (r.byte() % 3) / 60.0;
        if (n) timers_.emplace_back(n, n->scheduleOnce(fn, delay));
        break;
      }
      case 10: {  // cancel a delayed call, or all of a node's
        const std::uint8_t which = r.byte();
        if (timers_.empty()) break;
        auto& [holder, id] = timers_[which % timers_.size()];
        auto n = holder.lock();
        if (!n) break;
        if (which & 0x80)
          n->unscheduleAllCallbacks();
        else
          n->unschedule(id);
        break;
      }
      case 11: {  // a touch listener
        auto n = node(r);
        const std::uint8_t flags = r.byte();
        auto began = callback(r);
        auto ended = callback(r);
        auto l = std::make_shared<TouchListener>();
        l->setSwallowTouches(flags & 1);
        const bool claims = flags & 2;
        l->onTouchBegan = [began, claims](const Touch&) {
          began();
          return claims;
        };
        l->onTouchEnded = [ended](const Touch&) { ended(); };
        if (flags & 4) l->onTouchMoved = [ended](const Touch&) { ended(); };
        if (flags & 8) l->onTouchCancelled = [began](const Touch&) { began(); };
        if (n) n->addTouchListener(l);
        break;
      }
      case 12: {  // take a node's listeners away
        auto n = node(r);
        if (!n) break;
        if (n->touchListeners().empty()) break;
        n->removeTouchListener(n->touchListeners().front().get());
        break;
      }
      case 13: {  // a widget's click or touch-event handler
        auto w = nodeAs<Widget>(r);
        const bool click = r.byte() & 1;
        auto fn = callback(r);
        if (!w) break;
        if (click)
          w->addClickEventListener([fn](Widget&) { fn(); });
        else
          w->addTouchEventListener([fn](Widget&, TouchEventType) { fn(); });
        break;
      }
      case 14: {  // a touch phase of id 0 or 1
        Context& c = context(r);
        const std::uint8_t how = r.byte();
        const Vec2 at = point(r);
        const int id = how >> 2 & 1;
        if (++touches_ > kMaxTouches) break;
        switch (how & 3) {
          case 0:
            c.touch().touchDown(at, id);
            break;
          case 1:
            c.touch().touchMove(at, id);
            break;
          case 2:
            c.touch().touchUp(at, id);
            break;
          default:
            c.touch().touchCancel(at, id);
            break;
        }
        break;
      }
      case 15: {  // tap a widget, or a point
        Context& c = context(r);
        auto w = nodeAs<Widget>(r);
        const Vec2 at = point(r);
        if (++touches_ > kMaxTouches) break;
        if (w)
          c.touch().tap(*w);
        else
          c.touch().tap(at);
        break;
      }
      case 16: {  // frame steps
        Context& c = context(r);
        c.clock().stepFrames(1 + r.byte() % 3);
        break;
      }
      case 17: {  // a new running scene: a slot's node or a fresh one
        Context& c = context(r);
        const std::uint8_t slot = r.byte();
        auto n = (slot & 0x80) ? weak_[slot % kSlots].lock() : nullptr;
        if (!n) {
          n = Node::create();
          put(slot, n);
        }
        c.runWithScene(n);
        break;
      }
      case 18: {  // a stencil, or none
        auto clip = nodeAs<ClippingNode>(r);
        const std::uint8_t which = r.byte();
        auto stencil = (which & 0x80) ? nullptr : weak_[which % kSlots].lock();
        if (clip) clip->setStencil(stencil);
        break;
      }
      case 19: {  // a clone into a slot
        auto n = node(r);
        const std::uint8_t slot = r.byte();
        if (n && n->subtreeSize() <= kMaxClone) put(slot, n->clone());
        break;
      }
      case 20: {
        auto n = node(r);
        if (n) n->removeAllChildren();
        break;
      }
      case 21: {  // visibility, touch, enabling
        auto n = node(r);
        const std::uint8_t how = r.byte();
        if (!n) break;
        if (how & 1) n->setVisible(how & 2);
        if (auto* w = dynamic_cast<Widget*>(n.get())) {
          if (how & 4) w->setTouchEnabled(how & 8);
          if (how & 16) w->setEnabled(how & 32);
        }
        break;
      }
      case 22: {  // an item of a list view
        auto list = nodeAs<ListView>(r);
        auto item = node(r);
        if (list && item) list->pushBackCustomItem(item);
        break;
      }
      case 24: {  // stop one action; it may have ended (the pointer is only compared)
        const std::uint8_t which = r.byte();
        if (actions_.empty()) break;
        auto& [holder, a] = actions_[which % actions_.size()];
        if (auto n = holder.lock()) n->stopAction(a);
        break;
      }
      case 25: {  // paused, into the other context, whose clock then steps
        auto n = node(r);
        const std::uint8_t how = r.byte();
        if (!n) break;
        Context* from = n->context();
        Context& to = *contexts_[from == contexts_[0].get() ? 1 : 0];
        n->removeFromParent(false);
        to.scene()->addChild(n);
        if (how & 1) to.clock().stepFrames(1 + (how >> 1) % 2);
        break;
      }
      case 26: {  // paused and put under another parent, maybe back again
        auto n = node(r);
        auto parent = node(r);
        const std::uint8_t how = r.byte();
        if (!n || !parent) break;
        Node::Ptr old = n->parent() ? n->parent()->shared_from_this() : nullptr;
        n->removeFromParent(false);
        parent->addChild(n);
        if ((how & 1) && old) {
          n->removeFromParent(false);
          old->addChild(n);
        }
        break;
      }
      default: {  // everything a node has attached goes
        auto n = node(r);
        if (!n) break;
        n->removeAllTouchListeners();
        n->unscheduleAllCallbacks();
        n->stopAllActions();
        break;
      }
    }
  }

  std::array<std::unique_ptr<Context>, 2> contexts_;
  std::array<Node::Ptr, kSlots> strong_;
  std::array<std::weak_ptr<Node>, kSlots> weak_;
  std::vector<std::pair<std::weak_ptr<Node>, int>> timers_;
  std::vector<std::pair<std::weak_ptr<Node>, const Action*>> actions_;
  int depth_ = 0;
  std::size_t ops_ = 0;
  std::size_t touches_ = 0;
  bool closing_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::NodeBudget budget(kMaxNodes, "engine_ops: too many nodes");
  try {
    Machine m;
    m.run({data, size});
  } catch (const quorin::Error&) {
    // the node budget, raised while the machine was made or let go of
  }
  return 0;
}
