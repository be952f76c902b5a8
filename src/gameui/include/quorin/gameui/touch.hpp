#pragma once
// Touch and node helpers: a touch blocker that closes on any touch, the black
// mask that fades in over a screen, press feedback for an image used as a
// button, the button switch, and the blur of a sprite by a shader program.
//
//   quorin::gameui::setNodeSwallowTouches(cover, close);  // any touch closes
//   quorin::gameui::buttonClickEnabled(okButton, false);   // grey, no touches
//   quorin::gameui::setShader(sprite, 6);                   // blurred by 6 px

#include <memory>
#include <optional>
#include <string_view>

#include <quorin/engine/node.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/engine/widget.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The image the black mask is made from (tinted black).
inline constexpr std::string_view kMaskImage = "assetsRes/res/stage/union/backdrop/bg6.jpg";
/// The blur program's stages. The fragment stage takes "resolution" (the
/// texture's size in pixels), "blurRadius" (pixels) and "sampleNum" (the
/// sampling density): for r > 0 and N > 1 it averages the samples at
/// offsets x, y = -r, -r + r/N, ... below r, weighed by (r - |x|)(r - |y|);
/// else it takes the texel at the point. The result is multiplied by the
/// vertex colour.
extern const std::string_view vertSource;
extern const std::string_view fragSource;
/// The sampling density setShader sets.
inline constexpr double kBlurSampleNum = 1.5;

/// Makes `node` a touch blocker: a listener at its scene-graph priority that
/// claims and swallows every touch that reaches it and calls `closeHd`
/// (optional) when the touch ends or is cancelled, wherever it lies.
void setNodeSwallowTouches(const engine::Node::Ptr& node, zero::FunctionRef closeHd);
/// Adds a black mask (kMaskImage tinted black, the visible screen's size,
/// anchor (0, 1) at the origin, touch on, opacity 0) to `parentStu` at depth
/// 100; it fades in over 1.2, is removed, and then `cf` (optional) runs.
void maskBlackAction(const engine::Node::Ptr& parentStu, zero::FunctionRef cf);
/// Press feedback: stops the widget's actions and sets its touch-event
/// handler, which scales it to `scale` (0.95) over 0.01 on a touch that
/// begins and back to 1 over 0.01 on one that ends or is cancelled. Null:
/// nothing. Throws quorin::Error when the node is no image widget.
void imageViewClickAction(const engine::Node::Ptr& imageBtn, std::optional<double> scale);
/// Shows `btn` normal and takes touches when `isAble`, else grey without
/// touches. Null: nothing.
void buttonClickEnabled(const std::shared_ptr<engine::Widget>& btn, bool isAble);
/// Blurs `spr` by `Radius` pixels: a new program of vertSource and
/// fragSource on every call, its state set on the sprite with "resolution"
/// (the texture's pixel size), "blurRadius" and "sampleNum" kBlurSampleNum.
/// A radius of 0 or less shows the sprite unblurred. A sprite whose texture
/// size is not known is left as it was.
void setShader(const engine::Sprite::Ptr& spr, double Radius);

}  // namespace quorin::gameui
