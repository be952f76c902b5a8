#pragma once
// List view: a scrolling panel whose items are placed in a row or a column.

#include <quorin/engine/scroll_view.hpp>

namespace quorin::engine {

/// Where items sit across the list's direction.
enum class ListGravity : std::uint8_t {
  Left = 0,
  Right = 1,
  CenterHorizontal = 2,
  Top = 3,
  Bottom = 4,
  CenterVertical = 5,
};

class ListView : public ScrollView {
 public:
  using Ptr = std::shared_ptr<ListView>;
  /// An empty list view: anchor (0, 0), touch on, clipping on, vertical,
  /// items centred across.
  static Ptr create();

  ListGravity gravity() const { return gravity_; }
  void setGravity(ListGravity g) { gravity_ = g; }
  double itemsMargin() const { return margin_; }
  void setItemsMargin(double m) { margin_ = m; }

  /// Adds an item as the last child and lays the items out again.
  void pushBackCustomItem(const Node::Ptr& item);
  /// Places the items: a horizontal list from the left edge rightwards, a
  /// vertical one from the top edge down, each item across by the gravity.
  void doLayout();

 protected:
  ListView();
  ListView(const ListView&) = default;
  Node::Ptr cloneSelf() const override { return makeNode<ListView>(*this); }

 private:
  ListGravity gravity_ = ListGravity::CenterVertical;
  double margin_ = 0;
};

}  // namespace quorin::engine
