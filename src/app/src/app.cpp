/*
 * Keeps a per-thread linked list of CurrentApp scopes, whose newest entry decides which App the
 * free functions act on. Making a CurrentApp links it in and raises its app's count; destroying it
 * undoes both. trace, console and lang go through current(), so they throw Error when the thread
 * has no scope. Breaking a lifetime rule ends the process through refuse.
 */
#include <quorin/app/app.hpp>

#include <cstdio>
#include <cstdlib>

#include <quorin/error.hpp>

namespace quorin::app {

namespace {
// The newest live CurrentApp of this thread; each links to its neighbours.
thread_local CurrentApp* newest = nullptr;

// Aborts and does not throw, since its callers are destructors, which are noexcept by default.
[[noreturn]] void refuse(const char* rule) {
  std::fputs(rule, stderr);
  std::fputc('\n', stderr);
  std::abort();
}
}  // namespace

App::App(engine::Context& context)
    : context_(context),
      facade_(std::make_shared<Facade>()),
      modules_(context),
      popups_(std::make_shared<std::vector<zero::Value>>()) {}

App::~App() {
  // Whatever the call or the current-app list reads next would be freed.
  if (inUse())
    refuse(
        "quorin::app::App: let go of during one of its own calls; an app must not be let go of "
        "while a call that uses it (a helper, a layout its registry creates) is under way");
  if (currents_.load() > 0)
    refuse(
        "quorin::app::App: let go of while a CurrentApp makes it current; an app must outlive "
        "the CurrentApp that names it");
}

App& current() {
  if (!newest) throw Error("app: no app is current");
  return *newest->app_;
}

bool hasCurrent() { return newest != nullptr; }

AppInUse use() { return AppInUse(current()); }

CurrentApp::CurrentApp(App& app) : app_(&app), thread_(std::this_thread::get_id()), older_(newest) {
  ++app_->currents_;
  if (older_) older_->newer_ = this;
  newest = this;
}

CurrentApp::~CurrentApp() {
  // The list is the making thread's: unlinking it here would corrupt both.
  if (thread_ != std::this_thread::get_id())
    refuse(
        "quorin::app::CurrentApp: let go of on another thread than the one that made it; a "
        "CurrentApp (and an environment) must be let go of on the thread that made it");
  --app_->currents_;
  // Scopes may end in any order: with A, B and C made in turn, destroying B links C to A and
  // leaves newest at C.
  if (newer_)
    newer_->older_ = older_;
  else
    newest = older_;
  if (older_) older_->newer_ = newer_;
}

void trace(std::string_view line) { current().platform().trace().write(line); }
void console(std::string_view line) { current().platform().console().write(line); }
std::string lang(std::string_view key) { return current().languagePack().lang(key); }

// A key with no entry comes back as its own text.
std::string LanguagePack::lang(std::string_view key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? std::string(key) : it->second;
}

}  // namespace quorin::app
