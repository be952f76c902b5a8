#pragma once
// The registered layout modules: the layout files embedded into the library.
//
// A module is named by its path below stu/, with "/" or "." between the
// parts ("chat/library", "chat.library", "activity.newAnniversary.newMainView");
// the full path with a leading "stu" part ("stu/chat/library") is accepted too.

#include <string>
#include <string_view>
#include <vector>

#include <quorin/stu/builder.hpp>
#include <quorin/stu/description.hpp>

namespace quorin::stu {

/// The canonical module path ("stu/chat/library") of a caller's name.
std::string modulePath(std::string_view name);
/// Whether a module of that name is registered.
bool exists(std::string_view name);
/// The canonical paths of every registered module, sorted.
std::vector<std::string> modules();
/// The description of a module, parsed on first use. Throws quorin::Error
/// for an unknown module or an invalid file.
const LayoutDesc& description(std::string_view name);
/// The embedded file of a module ("stu/chat/library.json") and its text.
std::string_view sourceFile(std::string_view name);
std::string_view sourceText(std::string_view name);
/// A fresh tree and result of the module; see build().
LayoutResult create(std::string_view name, const CallbackProvider& provider = {},
                    engine::Context* context = nullptr);

}  // namespace quorin::stu
