#pragma once
// Armature: a skeletal animation loaded by name from a registered data file.

#include <string>
#include <vector>

#include <quorin/engine/armature_store.hpp>
#include <quorin/engine/node.hpp>

namespace quorin::engine {

/// Plays the movements of one armature.
class ArmatureAnimation {
 public:
  /// Starts a movement. durationTo: transition in frames, -1 takes the
  /// movement's own; loop: -1 the movement's own setting, 0 once, 1 (or more) loop.
  void play(std::string movement, int durationTo = -1, int loop = -1);
  /// Starts the movement of that index in the armature's declared data; -1
  /// for durationTo or loop takes the data's own. Throws quorin::Error when
  /// the armature has no declared movement of that index.
  void playWithIndex(int index, int durationTo = -1, int loop = -1);
  void stop() { playing_ = false; }
  /// Stops on `frame` of the current movement and stays there.
  void gotoAndPause(int frame);

  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  /// The frame paused on, or -1.
  int pausedFrame() const { return paused_ ? frame_ : -1; }
  /// The movements of the armature's data (empty when none were declared).
  const std::vector<Movement>& movements() const { return movements_; }
  const std::string& currentMovementID() const { return movement_; }
  int durationTo() const { return durationTo_; }
  int loop() const { return loop_; }
  bool isLooping() const { return loop_ > 0; }

 private:
  friend class Armature;
  std::string owner_;
  std::vector<Movement> movements_;
  std::string movement_;
  int durationTo_ = -1;
  int loop_ = -1;
  bool playing_ = false;
  bool paused_ = false;
  int frame_ = 0;
};

class Armature : public Node {
 public:
  using Ptr = std::shared_ptr<Armature>;
  /// An empty armature: no size, anchor (0, 0).
  static Ptr create();
  /// create() followed by init(name, dataFile).
  static Ptr create(std::string name, std::string dataFile = {});
  /// An armature of the data declared under `name` in `store` (the
  /// movements are copied; none when nothing was declared).
  static Ptr create(const ArmatureStore& store, std::string name);
  /// Loads the armature of that name from a data file registered with the
  /// context's ArmatureStore beforehand; without file contents to read, the
  /// node records which file it was loaded from. The animation is stopped.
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
