/*
 * Builds slider widgets, leaving their behaviour to the Widget base class.
 */
#include <quorin/engine/slider.hpp>

#include "anchors.hpp"

namespace quorin::engine {

Slider::Slider() : Widget(NodeKind::Slider, kCentre, true) {}
Slider::Ptr Slider::create() { return makeNode<Slider>(); }

}  // namespace quorin::engine
