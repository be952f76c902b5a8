/*
 * Lets the app create layouts from a layout library through its own LayoutSource interface.
 * LibraryLayouts builds a module and wraps the result in a BuiltLayout, which the handle carries.
 * layoutResult later gets the full result back out of that handle.
 */
#include <quorin/gameui/layouts.hpp>

#include <string>

namespace quorin::gameui {

namespace {

// Holds the result by shared pointer, so a caller of layoutResult can keep it after the handle is
// gone.
class BuiltLayout final : public app::LayoutResultView {
 public:
  explicit BuiltLayout(stu::LayoutResult result)
      : result_(std::make_shared<stu::LayoutResult>(std::move(result))) {}
  engine::Node::Ptr node(std::string_view name) const override { return result_->node(name); }
  const std::vector<std::string>& nodeKeys() const override { return result_->nodeKeys(); }
  const std::shared_ptr<stu::LayoutResult>& result() const { return result_; }

 private:
  std::shared_ptr<stu::LayoutResult> result_;
};

class LibraryLayouts final : public app::LayoutSource {
 public:
  explicit LibraryLayouts(std::shared_ptr<const stu::LayoutLibrary> library)
      : library_(std::move(library)) {}
  bool has(std::string_view module) const override { return library_->exists(module); }
  std::shared_ptr<app::LayoutHandle> create(std::string_view module,
                                            engine::Context& context) const override {
    auto built = std::make_shared<const BuiltLayout>(stu::create(*library_, module, {}, &context));
    // Taken in a statement of its own: built is moved from in the next call, where the order of
    // evaluating arguments is not fixed.
    auto root = built->result()->root();
    return std::make_shared<app::LayoutHandle>(std::string(module), std::move(root),
                                               std::move(built));
  }

 private:
  std::shared_ptr<const stu::LayoutLibrary> library_;
};

}  // namespace

std::shared_ptr<const app::LayoutSource> layoutSource(
    std::shared_ptr<const stu::LayoutLibrary> library) {
  return std::make_shared<const LibraryLayouts>(std::move(library));
}

std::shared_ptr<stu::LayoutResult> layoutResult(const app::LayoutHandle& handle) {
  // The cast fails for a handle with no result or one made by another LayoutSource, and the caller
  // then gets null.
  if (const auto* built = dynamic_cast<const BuiltLayout*>(handle.result().get()))
    return built->result();
  return nullptr;
}

}  // namespace quorin::gameui
