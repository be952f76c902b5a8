#include <quorin/app/app.hpp>

#include <quorin/error.hpp>

namespace quorin::app {

namespace {
thread_local App* currentApp = nullptr;
}

App::App(engine::Context& context)
    : context_(context),
      facade_(std::make_shared<Facade>()),
      modules_(context),
      popups_(std::make_shared<std::vector<zero::Value>>()) {}

App& current() {
  if (!currentApp) throw Error("app: no app is current");
  return *currentApp;
}

bool hasCurrent() { return currentApp != nullptr; }

CurrentApp::CurrentApp(App& app) : previous_(currentApp) { currentApp = &app; }
CurrentApp::~CurrentApp() { currentApp = previous_; }

void trace(std::string_view line) { current().platform().trace().write(line); }
void console(std::string_view line) { current().platform().console().write(line); }
std::string lang(std::string_view key) { return current().languagePack().lang(key); }

std::string LanguagePack::lang(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? std::string(key) : it->second;
}

}  // namespace quorin::app
