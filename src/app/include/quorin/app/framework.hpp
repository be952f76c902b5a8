#pragma once
// The framework classes the helpers use: views (`PanelUI`), item icons
// (`ThingIcon`), node lookup (`UITools`) and layout instances (`StudioItem`).
// They act on the current app (see app.hpp).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/engine/image_view.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::app {

/// A view object, not yet shown; it knows its dotted name.
class View final : public zero::Object {
 public:
  explicit View(std::string name) : name_(std::move(name)) {}
  std::string_view typeName() const override { return "view"; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

struct PanelUI {
  /// A new view of that dotted name ("servant.servantView"), recorded in the
  /// current app's views_made.
  static std::shared_ptr<View> create(std::string_view name);
};

/// `v` holding every node in it only weakly, as a node keeps other nodes: a
/// node itself as a weak reference; a table or record that holds a node
/// strongly (as a value, through tables and records at any depth) as a deep
/// copy (see Value::clone) whose node values are weak; anything else as it
/// is. Linear in what `v` reaches.
zero::Value holdingNodesWeakly(const zero::Value& v);

/// The item icon: an image widget that shows an item and, after pickShow,
/// opens the item's detail pop-up on a tap (recorded in the app's popups).
/// It keeps its item and target as holdingNodesWeakly gives them, so that
/// an item naming the icon's box (or the icon) makes no loop of strong
/// references through them.
class ThingIcon : public engine::ImageView {
 public:
  using Ptr = std::shared_ptr<ThingIcon>;
  /// An icon of the item record (kept as holdingNodesWeakly(item)); its name
  /// is "ThingIcon".
  static Ptr create(zero::Value item);
  /// The same for an item that holdingNodesWeakly has already given: kept as
  /// it is, without a second walk (a helper making many icons from one list).
  static Ptr createOfHeld(zero::Value item);

  const zero::Value& item() const { return item_; }
  /// Makes a tap on the icon open the item's pop-up; `target` is the facade
  /// (or what a caller passes in its place), kept as holdingNodesWeakly
  /// gives it: a node only weakly (the icon itself, say), which reads nil
  /// once the node is gone.
  void pickShow(zero::Value target);
  const zero::Value& pickTarget() const { return target_; }

 protected:
  explicit ThingIcon(zero::Value item);
  ThingIcon(const ThingIcon&) = default;
  engine::Node::Ptr cloneSelf() const override;

 private:
  zero::Value item_;
  zero::Value target_;
  std::weak_ptr<std::vector<zero::Value>> popups_;
};

struct UITools {
  /// The first descendant of `node` named `name`, in pre-order (the node
  /// itself not included), or null.
  static engine::Node::Ptr getChild(const engine::Node::Ptr& node, std::string_view name);
};

struct StudioItem {
  /// Builds the layout module of that dotted name through the current app's
  /// registry and returns its top node, not yet added to `holder` (the
  /// caller adds it). Throws quorin::Error for a module the registry does
  /// not hold, unless it makes stand-ins for those.
  static engine::Node::Ptr create(std::string_view name, const engine::Node::Ptr& holder);
};

/// The app's `tools.filterSpecChars`: the text without the characters typed
/// input does not accept: control characters, invisible format characters
/// (zero-width marks, bidirectional controls, word joiners, variation
/// selectors, the byte-order mark), the specials block, every character
/// beyond the Basic Multilingual Plane, and bytes of no valid UTF-8 sequence.
std::string filterSpecChars(std::string_view text);

}  // namespace quorin::app
