/*
 * Makes panels that clip their content and have an inner area to scroll.
 */
#include <quorin/engine/scroll_view.hpp>

#include <algorithm>

namespace quorin::engine {

ScrollView::ScrollView() : ScrollView(NodeKind::ScrollView) {}
ScrollView::ScrollView(NodeKind kind) : Panel(kind, true) { setClippingEnabled(true); }
ScrollView::Ptr ScrollView::create() { return makeNode<ScrollView>(); }

// Never smaller than the view: inner 50x400 in a 100x200 view gives 100x400.
Size ScrollView::innerContainerSize() const {
  const Size own = contentSize();
  return {std::max(inner_.width, own.width), std::max(inner_.height, own.height)};
}

}  // namespace quorin::engine
