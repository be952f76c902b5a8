/*
 * Builds an app on its platform context, gives its modules a layout source over a shared library,
 * and on destruction aborts the process if either is still in use.
 */
#include <quorin/gameui/environment.hpp>

#include <cstdio>
#include <cstdlib>

#include <quorin/gameui/layouts.hpp>

namespace quorin::gameui {

Environment::Environment(const engine::platform::PlatformOptions& options)
    : context_(options),
      app_(context_),
      current_(app_),
      layouts_(std::make_shared<stu::LayoutLibrary>()) {
  app_.modules().setLayoutSource(layoutSource(layouts_));
  app_.modules().setRecordHandles(true);
}

}  // namespace quorin::gameui

namespace quorin::gameui {

Environment::~Environment() {
  // Checked before any member goes: the call under way reads them all.
  if (app_.inUse() || layouts_->buildsUnderWay() > 0) {
    std::fputs(
        "quorin::gameui::Environment: let go of during one of its own calls; an environment "
        "must not be let go of while a helper holds its app, its registry runs a layout source "
        "or a layout of its library is built\n",
        stderr);
    // Returning would not keep the environment alive, since its members are destroyed right after
    // this body.
    std::abort();
  }
}

}  // namespace quorin::gameui
