/*
 * Runs short animations on scene nodes: a strike by one node on another, rising numbers and texts,
 * a typewriter and a counting number. The strike chains actions, each stage starting the next when
 * it ends, and finishes in damageUp. The typewriter keeps its progress in a table stored on the
 * label under kFlashText, which flashText creates, the label's update advances and flashTextEd can
 * cut short. Closures that run later hold nodes weakly and lock them at that moment. A null node
 * makes a call do nothing, and its callbacks do not run.
 */
#include <quorin/gameui/effects.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include <quorin/engine/action.hpp>
#include <quorin/engine/bitmap_text.hpp>
#include <quorin/engine/label.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/engine/text_field.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/zero/table.hpp>

#include "node_values.hpp"

namespace quorin::gameui {

namespace e = engine;

namespace {

void callBack(const zero::FunctionRef& fn) {
  if (fn) fn->call({});
}

// Guards the effects that write text. The kinds must match the cases in setText: one listed here
// alone would run a whole effect, callback included, while setText drops each string.
bool showsText(const e::Node& n) {
  switch (n.kind()) {
    case e::NodeKind::Text:
    case e::NodeKind::BitmapText:
    case e::NodeKind::Label:
    case e::NodeKind::TextField:
      return true;
    default:
      return false;
  }
}

void setText(e::Node& n, std::string s) {
  switch (n.kind()) {
    case e::NodeKind::Text:
      return static_cast<e::Text&>(n).setString(std::move(s));
    case e::NodeKind::BitmapText:
      return static_cast<e::BitmapText&>(n).setString(std::move(s));
    case e::NodeKind::Label:
      return static_cast<e::Label&>(n).setString(std::move(s));
    case e::NodeKind::TextField:
      return static_cast<e::TextField&>(n).setString(std::move(s));
    default:
      return;
  }
}

// A bitmap-font label with `text` at the centre of `box`, added at `z`.
e::Label::Ptr centredLabel(const e::Node::Ptr& box, std::string_view font, std::string text,
                           int z) {
  auto label = e::Label::createWithBMFont(std::string(font), std::move(text));
  const e::Size s = box->contentSize();
  label->setPosition({s.width / 2, s.height / 2});
  box->addChild(label, z);
  return label;
}

// The bytes of the UTF-8 sequence that `lead` starts.
std::size_t sequenceLength(unsigned char lead) {
  // Tested from the highest range down, so the first match decides: 0xE4 fails the 0xF0 test,
  // passes 0xE0 and gives 3. A stray continuation byte (0x80 to 0xBF) falls through to 1, so the
  // typewriter still moves forward on malformed text.
  if (lead >= 0xFC) return 6;
  if (lead >= 0xF8) return 5;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::int64_t wholeField(const zero::Table& t, const char* key) {
  return t.get(Value(key)).asInteger().value_or(0);
}

// The frames between two ticks of a typewriter: ceil(60 t), at least 1.
std::int64_t tickFrames(double t) {
  const double k = std::ceil(60 * t);
  // Written as a negation so that NaN also lands on 1; the result is later a divisor and must not
  // be 0. A t of 0.2 gives 12.
  if (!(k >= 1)) return 1;
  if (k >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(k);
}

// One frame of the typewriter of `label`, whose text is `txt`.
void typewriterStep(e::Node& label, const std::string& txt, std::int64_t k,
                    const zero::FunctionRef& callback) {
  const Value held = nodeValue(label, kFlashText);  // kept while the step runs
  zero::Table* r = held.asTable();
  // The record decides whether the typewriter goes on: once it is gone from the label or marked
  // over, the next step stops the update without running the callback.
  if (!r || r->get(Value("idOver")).asBool().value_or(false)) {
    if (r) r->set(Value("upFu"), Value());
    label.unscheduleUpdate();
    return;
  }
  const std::int64_t id = wholeField(*r, "id") + 1;
  r->set(Value("id"), Value(id));
  if (id % k != 0) return;
  const auto len = static_cast<std::int64_t>(txt.size());
  // Other code can write the table, as flashTextEd does, so `left` is brought into 0..len before
  // it serves as an offset into txt.
  const std::int64_t left = std::clamp<std::int64_t>(wholeField(*r, "left"), 0, len);
  // With "ab", left goes 2, 1, 0: the first tick shows "a", the second "ab", and the third finds 0
  // and finishes. The callback therefore comes one tick after the last character appears.
  if (left != 0) {
    const auto at = static_cast<std::size_t>(len - left);
    // Capping at `left` keeps a sequence cut short at the end of txt from taking `left` below 0.
    const auto n = std::min<std::int64_t>(
        static_cast<std::int64_t>(sequenceLength(static_cast<unsigned char>(txt[at]))), left);
    r->set(Value("left"), Value(left - n));
    setText(label, txt.substr(0, static_cast<std::size_t>(len - left + n)));
    return;
  }
  r->set(Value("idOver"), Value(true));
  r->set(Value("upFu"), Value());
  // Unscheduled before the callback, so that an effect the callback starts on this label does not
  // have its update cancelled here.
  label.unscheduleUpdate();
  setText(label, txt);
  callBack(callback);
}

// One typewriter, owned by its label's update alone: the record's `upFu`
// reaches it weakly, so a callback that holds the label closes no loop
// through the label's named values.
struct Typing {
  std::weak_ptr<e::Node> label;
  std::string txt;
  std::int64_t k;
  zero::FunctionRef callback;

  void step() const {
    if (auto l = label.lock()) typewriterStep(*l, txt, k, callback);
  }
};

}  // namespace

void startHitEffect(const e::Node::Ptr& servant, const e::Node::Ptr& boss,
                    const e::Armature::Ptr& hitEffect, e::Vec2 pos, const std::string& damage,
                    zero::FunctionRef callBack1, zero::FunctionRef callBack2) {
  if (!servant || !boss || !hitEffect) return;
  std::weak_ptr<e::Node> weakServant = servant, weakBoss = boss;
  std::weak_ptr<e::Armature> weakEffect = hitEffect;
  // Strong captures would keep the nodes alive for as long as the action holds this closure. If
  // the boss is gone when it runs, neither callback is called.
  auto strike = [weakServant, weakBoss, weakEffect, damage, cb1 = std::move(callBack1),
                 cb2 = std::move(callBack2)] {
    if (auto s = weakServant.lock()) s->setVisible(false);
    if (auto fx = weakEffect.lock(); fx && !fx->animation().movements().empty())
      fx->animation().playWithIndex(0, -1, 0);
    auto b = weakBoss.lock();
    if (!b) return;
    b->runAction(e::Sequence::create(e::MoveBy::create(0.15, {0, 20}),
                                     e::MoveBy::create(0.15, {0, -20}),
                                     e::CallFunc::create([weakBoss, damage, cb1, cb2] {
                                       // Runs before the boss is locked again, since this callback
                                       // may remove it; damageUp and cb2 are then skipped.
                                       callBack(cb1);
                                       if (auto boss = weakBoss.lock())
                                         damageUp(boss, damage, Value(), cb2);
                                     })));
  };
  // Growing takes 0.15 s, the move by -100 another 0.15 s and the flight to pos 0.3 s, so strike
  // runs at 0.6 s. The boss's 0.3 s bounce puts cb1 at 0.9 s, and damageUp's 1 s rise puts cb2 at
  // 1.9 s.
  servant->runAction(e::Sequence::create(
      e::ScaleTo::create(0.15, 1.1), e::EaseSineInOut(e::MoveBy::create(0.15, {0, -100})),
      e::Spawn::create(e::EaseSineIn(e::MoveTo::create(0.3, pos)), e::ScaleTo::create(0.3, 0.7)),
      e::CallFunc::create(std::move(strike))));
}

void damageUp(const e::Node::Ptr& box, const std::string& damage, const Value&,
              zero::FunctionRef callBack) {
  if (!box) return;
  auto label = centredLabel(box, kDamageFont, "-" + damage, 0);
  std::weak_ptr<e::Label> weak = label;
  label->runAction(e::Sequence::create(e::MoveBy::create(1, {0, 150}),
                                       e::MoveBy::create(0, {0, -150}),
                                       e::CallFunc::create([weak, cb = std::move(callBack)] {
                                         if (auto l = weak.lock()) l->removeFromParent();
                                         // The parameter callBack hides the function of that name,
                                         // hence the qualified call.
                                         gameui::callBack(cb);
                                       })));
}

std::string getTTFName() { return std::string(kTTFName); }

void flashText(const e::Node::Ptr& label, const std::string& txt, std::optional<double> t,
               zero::FunctionRef callback) {
  if (!label || !showsText(*label)) return;
  auto typing = std::make_shared<const Typing>(
      Typing{label, txt, tickFrames(t.value_or(0.2)), std::move(callback)});
  auto step = zero::Function::make(
      [weak = std::weak_ptr<const Typing>(typing)](std::span<const Value>) -> std::vector<Value> {
        if (auto held = weak.lock()) held->step();
        return {};
      });
  auto record = zero::Table::make();
  record->set(Value("id"), Value(0));
  record->set(Value("left"), Value(static_cast<std::int64_t>(txt.size())));
  record->set(Value("idOver"), Value(false));
  record->set(Value("upFu"), Value(step));
  // Stored before the update is scheduled, because a step that finds no record unschedules itself.
  setNodeValue(*label, kFlashText, Value(std::move(record)));
  label->scheduleUpdate([typing](double) { typing->step(); }, 0);
}

void flashTextEd(const e::Node::Ptr& label) {
  if (!label) return;
  // Shows nothing by itself: the next tick, up to k frames later, finds 0, writes the whole text
  // and runs the callback.
  if (zero::Table* r = nodeValue(*label, kFlashText).asTable()) r->set(Value("left"), Value(0));
}

void addNumEffect(const e::Node::Ptr& txt, double old, double count, zero::FunctionRef callback) {
  if (!txt || !showsText(*txt)) return;
  // Steps are whole numbers: a count of 120 gives 2, so from 100 frame 49 shows 198 and frame 50
  // lands on the exact 220. A count of 30 gives 0, and the number stands still until the last
  // frame.
  const double step = std::floor(count / 50);
  std::weak_ptr<e::Node> weak = txt;
  auto frames = std::make_shared<int>(0);  // the update is called through copies
  txt->scheduleUpdate(
      [weak, old, count, step, frames, cb = std::move(callback)](double) {
        auto n = weak.lock();
        if (!n) return;
        const int frame = ++*frames;
        const double value = frame < 50 ? old + frame * step : old + count;
        setText(*n, adapt_detail::textOf(Value(value)).value_or(""));
        if (frame < 50) return;
        n->unscheduleUpdate();
        callBack(cb);
      },
      0);
}

void textEffect(const e::Node::Ptr& box, const std::string& txt, double time, double height,
                const Value&, std::optional<double> size) {
  if (!box) return;
  auto label = centredLabel(box, kRisingFont, txt, 100);
  if (size) label->setScale(*size);
  label->runAction(e::Sequence::create(
      e::Spawn::create(e::MoveBy::create(time, {0, height}), e::FadeOut::create(time)),
      e::RemoveSelf::create()));
}

namespace {

// The table's form of startHitEffect: the point as a table {x, y}; a point
// that is missing or not one does nothing.
void startHitEffectEntry(const e::Node::Ptr& servant, const e::Node::Ptr& boss,
                         const e::Armature::Ptr& hitEffect, const Value& pos,
                         const std::string& damage, zero::FunctionRef callBack1,
                         zero::FunctionRef callBack2) {
  const zero::Table* p = pos.asTable();
  if (!p) return;
  const auto x = p->get(Value("x")).asNumber(), y = p->get(Value("y")).asNumber();
  if (!x || !y) return;
  startHitEffect(servant, boss, hitEffect, {*x, *y}, damage, std::move(callBack1),
                 std::move(callBack2));
}

}  // namespace

// The table form is registered under the name startHitEffect, so table callers pass the point as
// one argument.
QUORIN_HELPERS(effects, QUORIN_HELPER_AS(startHitEffectEntry, startHitEffect),
               QUORIN_HELPER(damageUp), QUORIN_HELPER(getTTFName), QUORIN_HELPER(flashText),
               QUORIN_HELPER(flashTextEd), QUORIN_HELPER(addNumEffect), QUORIN_HELPER(textEffect))

}  // namespace quorin::gameui
