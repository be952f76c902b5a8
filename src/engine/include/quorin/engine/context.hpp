#pragma once
// The engine context: one per host (and per test). It owns the frame clock,
// the scheduler, the touch dispatcher, the armature store, the sprite-frame
// cache, the texture sizes and the running scene. Nothing in the engine is
// process-wide: every service is reached through a context.
//
//   engine::Context ctx;
//   auto button = engine::Button::create();
//   button->setContentSize({100, 40});
//   button->setPosition({50, 20});
//   ctx.scene()->addChild(button);
//   button->addClickEventListener([](engine::Widget&) { /* ... */ });
//   ctx.touch().tap({50, 20});    // runs the click handler
//   ctx.clock().stepSeconds(1.0);  // 60 frames of actions and updates

#include <memory>

#include <quorin/engine/armature_store.hpp>
#include <quorin/engine/clock.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/engine/scheduler.hpp>
#include <quorin/engine/sprite_frame_cache.hpp>
#include <quorin/engine/touch.hpp>

namespace quorin::engine {

class Context {
 public:
  /// A context with an empty running scene (a plain node of the visible
  /// size at the origin) and a visible size of 640 x 1136 points.
  Context();
  /// Stops every node of the scene (their work is dropped) and detaches it.
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  FrameClock& clock() { return clock_; }
  Scheduler& scheduler() { return scheduler_; }
  TouchDispatcher& touch() { return touch_; }
  ArmatureStore& armatures() { return armatures_; }
  SpriteFrameCache& spriteFrames() { return frames_; }
  const SpriteFrameCache& spriteFrames() const { return frames_; }
  /// Pixel sizes of the images the host knows (see SpriteFrameCache too).
  TextureSizes& textures() { return textures_; }

  /// The running scene's root; never null.
  const Node::Ptr& scene() const { return scene_; }
  /// Replaces the running scene: the old one stops (with cleanup), `scene`
  /// starts running. Throws quorin::Error when it is null or has a parent.
  void runWithScene(Node::Ptr scene);

  /// The visible screen in points; its centre is half of it.
  Size visibleSize() const { return visible_; }
  void setVisibleSize(Size s) { visible_ = s; }
  Vec2 visibleCentre() const { return {visible_.width / 2, visible_.height / 2}; }

  // --- platform services ------------------------------------------------
  // The file service, local storage, local time, random numbers and log
  // sinks (classes under platform/) are owned here too: an accessor each
  // above this line, a member each in the marked place below.

 private:
  FrameClock clock_{*this};
  Scheduler scheduler_{*this};
  ArmatureStore armatures_;
  TextureSizes textures_;
  SpriteFrameCache frames_{textures_};
  Size visible_{640, 1136};
  // Platform service members go here, before the scene, so that they
  // outlive every node.
  Node::Ptr scene_;
  TouchDispatcher touch_;
};

}  // namespace quorin::engine
