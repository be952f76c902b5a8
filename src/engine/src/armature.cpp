/*
 * Keeps the playback state of an armature node: movement name, loop setting, frame and the playing
 * and paused flags. Creating an armature from a store copies that store's movement list into its
 * animation, which playWithIndex() then picks from by position.
 */
#include <quorin/engine/armature.hpp>

#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

void ArmatureAnimation::play(std::string movement, int durationTo, int loop) {
  movement_ = std::move(movement);
  durationTo_ = durationTo;
  loop_ = loop;
  playing_ = true;
  paused_ = false;
}

// Negative durationTo or loop means "use the movement's own value": loop = -1 on a looping
// movement plays with 1. An index outside the list throws before any state changes.
void ArmatureAnimation::playWithIndex(int index, int durationTo, int loop) {
  if (index < 0 || static_cast<std::size_t>(index) >= movements_.size())
    throw Error("armature '" + owner_ + "': no movement of index " + std::to_string(index) +
                " (it has " + std::to_string(movements_.size()) + ")");
  const Movement& m = movements_[static_cast<std::size_t>(index)];
  play(m.name, durationTo < 0 ? m.durationTo : durationTo, loop < 0 ? (m.loop ? 1 : 0) : loop);
}

void ArmatureAnimation::gotoAndPause(int frame) {
  playing_ = false;
  paused_ = true;
  frame_ = frame;
}

Armature::Armature() : Node(NodeKind::Armature) {}
Armature::Ptr Armature::create() { return makeNode<Armature>(); }
Armature::Ptr Armature::create(std::string name, std::string dataFile) {
  Ptr a = create();
  a->init(std::move(name), std::move(dataFile));
  return a;
}
Armature::Ptr Armature::create(const ArmatureStore& store, std::string name) {
  // Passes a copy, as name is still needed for the lookup. The movements go in afterwards because
  // init() resets the animation.
  Ptr a = create(name);
  if (const auto* m = store.movements(name)) a->animation_.movements_ = *m;
  return a;
}

void Armature::init(std::string name, std::string dataFile) {
  armatureName_ = std::move(name);
  dataFile_ = std::move(dataFile);
  animation_ = ArmatureAnimation{};
  animation_.owner_ = armatureName_;
}

}  // namespace quorin::engine
