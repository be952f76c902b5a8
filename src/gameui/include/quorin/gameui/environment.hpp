#pragma once
// A complete environment for the helpers: an engine context (scene, clock at
// frame 0, platform services) and the app stand-ins with a layout library
// of their own (the embedded layouts), made current for its lifetime
// (through app::CurrentApp: environments may go in any order, and the
// current app is that of the newest one still alive on the thread). The
// registry keeps every layout made in it (a node taken out of one keeps its
// parent, and a report can name the layout a node belongs to). The
// `quorin ui` tool makes one per call; tests make one per case.
//
// An environment must not be let go of while one of its calls is under way:
// while its context's clock steps or its touch dispatch runs (see
// engine::Context::~Context), while a helper holds its app in use (across the
// proxies, layout sources and platform services it calls; see app::App: a
// command handler may let it go), while its registry runs a layout source,
// or while a layout of its library is built (from a stu::create provider).
// Nor may it be let go of on another thread than the one that made it (its
// app is current there). Letting go of it then prints the rule to stderr and
// aborts.
//
//   quorin::gameui::Environment env;
//   env.files().addFile("assetsRes/res/a.png");
//   auto img = quorin::engine::ImageView::create();
//   quorin::gameui::loadExternalTexture(img, "assetsRes/res/a.png");
//   env.traceLines();  // empty: the file exists

#include <memory>
#include <string>
#include <vector>

#include <quorin/app/app.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/stu/layout_library.hpp>

namespace quorin::gameui {

class Environment {
 public:
  explicit Environment(const engine::platform::PlatformOptions& options = {});
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  engine::Context& context() { return context_; }
  engine::platform::Platform& platform() { return context_.platform(); }
  app::App& app() { return app_; }
  const app::App& app() const { return app_; }
  /// The layout library the app's registry creates from; modules registered
  /// here are created like the embedded ones.
  stu::LayoutLibrary& layouts() { return *layouts_; }
  /// The default file service. REQUIRES: the platform's files not replaced.
  engine::platform::DefaultFileService& files() { return *platform().defaultFiles(); }
  /// The lines written so far through `trace` and to the console.
  /// REQUIRES: the log sinks not replaced.
  const std::vector<std::string>& traceLines() const {
    return context_.platform().traceLog()->lines();
  }
  const std::vector<std::string>& consoleLines() const {
    return context_.platform().consoleLog()->lines();
  }

 private:
  engine::Context context_;
  app::App app_;
  app::CurrentApp current_;
  std::shared_ptr<stu::LayoutLibrary> layouts_;
};

}  // namespace quorin::gameui
