#include <quorin/gameui/layouts.hpp>

#include <string>

#include <quorin/stu/registry.hpp>

namespace quorin::gameui {

namespace {

class EmbeddedLayouts final : public app::LayoutSource {
 public:
  bool has(std::string_view module) const override { return stu::exists(module); }
  std::shared_ptr<app::LayoutHandle> create(std::string_view module) const override {
    auto result = std::make_shared<stu::LayoutResult>(stu::create(module));
    auto root = result->root();
    return std::make_shared<app::LayoutHandle>(std::string(module), std::move(root),
                                               std::any(std::move(result)));
  }
};

}  // namespace

std::shared_ptr<const app::LayoutSource> embeddedLayouts() {
  static const auto source = std::make_shared<const EmbeddedLayouts>();
  return source;
}

std::shared_ptr<stu::LayoutResult> layoutResult(const app::LayoutHandle& handle) {
  if (const auto* r = std::any_cast<std::shared_ptr<stu::LayoutResult>>(&handle.result()))
    return *r;
  return nullptr;
}

}  // namespace quorin::gameui
