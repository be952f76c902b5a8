#pragma once
// The embedded layout modules as the app's layout source: a module made
// through the app's registry (or StudioItem) is built by quorin::stu, and
// its handle's result holds the std::shared_ptr<stu::LayoutResult>.

#include <memory>

#include <quorin/app/modules.hpp>
#include <quorin/stu/layout_result.hpp>

namespace quorin::gameui {

/// The layout source of the embedded modules.
std::shared_ptr<const app::LayoutSource> embeddedLayouts();
/// The layout result of a handle made by embeddedLayouts(), or null.
std::shared_ptr<stu::LayoutResult> layoutResult(const app::LayoutHandle& handle);

}  // namespace quorin::gameui
