#pragma once
// The module registry: which script modules exist, in source and compiled
// form, and the layout modules the app can create by name.
//
// Layout modules come from a layout source that the host installs (the
// embedded layouts, through quorin::gameui) and from stand-in modules: a
// stand-in named "a.b.c" is made as a root node "c" holding a node "box"
// that holds a node "box1".
//
//   registry.setScript("game.player.PlayerProxy", true, false);
//   registry.scriptExists("game.player.PlayerProxy", ScriptForm::Compiled);  // false
//   registry.addStandIn("window.window8");
//   auto made = registry.createLayout("window/window8");  // made->root()->name() == "window8"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/node.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::app {

/// A created layout module: its name as the caller gave it, its top node
/// and the builder's own result (a stand-in has none).
class LayoutHandle final : public zero::Object {
 public:
  LayoutHandle(std::string module, engine::Node::Ptr root, std::any result = {})
      : module_(std::move(module)), root_(std::move(root)), result_(std::move(result)) {}
  std::string_view typeName() const override { return "layout"; }
  const std::string& module() const { return module_; }
  const engine::Node::Ptr& root() const { return root_; }
  const std::any& result() const { return result_; }

 private:
  std::string module_;
  engine::Node::Ptr root_;
  std::any result_;
};

/// Where layout modules come from.
class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  virtual bool has(std::string_view module) const = 0;
  /// A fresh instance. REQUIRES: has(module).
  virtual std::shared_ptr<LayoutHandle> create(std::string_view module) const = 0;
};

enum class ScriptForm { Source, Compiled };

/// The module path in one spelling: "." becomes "/", a leading "stu/" goes.
std::string canonicalModule(std::string_view name);

class ModuleRegistry {
 public:
  /// Whether the script module `path` exists in that form.
  bool scriptExists(std::string_view path, ScriptForm form) const;
  void setScript(std::string path, bool source, bool compiled);

  void setLayoutSource(std::shared_ptr<const LayoutSource> source) { source_ = std::move(source); }
  /// Registers a stand-in layout module.
  void addStandIn(std::string_view module) { standIns_.insert(canonicalModule(module)); }

  /// Off by default: createLayout of a module the registry does not hold
  /// throws. On: it makes a stand-in, and hasLayout still answers false.
  void setStandInsForMissing(bool on) { standInsForMissing_ = on; }

  /// Whether the registry holds a layout module of that name.
  bool hasLayout(std::string_view module) const;
  /// A fresh instance of the layout module, recorded in `made()`. Throws
  /// quorin::Error naming the module when there is none (see
  /// setStandInsForMissing).
  std::shared_ptr<LayoutHandle> createLayout(std::string_view module);
  /// The modules created, as their callers named them, in order.
  const std::vector<std::string>& made() const { return made_; }
  /// The instances created, in the same order.
  const std::vector<std::shared_ptr<LayoutHandle>>& madeHandles() const { return handles_; }

 private:
  std::map<std::string, std::pair<bool, bool>, std::less<>> scripts_;
  std::set<std::string, std::less<>> standIns_;
  bool standInsForMissing_ = false;
  std::shared_ptr<const LayoutSource> source_;
  std::vector<std::string> made_;
  std::vector<std::shared_ptr<LayoutHandle>> handles_;
};

}  // namespace quorin::app
