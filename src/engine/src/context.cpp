/*
 * Keeps one root node running and tied to the screen and to touch dispatch. The constructor and
 * runWithScene follow the same order: the root enters the tree, then touch_ gets a plain pointer
 * to it, so each change of scene_ must also reset that pointer. The destructor takes the tree out
 * while scheduler_ still exists, because leaving nodes hand their actions and timers to it.
 */
#include <quorin/engine/context.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <quorin/error.hpp>

namespace quorin::engine {

Context::Context(const platform::PlatformOptions& options)
    : platform_(options), scene_(Node::create()) {
  scene_->setContentSize(visibleSize());
  scene_->enterTree(*this);
  touch_.setRoot(scene_.get());
}

void Context::setVisibleSize(Size s) {
  auto* screen = platform_.defaultScreen();
  if (!screen) throw Error("setVisibleSize: the host replaced the screen service");
  // NaN fails each comparison, so the negated test rejects it too; 0 x 0 passes.
  if (!(s.width >= 0 && s.height >= 0 && std::isfinite(s.width) && std::isfinite(s.height)))
    throw Error("setVisibleSize: " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                " is not a size");
  screen->setVisibleSize(s);
  scene_->setContentSize(s);
}

Context::~Context() {
  if (clock_.isStepping() || touch_.isDispatching()) {
    // Whatever the step reads next would be freed memory.
    std::fputs(
        "quorin::engine::Context: let go of during one of its own frame steps or touches; a "
        "context must "
        "not be let go of while its clock steps or its touch dispatch runs\n",
        stderr);
    std::abort();
  }
  scene_->exitTree(true);
  scheduler_.compact();
}

void Context::runWithScene(Node::Ptr scene) {
  if (!scene) throw Error("runWithScene: null scene");
  // A running root has no parent, so context_ is tested as well; passing the current scene again
  // throws here.
  if (scene->parent() || scene->context_)
    throw Error("runWithScene: node '" + scene->name() + "' already lies in a tree");
  if (scene->holder_)
    throw Error("runWithScene: node '" + scene->name() + "' is the stencil of clipping node '" +
                scene->holder_->name() + "'");
  scene_->exitTree(true);
  scene_ = std::move(scene);
  scene_->enterTree(*this);
  touch_.setRoot(scene_.get());
}

}  // namespace quorin::engine
