#include <quorin/engine/image_view.hpp>

namespace quorin::engine {

namespace {
constexpr Vec2 kCentre{0.5, 0.5};
}  // namespace

ImageView::ImageView() : Widget(NodeKind::ImageView, kCentre, false) {}
ImageView::Ptr ImageView::create() { return makeNode<ImageView>(); }

}  // namespace quorin::engine
