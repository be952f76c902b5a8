#pragma once
// A complete environment for the helpers: the platform services, the app
// stand-ins with the embedded layouts, made current for its lifetime. The
// `quorin ui` tool makes one per call; tests make one per case.
//
//   quorin::gameui::Environment env;
//   env.files().addFile("assetsRes/res/a.png");
//   auto img = quorin::engine::ImageView::create();
//   quorin::gameui::loadExternalTexture(img, "assetsRes/res/a.png");
//   env.traceLines();  // empty: the file exists

#include <string>
#include <vector>

#include <quorin/app/app.hpp>
#include <quorin/engine/platform/platform.hpp>

namespace quorin::gameui {

class Environment {
 public:
  explicit Environment(const engine::platform::PlatformOptions& options = {});
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  engine::platform::Platform& platform() { return platform_; }
  app::App& app() { return app_; }
  const app::App& app() const { return app_; }
  /// The default file service. REQUIRES: the platform's files not replaced.
  engine::platform::DefaultFileService& files() { return *platform_.defaultFiles(); }
  /// The lines written so far through `trace` and to the console.
  /// REQUIRES: the log sinks not replaced.
  const std::vector<std::string>& traceLines() const { return platform_.traceLog()->lines(); }
  const std::vector<std::string>& consoleLines() const { return platform_.consoleLog()->lines(); }

 private:
  engine::platform::Platform platform_;
  app::App app_;
  app::CurrentApp current_;
};

}  // namespace quorin::gameui
