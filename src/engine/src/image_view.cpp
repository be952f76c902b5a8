/*
 * Creates image widgets and has the Widget constructor anchor them at kCentre.
 */
#include <quorin/engine/image_view.hpp>

#include "anchors.hpp"

namespace quorin::engine {

ImageView::ImageView() : Widget(NodeKind::ImageView, kCentre, false) {}
ImageView::Ptr ImageView::create() { return makeNode<ImageView>(); }

}  // namespace quorin::engine
