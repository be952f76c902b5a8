#pragma once
// Armature: a skeletal animation loaded by name from a registered data file.

#include <string>

#include <quorin/engine/node.hpp>

namespace quorin::engine {

/// Plays the movements of one armature.
class ArmatureAnimation {
 public:
  /// Starts a movement. durationTo: transition in frames, -1 takes the
  /// movement's own; loop: -1 the movement's own setting, 0 once, 1 (or more) loop.
  void play(std::string movement, int durationTo = -1, int loop = -1);
  void stop() { playing_ = false; }

  bool isPlaying() const { return playing_; }
  const std::string& currentMovementID() const { return movement_; }
  int durationTo() const { return durationTo_; }
  int loop() const { return loop_; }
  bool isLooping() const { return loop_ > 0; }

 private:
  std::string movement_;
  int durationTo_ = -1;
  int loop_ = -1;
  bool playing_ = false;
};

class Armature : public Node {
 public:
  using Ptr = std::shared_ptr<Armature>;
  /// An empty armature: no size, anchor (0, 0).
  static Ptr create();
  /// create() followed by init(name, dataFile).
  static Ptr create(std::string name, std::string dataFile = {});
  /// Loads the armature of that name from a data file registered with the
  /// ArmatureStore beforehand; without file contents to read, the node
  /// records which file it was loaded from. The animation is stopped.
  void init(std::string name, std::string dataFile = {});
  const std::string& dataFile() const { return dataFile_; }

  const std::string& armatureName() const { return armatureName_; }
  ArmatureAnimation& animation() { return animation_; }
  const ArmatureAnimation& animation() const { return animation_; }

 protected:
  Armature();
  Armature(const Armature&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<Armature>(*this); }

 private:
  std::string armatureName_;
  std::string dataFile_;
  ArmatureAnimation animation_;
};

}  // namespace quorin::engine
