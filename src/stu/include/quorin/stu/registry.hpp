#pragma once
// The layout modules: the layout files embedded into the library (the
// project's own modules) and the modules a host or test registers.
//
// A module is named by its path below stu/, with "/" or "." between the
// parts ("chat/library", "chat.library", "activity.newAnniversary.newMainView");
// the full path with a leading "stu" part ("stu/chat/library") is accepted too.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/stu/builder.hpp>
#include <quorin/stu/description.hpp>

namespace quorin::stu {

/// The canonical module path ("stu/chat/library") of a caller's name.
std::string modulePath(std::string_view name);
/// Whether a module of that name is embedded or registered.
bool exists(std::string_view name);
/// The canonical paths of every embedded and registered module, sorted.
std::vector<std::string> modules();
/// The canonical paths of the embedded modules alone, sorted.
std::vector<std::string> embeddedModules();
/// The description of a module, parsed (or made) on first use. Throws
/// quorin::Error for an unknown module or an invalid description.
const LayoutDesc& description(std::string_view name);
/// The file of a module ("stu/chat/library.json") and its text; a module
/// registered with a maker has no text ("").
std::string_view sourceFile(std::string_view name);
std::string_view sourceText(std::string_view name);
/// A fresh tree and result of the module; see build().
LayoutResult create(std::string_view name, const CallbackProvider& provider = {},
                    engine::Context* context = nullptr);

/// Makes a registered module's description when it is first asked for.
using DescriptionMaker = std::function<LayoutDesc()>;

/// Registers a module from a description text; `source` names it in
/// messages (default: the module path + ".json"). The text is read at once.
/// Throws quorin::Error when the name is no module path below stu/ (parts of
/// letters, digits, '_' and '-'), when a module of that name is embedded or
/// registered already, or when the text is invalid or its "module" is
/// another path. Registered modules stay for the life of the process.
void registerModule(std::string_view name, std::string text, std::string source = {});
/// Registers a module whose description `make` returns on first use (a
/// stand-in made on request). Throws as above for the name; description()
/// throws when the made description's "module" is another path.
void registerModule(std::string_view name, DescriptionMaker make);

}  // namespace quorin::stu
