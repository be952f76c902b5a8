#pragma once
// A layout library as the app's layout source: a module made through the
// app's registry (or StudioItem) is built by quorin::stu with the app's
// context, and its handle's result is the stu::LayoutResult behind an
// app::LayoutResultView.

#include <memory>

#include <quorin/app/modules.hpp>
#include <quorin/stu/layout_library.hpp>
#include <quorin/stu/layout_result.hpp>

namespace quorin::gameui {

/// The layout source of `library`'s modules. REQUIRES: `library` not null.
std::shared_ptr<const app::LayoutSource> layoutSource(
    std::shared_ptr<const stu::LayoutLibrary> library);
/// The layout result of a handle made by such a source, or null (a stand-in).
std::shared_ptr<stu::LayoutResult> layoutResult(const app::LayoutHandle& handle);

}  // namespace quorin::gameui
