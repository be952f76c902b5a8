#include <quorin/gameui/environment.hpp>

#include <quorin/gameui/layouts.hpp>

namespace quorin::gameui {

Environment::Environment(const engine::platform::PlatformOptions& options)
    : context_(options), app_(context_), current_(app_) {
  app_.modules().setLayoutSource(embeddedLayouts());
}

}  // namespace quorin::gameui
