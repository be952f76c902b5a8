#pragma once
// The app stand-in: the facade, Config, the language pack, the module
// registry and the record of what the helpers made, over an engine context
// (its scene, clock and platform services). The host makes one and makes it
// current for the helpers.
//
//   quorin::engine::Context context;
//   quorin::app::App app(context);
//   quorin::app::CurrentApp scope(app);   // helpers now reach `app`
//   app.config().checkSkin = 1;
//   quorin::app::trace("hello");          // to context.platform().trace()

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/app/config.hpp>
#include <quorin/app/facade.hpp>
#include <quorin/app/framework.hpp>
#include <quorin/app/modules.hpp>
#include <quorin/engine/context.hpp>

namespace quorin::app {

class App {
 public:
  /// REQUIRES: `context` outlives the app.
  explicit App(engine::Context& context);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  engine::Context& context() const { return context_; }
  engine::platform::Platform& platform() const { return context_.platform(); }
  Facade& facade() const { return *facade_; }
  /// The facade as a script-layer value (what helpers hand to pickShow).
  zero::Value facadeValue() const { return zero::Value(facade_); }
  Config& config() { return config_; }
  LanguagePack& languagePack() { return lang_; }
  ModuleRegistry& modules() { return modules_; }
  const ModuleRegistry& modules() const { return modules_; }

  /// The dotted names passed to PanelUI::create, in order.
  std::vector<std::string>& viewsMade() { return views_; }
  /// The items whose pop-up a tap on a ThingIcon opened, in order.
  std::vector<zero::Value>& popups() { return *popups_; }
  /// The same list, shared with the icons that add to it.
  const std::shared_ptr<std::vector<zero::Value>>& popupLog() const { return popups_; }

 private:
  engine::Context& context_;
  std::shared_ptr<Facade> facade_;
  Config config_;
  LanguagePack lang_;
  ModuleRegistry modules_;
  std::vector<std::string> views_;
  std::shared_ptr<std::vector<zero::Value>> popups_;
};

/// The current app. Throws quorin::Error when none is current.
App& current();
/// Whether an app is current.
bool hasCurrent();

/// Makes an app current for its lifetime. The current apps form a list per
/// thread: a CurrentApp adds its entry when made and takes it out when it
/// goes, wherever it stands, and the current app is that of the newest one
/// still alive; none is current when all are gone. Neither copied nor moved
/// (the list holds its address). REQUIRES: let go of on the thread that made it.
class CurrentApp {
 public:
  explicit CurrentApp(App& app);
  ~CurrentApp();
  CurrentApp(const CurrentApp&) = delete;
  CurrentApp& operator=(const CurrentApp&) = delete;

 private:
  friend App& current();
  App* app_;
  CurrentApp* older_;
  CurrentApp* newer_ = nullptr;
};

/// The app's `trace`: one line to the trace log of the current app.
void trace(std::string_view line);
/// One line to the debug console of the current app.
void console(std::string_view line);
/// The language pack's `lang` of the current app.
std::string lang(std::string_view key);

}  // namespace quorin::app
