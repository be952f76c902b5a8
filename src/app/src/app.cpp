#include <quorin/app/app.hpp>

#include <quorin/error.hpp>

namespace quorin::app {

namespace {
// The newest live CurrentApp of this thread; each links to its neighbours.
thread_local CurrentApp* newest = nullptr;
}  // namespace

App::App(engine::Context& context)
    : context_(context),
      facade_(std::make_shared<Facade>()),
      modules_(context),
      popups_(std::make_shared<std::vector<zero::Value>>()) {}

App& current() {
  if (!newest) throw Error("app: no app is current");
  return *newest->app_;
}

bool hasCurrent() { return newest != nullptr; }

CurrentApp::CurrentApp(App& app) : app_(&app), older_(newest) {
  if (older_) older_->newer_ = this;
  newest = this;
}

CurrentApp::~CurrentApp() {
  if (newer_)
    newer_->older_ = older_;
  else
    newest = older_;
  if (older_) older_->newer_ = newer_;
}

void trace(std::string_view line) { current().platform().trace().write(line); }
void console(std::string_view line) { current().platform().console().write(line); }
std::string lang(std::string_view key) { return current().languagePack().lang(key); }

std::string LanguagePack::lang(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? std::string(key) : it->second;
}

}  // namespace quorin::app
