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

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <quorin/app/config.hpp>
#include <quorin/app/facade.hpp>
#include <quorin/app/framework.hpp>
#include <quorin/app/modules.hpp>
#include <quorin/engine/context.hpp>

namespace quorin::app {

/// An app must not be let go of while one of its calls is under way: a
/// helper that holds it in use (see AppInUse: every helper does across the
/// proxies, layout sources and platform services it calls, but not across a
/// command, since the facade touches nothing once its handler returns), or a
/// layout its registry creates; nor while a CurrentApp makes it current.
/// Letting go of it then (a proxy or layout source that resets the host's
/// environment, say) prints that rule to stderr and aborts.
class App {
 public:
  /// REQUIRES: `context` outlives the app.
  explicit App(engine::Context& context);
  ~App();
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

  /// Whether a call that uses the app is under way: an AppInUse alive, or a
  /// layout creation or check of its registry.
  bool inUse() const { return uses_.load() > 0 || modules_.inUse(); }

 private:
  friend class AppInUse;
  friend class CurrentApp;
  engine::Context& context_;
  std::shared_ptr<Facade> facade_;
  Config config_;
  LanguagePack lang_;
  ModuleRegistry modules_;
  std::vector<std::string> views_;
  std::shared_ptr<std::vector<zero::Value>> popups_;
  std::atomic<std::size_t> uses_{0};
  std::atomic<std::size_t> currents_{0};
};

/// Holds an app in use for its lifetime (the app refuses to be let go of
/// meanwhile, see App): what a call takes before it calls host code that
/// might let the app go, and keeps until it no longer reads the app.
///
///   const quorin::app::AppInUse a = quorin::app::use();
///   a->facade().sharedProxy<quorin::app::PlayerProxy>()->user();
///   a->modules().createLayout("window/window8");  // `a` still alive
class AppInUse {
 public:
  explicit AppInUse(App& app) : app_(app) { ++app_.uses_; }
  ~AppInUse() { --app_.uses_; }
  AppInUse(const AppInUse&) = delete;
  AppInUse& operator=(const AppInUse&) = delete;
  App& operator*() const { return app_; }
  App* operator->() const { return &app_; }

 private:
  App& app_;
};

/// The current app. Throws quorin::Error when none is current.
App& current();
/// Whether an app is current.
bool hasCurrent();
/// The current app, held in use while the result lives (for the statement,
/// or the scope it is kept in). Throws quorin::Error when none is current.
AppInUse use();

/// Makes an app current for its lifetime. The current apps form a list per
/// thread: a CurrentApp adds its entry when made and takes it out when it
/// goes, wherever it stands, and the current app is that of the newest one
/// still alive; none is current when all are gone. Neither copied nor moved
/// (the list holds its address). It must be let go of on the thread that
/// made it, and before its app (see App): letting go of it on another thread
/// prints that rule to stderr and aborts.
class CurrentApp {
 public:
  explicit CurrentApp(App& app);
  ~CurrentApp();
  CurrentApp(const CurrentApp&) = delete;
  CurrentApp& operator=(const CurrentApp&) = delete;

 private:
  friend App& current();
  App* app_;
  std::thread::id thread_;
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
