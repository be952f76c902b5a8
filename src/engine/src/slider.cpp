#include <quorin/engine/slider.hpp>

namespace quorin::engine {

namespace {
constexpr Vec2 kCentre{0.5, 0.5};
}  // namespace

Slider::Slider() : Widget(NodeKind::Slider, kCentre, true) {}
Slider::Ptr Slider::create() { return makeNode<Slider>(); }

}  // namespace quorin::engine
