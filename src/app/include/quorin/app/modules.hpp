#pragma once
// The module registry: which script modules exist, in source and compiled
// form, and the layout modules the app can create by name.
//
// Layout modules come from a layout source that the host installs (the
// embedded layouts, through quorin::gameui) and from stand-in modules: a
// stand-in named "a.b.c" is made as a root node "c" holding a node "box"
// that holds a node "box1". Module names are spelt as quorin::modulePath
// spells them.
//
//   quorin::engine::Context context;
//   quorin::app::ModuleRegistry registry(context);
//   registry.setScript("game.player.PlayerProxy", true, false);
//   registry.scriptExists("game.player.PlayerProxy", ScriptForm::Compiled);  // false
//   registry.addStandIn("window.window8");
//   auto made = registry.createLayout("window/window8");  // made->root()->name() == "window8"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/context.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/module_path.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::app {

/// What the builder of a layout module answers about the result it made;
/// the layout source implements it over its own result type.
class LayoutResultView {
 public:
  virtual ~LayoutResultView() = default;
  /// Member read of a node by name, as the result answers it: "root", a
  /// node key, else the result's named-node lookup; null when none.
  virtual engine::Node::Ptr node(std::string_view name) const = 0;
  /// The names the result holds nodes under, in the order first stored
  /// (none for a result that keeps no keys).
  virtual const std::vector<std::string>& nodeKeys() const = 0;
};

/// A created layout module: its name as the caller gave it, its top node
/// and the builder's result (a stand-in has none).
class LayoutHandle final : public zero::Object {
 public:
  LayoutHandle(std::string module, engine::Node::Ptr root,
               std::shared_ptr<const LayoutResultView> result = nullptr)
      : module_(std::move(module)), root_(std::move(root)), result_(std::move(result)) {}
  std::string_view typeName() const override { return "layout"; }
  const std::string& module() const { return module_; }
  const engine::Node::Ptr& root() const { return root_; }
  /// The builder's result; null for a stand-in.
  const std::shared_ptr<const LayoutResultView>& result() const { return result_; }

 private:
  std::string module_;
  engine::Node::Ptr root_;
  std::shared_ptr<const LayoutResultView> result_;
};

/// Where layout modules come from. A source may make layouts through the
/// registry that calls it (a composite screen) and may replace itself there;
/// the registry holds it for the call, and a replacement is asked from the
/// next call on.
class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  virtual bool has(std::string_view module) const = 0;
  /// A fresh instance built with `context` (whose armature store receives
  /// the layout's armature files). REQUIRES: has(module).
  virtual std::shared_ptr<LayoutHandle> create(std::string_view module,
                                               engine::Context& context) const = 0;
};

enum class ScriptForm { Source, Compiled };

/// A registry must not be let go of while one of its calls is under way
/// (hasLayout or createLayout, from its layout source): letting go of it then
/// (a source that resets the host's environment, say) prints that rule to
/// stderr and aborts.
class ModuleRegistry {
 public:
  /// Layouts are created with `context`. REQUIRES: `context` outlives the registry.
  explicit ModuleRegistry(engine::Context& context) : context_(context) {}
  ~ModuleRegistry();
  ModuleRegistry(const ModuleRegistry&) = delete;
  ModuleRegistry& operator=(const ModuleRegistry&) = delete;

  /// Whether the script module `path` exists in that form.
  bool scriptExists(std::string_view path, ScriptForm form) const;
  void setScript(std::string path, bool source, bool compiled);

  /// Installs the layout source (null: none); the old one is let go of last,
  /// once the new one is in place.
  void setLayoutSource(std::shared_ptr<const LayoutSource> source);
  /// Registers a stand-in layout module.
  void addStandIn(std::string_view module) { standIns_.insert(modulePath(module)); }

  /// Off by default: createLayout of a module the registry does not hold
  /// throws. On: it makes a stand-in, and hasLayout still answers false.
  void setStandInsForMissing(bool on) { standInsForMissing_ = on; }

  /// Whether the registry holds a layout module of that name.
  bool hasLayout(std::string_view module) const;
  /// A fresh instance of the layout module, built with the registry's
  /// context; its name is recorded in `made()`. Throws quorin::Error naming
  /// the module when there is none (see setStandInsForMissing), or when its
  /// source makes no instance (a null handle).
  std::shared_ptr<LayoutHandle> createLayout(std::string_view module);
  /// The modules created, as their callers named them, in the order they
  /// were finished (a module its source made while making another comes
  /// before that one); one whose creation failed is not listed.
  const std::vector<std::string>& made() const { return made_; }
  /// Whether a call of the registry (hasLayout, createLayout) is under way.
  bool inUse() const { return calls_.load() > 0; }

  /// Off by default: createLayout keeps no instance. On: it keeps each one it
  /// makes from then on in `madeHandles()` (a tool that reports them).
  void setRecordHandles(bool on) { recordHandles_ = on; }
  /// The instances created while recording was on, in order.
  const std::vector<std::shared_ptr<LayoutHandle>>& madeHandles() const { return handles_; }

 private:
  engine::Context& context_;
  std::map<std::string, std::pair<bool, bool>, std::less<>> scripts_;
  std::set<std::string, std::less<>> standIns_;
  bool standInsForMissing_ = false;
  std::shared_ptr<const LayoutSource> source_;
  bool recordHandles_ = false;
  std::vector<std::string> made_;
  std::vector<std::shared_ptr<LayoutHandle>> handles_;
  mutable std::atomic<std::size_t> calls_{0};
};

}  // namespace quorin::app
