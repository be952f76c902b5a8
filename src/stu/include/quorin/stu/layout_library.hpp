#pragma once
// A layout library: the layout files embedded into the library (the
// project's own modules, an immutable base every library shares) plus the
// modules registered with this library. A value: the app, a tool, a test or
// a benchmark makes its own, and create() builds from it.
//
// A module is named by its path below stu/, with "/" or "." between the
// parts ("chat/library", "chat.library", "activity.newAnniversary.newMainView");
// the full path with a leading "stu" part ("stu/chat/library") is accepted too
// (quorin::modulePath gives the canonical form).
//
// Example:
//   #include <quorin/engine/context.hpp>
//   #include <quorin/error.hpp>
//   stu::LayoutLibrary layouts;
//   layouts.registerModule("window/window8", R"({"module": "stu/window/window8",
//   "style": "keyed", "file": "window8.json", "animation": {"duration": 0, "speed": 1},
//   "root": {"kind": "node", "name": "Node", "children": [
//   {"kind": "imageView", "name": "bg", "props": {"image": "bg.png", "size": [4, 2]}}]}})");
//   engine::Context context;
//   const stu::LayoutResult made = stu::create(layouts, "window.window8", {}, &context);
//   if (made.node("bg")->contentSize().width != 4) throw Error("not the registered tree");
//   if (!layouts.exists("chat/library")) throw Error("the embedded modules are there too");

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/module_path.hpp>
#include <quorin/stu/builder.hpp>
#include <quorin/stu/description.hpp>

namespace quorin::stu {

/// Makes a registered module's description when it is first asked for.
using DescriptionMaker = std::function<LayoutDesc()>;

class LayoutLibrary {
 public:
  /// The embedded modules and none registered.
  LayoutLibrary();
  ~LayoutLibrary();
  /// Moves the modules and descriptions (which stay where they are); a
  /// moved-from library may only be assigned to or destroyed.
  LayoutLibrary(LayoutLibrary&&) noexcept;
  LayoutLibrary& operator=(LayoutLibrary&&) noexcept;

  /// Whether a module of that name is embedded or registered.
  bool exists(std::string_view name) const;
  /// The canonical paths of every embedded and registered module, sorted.
  std::vector<std::string> modules() const;
  /// The canonical paths of the embedded modules alone, sorted.
  static std::vector<std::string> embeddedModules();
  /// Up to `count` module paths nearest to `name` in spelling, nearest first
  /// (ties in path order), comparing the first 128 bytes of the name's path and
  /// of each path.
  std::vector<std::string> nearest(std::string_view name, std::size_t count = 3) const;

  /// The description of a module, parsed (or made) on first use and kept for
  /// the life of the library; a thread asking while another makes it waits.
  /// Throws quorin::Error for an unknown module (quoting a long name by its
  /// first bytes and length, and naming the nearest modules),
  /// an invalid description, or a maker that asks for the module it is
  /// making, directly or through other makers (naming the chain of modules).
  /// A module that failed is left unmade: a later call tries again.
  const LayoutDesc& description(std::string_view name) const;
  /// The file of a module ("stu/chat/library.json") and its text; a module
  /// registered with a maker has no text (""). Throws as description().
  std::string_view sourceFile(std::string_view name) const;
  std::string_view sourceText(std::string_view name) const;

  /// Registers a module from a description text; `source` names it in
  /// messages (default: the module path + ".json"). The text is read at once.
  /// Throws quorin::Error when the name is no module path below stu/ (parts of
  /// letters, digits, '_' and '-'), when a module of that name is embedded or
  /// registered already, or when the text is invalid or its "module" is
  /// another path; nothing is registered then. Registered modules stay for
  /// the life of the library.
  void registerModule(std::string_view name, std::string text, std::string source = {});
  /// Registers a module whose description `make` returns on first use (a
  /// stand-in made on request). Throws as above for the name. description()
  /// throws when the made description's "module" is another path, and with
  /// prepare()'s message (naming the module) when it breaks a rule of the
  /// reader; the module is left unmade then, and `make` is asked again on
  /// the next call. A kept description carries its plan.
  void registerModule(std::string_view name, DescriptionMaker make);

  /// The builds of create() under way on the library. A library must not be
  /// let go of (nor assigned to) while one is: letting go of it then (from a
  /// callback provider, say) prints that rule to stderr and aborts.
  std::size_t buildsUnderWay() const;

 private:
  struct Entry;
  struct State;
  Entry& need(std::string_view name) const;
  void makeDescription(Entry& e) const;
  void add(std::unique_ptr<Entry> e);
  friend LayoutResult create(const LayoutLibrary&, std::string_view, const CallbackProvider&,
                             engine::Context*);
  std::unique_ptr<State> state_;
};

/// A fresh tree and result of the module of `library`; see build(). Throws
/// as LayoutLibrary::description(). The library refuses to be let go of
/// while the build runs (see buildsUnderWay()).
LayoutResult create(const LayoutLibrary& library, std::string_view name,
                    const CallbackProvider& provider = {}, engine::Context* context = nullptr);

}  // namespace quorin::stu
