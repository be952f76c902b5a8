#pragma once
// The engine context: one per host (and per test). It owns the frame clock,
// the scheduler, the touch dispatcher, the armature store, the sprite-frame
// cache, the texture sizes and the running scene. Nothing in the engine is
// process-wide: every service is reached through a context.
//
// Example:
//   #include <quorin/engine/button.hpp>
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
#include <quorin/engine/platform/platform.hpp>
#include <quorin/engine/scheduler.hpp>
#include <quorin/engine/sprite_frame_cache.hpp>
#include <quorin/engine/touch.hpp>

namespace quorin::engine {

class Context {
 public:
  /// A context with the default platform services set up by `options`
  /// (throws quorin::Error for a storage file that does not open or an
  /// unknown zone) and an empty running scene: a plain node of the visible
  /// size (the design canvas, 750 x 1334 points, unless set) at the origin.
  explicit Context(const platform::PlatformOptions& options = {});
  /// Stops every node of the scene (their work is dropped) and detaches it.
  /// A context must not be let go of while its clock steps (from an action,
  /// update or delayed call of its own, or while it frees them at the end of
  /// a frame) or while its touch dispatch runs (from a touch or click
  /// handler): letting go of it during either prints that rule to
  /// stderr and aborts.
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

  /// The platform services: files, local storage, local time, random
  /// numbers, the visible screen and the logs. The host may replace each
  /// (Platform::setFiles, ...).
  platform::Platform& platform() { return platform_; }
  const platform::Platform& platform() const { return platform_; }

  /// The visible screen in points (the platform's screen) and its centre.
  Size visibleSize() const { return platform_.screen().visibleSize(); }
  /// Sets the default screen's visible size; the running scene takes it as
  /// its size. Throws quorin::Error for a negative or non-finite size, or
  /// when the host replaced the screen service.
  void setVisibleSize(Size s);
  Vec2 visibleCentre() const { return platform_.screen().centre(); }

 private:
  platform::Platform platform_;
  FrameClock clock_{*this};
  Scheduler scheduler_{*this};
  ArmatureStore armatures_;
  TextureSizes textures_;
  SpriteFrameCache frames_{textures_};
  Node::Ptr scene_;
  TouchDispatcher touch_;
};

}  // namespace quorin::engine
