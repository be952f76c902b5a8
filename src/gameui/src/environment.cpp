#include <quorin/gameui/environment.hpp>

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
