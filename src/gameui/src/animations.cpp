/*
 * Starts ready-made engine actions on nodes: endless pulses and shakes, one-shot fades and stamps,
 * dialog scaling, and a progress bar run stepped by the frame update. The helpers return at once
 * and the engine plays the actions afterwards, so a completion callback travels inside the action
 * or the bar's update function. Apart from stopTintAction, no helper stops what already runs on
 * the node. Graying and pausing work differently: they walk the tree below a node and change its
 * descendants directly, not the node itself.
 */
#include <quorin/gameui/animations.hpp>

#include <cmath>
#include <memory>
#include <utility>

#include <quorin/app/app.hpp>
#include <quorin/engine/action.hpp>
#include <quorin/engine/particle_system.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/engine/widget.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/formatting.hpp>
#include <quorin/zero/table.hpp>

#include "node_values.hpp"
#include "script_values.hpp"

namespace quorin::gameui {

namespace e = engine;

namespace {

// The two steps should undo each other, since the pair repeats without a reset in between; a
// relative pair that did not sum to zero would drift a little further each round.
void forever(const e::Node::Ptr& n, e::Action::Ptr first, e::Action::Ptr second) {
  n->runAction(e::RepeatForever::create(e::Sequence::create(std::move(first), std::move(second))));
}

void command(std::string_view name, std::vector<Value> args = {}) {
  // Not held in use: the facade touches nothing once its handler returns, so
  // the handler may let the environment go.
  if (app::hasCurrent()) app::current().facade().command(name, std::move(args));
}

void callBack(const zero::FunctionRef& fn) {
  if (fn) fn->call({});
}

// Null means an unusable step: the argument is no table, or one of the three fields is neither a
// number nor numeric text. repeScale then runs nothing rather than half a cycle.
e::Action::Ptr scaleStep(const Value& args) {
  const zero::Table* t = args.asTable();
  if (!t) return nullptr;
  const auto time = adapt_detail::numberOf(t->get(Value("time")));
  const auto x = adapt_detail::numberOf(t->get(Value("x")));
  const auto y = adapt_detail::numberOf(t->get(Value("y")));
  if (!time || !x || !y) return nullptr;
  return e::ScaleTo::create(*time, *x, *y);
}

std::optional<e::Color3> colourOf(const Value& v) {
  const zero::Table* t = v.asTable();
  if (!t) return std::nullopt;
  std::uint8_t ch[3];
  const char* keys[] = {"r", "g", "b"};
  for (int i = 0; i < 3; ++i) {
    const auto n = t->get(Value(keys[i])).asNumber();
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    // Fractions are rounded afterwards, so 127.5 becomes 128.
    if (!n || !(*n >= 0 && *n <= 255)) return std::nullopt;
    ch[i] = static_cast<std::uint8_t>(std::lround(*n));
  }
  return e::Color3{ch[0], ch[1], ch[2]};
}

void grayTree(e::Node& node, bool gray, e::Color3 txtcol) {
  for (const e::Node::Ptr& child : node.children()) {
    grayTree(*child, gray, txtcol);
    if (!child->isWidget()) continue;
    auto& w = static_cast<e::Widget&>(*child);
    // A widget with its own grey state is switched through its renderer, so its colour is neither
    // recorded nor changed.
    if (w.hasGreyState()) {
      w.setRendererState(gray ? 1 : 0);
      continue;
    }
    // The colour is recorded once, before the first change. Recording it on each call would store
    // the gray as the real colour on a second gray call, and the way back would be lost.
    if (!w.hasValue(kRealColour)) setNodeValue(w, kRealColour, colorValue(w.color()));
    if (gray) {
      w.setColor(txtcol);
    } else if (auto c = colourOf(nodeValue(w, kRealColour))) {
      w.setColor(*c);
    }
  }
}

void pauseTree(e::Node& node) {
  for (const e::Node::Ptr& child : node.children()) {
    // Clearing the tracks reaches just the direct children of this node; the recursion at the end
    // of the loop still visits it for particles and armatures deeper down.
    if (child->name() == "skeletonNode") {
      for (const e::Node::Ptr& actor : child->children())
        if (actor->kind() == e::NodeKind::SkeletalActor)
          static_cast<e::SkeletalActor&>(*actor).clearTracks();
    }
    if (child->kind() == e::NodeKind::ParticleSystem)
      static_cast<e::ParticleSystem&>(*child).stopSystem();
    if (child->kind() == e::NodeKind::Armature) {
      // An armature is rewound to frame 0 and held there, and its own children are skipped.
      static_cast<e::Armature&>(*child).animation().gotoAndPause(0);
      continue;
    }
    pauseTree(*child);
  }
}

}  // namespace

void repeatUpAndDown(const e::Node::Ptr& item, std::optional<double> spd,
                     std::optional<double> dis) {
  if (!item) return;
  // With the defaults the node rises 15 in 1.2 s and sinks 15 in the next 1.2 s, so a full cycle
  // takes 2.4 s and ends where it began.
  const double s = spd.value_or(1.2), d = dis.value_or(15);
  forever(item, e::MoveBy::create(s, {0, d}), e::MoveBy::create(s, {0, -d}));
}

void repeatScale(const e::Node::Ptr& item) {
  if (item) forever(item, e::ScaleTo::create(1, 0.9), e::ScaleTo::create(1, 1));
}

void repeatScale2(const e::Node::Ptr& item) {
  if (item) forever(item, e::ScaleTo::create(0.8, 1.1), e::ScaleTo::create(0.8, 1));
}

void repeatScale3(const e::Node::Ptr& item, std::optional<double> max, std::optional<double> min) {
  if (!item) return;
  // The limits count as a pair: with one of them missing the other is ignored and the scale swings
  // between 1 and 0.8. The test is for presence, so a given 0 is used.
  const bool both = max && min;
  forever(item, e::ScaleTo::create(0.8, both ? *max : 1),
          e::ScaleTo::create(0.8, both ? *min : 0.8));
}

void repeScale(const e::Node::Ptr& item, const Value& args1, const Value& args2) {
  auto first = scaleStep(checkValid(args1));
  auto second = scaleStep(checkValid(args2));
  if (!item || !first || !second) return;
  forever(item, std::move(first), std::move(second));
}

void repeatRotateCircle(const e::Node::Ptr& item) {
  if (item) item->runAction(e::RepeatForever::create(e::RotateBy::create(12, 360)));
}

void repeatShake(const e::Node::Ptr& control) {
  if (!control) return;
  // The turns add up to zero: the angle goes 15, 0, -15, 0 in 0.8 s, so repeating does not tilt
  // the node. The easing wraps the whole sequence, not the single turns.
  control->runAction(e::RepeatForever::create(e::EaseBackOut(
      e::Sequence::create(e::RotateBy::create(0.2, 15), e::RotateBy::create(0.2, -15),
                          e::RotateBy::create(0.2, -15), e::RotateBy::create(0.2, 15)))));
}

void repeatTintToGray(const e::Node::Ptr& item) {
  if (item)
    forever(item, e::TintBy::create(0.5, -70, -70, -70), e::TintBy::create(0.5, 70, 70, 70));
}

void repeatFadeOutAndIn(const e::Node::Ptr& item) {
  if (item) forever(item, e::FadeOut::create(0.5), e::FadeIn::create(0.5));
}

void stopTintAction(const e::Node::Ptr& item) {
  if (!item) return;
  // This ends every action on the node, not just a tint. The colour is then set to white because a
  // tint stopped halfway leaves the node partly darkened; a node that was not white before does
  // not get its old colour back.
  item->stopAllActions();
  item->setColor(e::kWhite);
}

void moveDownAndFadeIn(const e::Node::Ptr& item, const Value&) {
  if (!item) return;
  // The node must be transparent before the fade starts. The move is relative, so the node ends 50
  // below its start, and another call lowers it by 50 more.
  item->setOpacity(0);
  item->runAction(e::Spawn::create(e::MoveBy::create(0.6, {0, -50}), e::FadeIn::create(0.6)));
}

void stampAction(const e::Node::Ptr& item) {
  if (!item) return;
  // The scale is read before it is tripled, because the action has to return to it: a node at 0.5
  // jumps to 1.5 and shrinks back to 0.5. The command runs from a second, parallel action at 0.25
  // s, just after the 0.2 s shrink has ended.
  const double sx = item->scaleX(), sy = item->scaleY();
  item->setScale(3 * sx, 3 * sy);
  item->setVisible(true);
  item->runAction(e::ScaleTo::create(0.2, sx, sy));
  item->runAction(e::Sequence::create(
      e::DelayTime::create(0.25), e::CallFunc::create([] { command("game.all.sealsomething"); })));
}

void moveUpAndFadeOut(const e::Node::Ptr& item, std::optional<double> delay) {
  if (!item) return;
  // After the delay the node turns opaque at once, rises 150 in 0.8 s and then fades in 0.4 s. The
  // last move takes no time and puts the invisible node back, so the helper can be used on it
  // again.
  item->runAction(e::Sequence::create(e::DelayTime::create(delay.value_or(0)),
                                      e::FadeTo::create(0, 255), e::MoveBy::create(0.8, {0, 150}),
                                      e::FadeOut::create(0.4), e::MoveBy::create(0, {0, -150})));
}

void delayAndFadeOut(const e::Node::Ptr& item, std::optional<double> delay) {
  if (!item) return;
  // Opacity is set before the delay, so the node is fully shown while it waits. It leaves its
  // parent at the end, so a caller that wants to reuse it must keep its own reference.
  item->setOpacity(255);
  item->runAction(e::Sequence::create(e::DelayTime::create(delay.value_or(0)),
                                      e::FadeOut::create(0.8), e::RemoveSelf::create()));
}

void loadingTo(const e::ProgressBar::Ptr& item, double per, std::optional<double> speedScale,
               bool reverse, zero::FunctionRef callback) {
  if (!item) return;
  struct Run {
    double p, per, step;
    bool reverse, wrap;
    zero::FunctionRef callback;
  };
  const double p = item->percent();
  // A wrap is needed when the target is not ahead in the direction of travel. Going forward from
  // 80 to 20, the bar first fills to 100 and then restarts from the empty end.
  const bool wrap = reverse ? per >= p : per <= p;
  // The step is a sixtieth of the plain difference, so 20 to 80 at speed 1 moves 1 per update and
  // takes 60 updates. Equal values would give a step of 0, so they count as 100 and the bar makes
  // a full round.
  const double d = per == p ? 100 : std::abs(per - p);
  auto run = std::make_shared<Run>(
      Run{p, per, d / 60 * speedScale.value_or(1), reverse, wrap, std::move(callback)});
  // The bar holds this update function, so a strong pointer inside it would keep the bar alive
  // through itself.
  std::weak_ptr<e::ProgressBar> weak = item;
  item->scheduleUpdate(
      [weak, run](double) {
        auto bar = weak.lock();
        if (!bar) return;
        Run& r = *run;
        // A step that is not positive and finite (a NaN or infinite target,
        // a speed of 0, below 0, NaN or too large) cannot reach the target:
        // the run arrives at once.
        if (!(r.step > 0) || std::isinf(r.step)) {
          bar->unscheduleUpdate();
          callBack(r.callback);
          bar->setPercent(r.per);
          return;
        }
        const double before = r.p;
        const bool done = r.reverse ? (r.p -= r.step, r.p <= r.per || r.p <= 0)
                                    : (r.p += r.step, r.p >= r.per || r.p >= 100);
        const bool wrapped = r.reverse ? r.p <= 0 : r.p >= 100;
        // A step lost to the percent's rounding never moves it: the target
        // lies within that rounding, so the run arrives.
        const bool stalled = r.p == before && r.step != 0;
        if (r.wrap && wrapped) {
          r.wrap = false;
          // The restart lies one step outside the range so that the next update lands exactly on
          // the end: forward with step 1 it sets -1 and then 0, in reverse 101 and then 100.
          r.p = r.reverse ? 100 + r.step : -r.step;
        } else if ((!r.wrap && done) || stalled) {
          // Unscheduling comes before the callback, so that an update which the callback schedules
          // on the same bar is not removed again. The callback runs before the final percent is
          // set.
          bar->unscheduleUpdate();
          callBack(r.callback);
          r.p = r.per;
        }
        bar->setPercent(r.p);
      },
      1);
}

void openDialogAction(const e::Node::Ptr& item, std::optional<double> scale,
                      std::optional<double> dur) {
  if (!item) return;
  const double d = dur.value_or(0.2);
  item->setScale(scale.value_or(0.9));
  command("ka", {Value(d)});
  item->runAction(e::EaseBackOut(e::ScaleTo::create(d, 1)));
}

void closeDialogAction(const e::Node::Ptr& item, zero::FunctionRef callback,
                       std::optional<double> dur) {
  // With a null node the callback is not called either, so nothing that must happen may depend on
  // it alone. The helper shrinks the node to 0.9 but does not hide or remove it.
  if (!item) return;
  const double d = dur.value_or(0.2);
  command("ka", {Value(d)});
  item->runAction(
      e::Sequence::create(e::EaseBackIn(e::ScaleTo::create(d, 0.9)),
                          e::CallFunc::create([cb = std::move(callback)] { callBack(cb); })));
}

e::Armature::Ptr createLoopArmature(const std::string& name, std::optional<double> scale,
                                    std::optional<int> tag, const Value& isLoop) {
  auto a = e::Armature::create(app::use()->context().armatures(), name);
  // An armature without movements is still returned, just not playing. The loop flag follows
  // script truth: anything but nil and false asks for looping.
  if (!a->animation().movements().empty()) {
    const bool loop = !isLoop.isNil() && isLoop != Value(false);
    a->animation().playWithIndex(0, -1, loop ? 1 : -1);
  }
  if (scale) a->setScale(*scale);
  if (tag) a->setTag(*tag);
  return a;
}

e::ImageView::Ptr createImage(const std::string& filename, std::optional<int> tag,
                              std::optional<double> scale) {
  auto img = e::ImageView::create();
  img->loadTexture(filename, e::TextureSource::File);
  if (tag) img->setTag(*tag);
  if (scale) img->setScale(*scale);
  return img;
}

void nodeGray(const e::Node::Ptr& node, const Value& isGray, std::optional<e::Color3> txtcol) {
  // Just the value true grays; nil, false or a number such as 1 takes the restoring path.
  if (node) grayTree(*node, isGray == Value(true), txtcol.value_or(kGrayText));
}

void ctrlNodeAnimateChildPause(const e::Node::Ptr& armatureNode, bool isPause) {
  // False does nothing: there is no way back here to tracks that were cleared or particles that
  // were stopped.
  if (armatureNode && isPause) pauseTree(*armatureNode);
}

namespace {

// The table's form of nodeGray: the colour as a table {r, g, b}.
void nodeGrayEntry(const e::Node::Ptr& node, const Value& isGray, const Value& txtcol) {
  // A malformed colour table turns into no colour, so nodeGray falls back to kGrayText instead of
  // failing.
  nodeGray(node, isGray, colourOf(txtcol));
}

}  // namespace

QUORIN_HELPERS(animations, QUORIN_HELPER(repeatUpAndDown), QUORIN_HELPER(repeatScale),
               QUORIN_HELPER(repeatScale2), QUORIN_HELPER(repeatScale3), QUORIN_HELPER(repeScale),
               QUORIN_HELPER(repeatRotateCircle), QUORIN_HELPER(repeatShake),
               QUORIN_HELPER(repeatTintToGray), QUORIN_HELPER(repeatFadeOutAndIn),
               QUORIN_HELPER(stopTintAction), QUORIN_HELPER(moveDownAndFadeIn),
               QUORIN_HELPER(stampAction), QUORIN_HELPER(moveUpAndFadeOut),
               QUORIN_HELPER(delayAndFadeOut), QUORIN_HELPER(loadingTo),
               QUORIN_HELPER(openDialogAction), QUORIN_HELPER(closeDialogAction),
               QUORIN_HELPER(createLoopArmature), QUORIN_HELPER(createImage),
               QUORIN_HELPER_AS(nodeGrayEntry, nodeGray), QUORIN_HELPER(ctrlNodeAnimateChildPause))

}  // namespace quorin::gameui
