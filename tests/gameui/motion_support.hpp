#pragma once
// Shared pieces of the motion tests: an environment with a running scene,
// counting callbacks and calls through the ui tool.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/gameui/environment.hpp>
#include <quorin/zero/value.hpp>

#include <quorin/tools/ui_calls.hpp>

namespace quorin::gameui::testing {

struct Scene : ::testing::Test {
  Environment env;
  engine::Context& ctx() { return env.context(); }
  void step(int frames = 1) { ctx().clock().stepFrames(frames); }
  std::int64_t frame() { return ctx().clock().frame(); }
  /// `n` added to the running scene.
  template <class N>
  std::shared_ptr<N> add(std::shared_ptr<N> n) {
    ctx().scene()->addChild(n);
    return n;
  }
  /// A function value that runs `fn` (nothing by default) and counts its calls.
  zero::FunctionRef counter(int& calls, std::function<void()> fn = {}) {
    return zero::Function::make([&calls, fn](std::span<const zero::Value>) {
      ++calls;
      if (fn) fn();
      return std::vector<zero::Value>{};
    });
  }
};

/// The node's position, within rounding of the moves that brought it there.
#define EXPECT_AT(node, wantX, wantY)                 \
  do {                                                \
    EXPECT_NEAR((node)->position().x, (wantX), 1e-9); \
    EXPECT_NEAR((node)->position().y, (wantY), 1e-9); \
  } while (0)

/// One call of the ui tool (a JSON object in its input format).
inline nlohmann::ordered_json uiCall(const std::string& line) {
  auto out = tools::runUiCall(line);
  EXPECT_FALSE(out.contains("error")) << line << "\n" << out.dump();
  return out;
}

}  // namespace quorin::gameui::testing
