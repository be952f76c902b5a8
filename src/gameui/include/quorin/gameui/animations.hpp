#pragma once
// The standard motions of the screens: endless cycles, one-shot entrances and
// exits, the stamp, the progress run, the dialog open and close, two node
// makers and two walkers over a node's descendants.
//
// Each motion starts actions (or a per-frame update) on the node it is given
// and returns at once; the engine's frame clock runs them. Durations are in
// seconds, distances in the parent's units, angles in degrees. A null node
// does nothing. The endless cycles repeat until the node's actions are
// stopped (stopTintAction) or the node goes away; none is tagged.
//
//   quorin::gameui::repeatUpAndDown(arrow);        // bobs by 15 every 2.4 s
//   quorin::gameui::openDialogAction(panel);       // 0.9 to 1 in 0.2 s, "ka" sent
//   quorin::gameui::loadingTo(bar, 80, 1, false, done);

#include <optional>
#include <string>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/engine/progress_bar.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The colour `nodeGray` gives text-like widgets by default.
inline constexpr engine::Color3 kGrayText{55, 55, 55};
/// The named value of a widget's own colour, kept by `nodeGray`.
inline constexpr std::string_view kRealColour = "real_col";

// --- endless cycles ----------------------------------------------------------

/// Moves by (0, dis) over spd, then back by (0, -dis) over spd; spd 1.2 and
/// dis 15 when missing.
void repeatUpAndDown(const engine::Node::Ptr& item, std::optional<double> spd,
                     std::optional<double> dis);
/// Scales to 0.9 over 1, then to 1 over 1.
void repeatScale(const engine::Node::Ptr& item);
/// Scales to 1.1 over 0.8, then to 1 over 0.8.
void repeatScale2(const engine::Node::Ptr& item);
/// Scales to max and then to min, 0.8 each; 1 and 0.8 unless both are given.
void repeatScale3(const engine::Node::Ptr& item, std::optional<double> max,
                  std::optional<double> min);
/// Scales to (x, y) of args1 over its `time`, then to (x, y) of args2 over
/// its `time`. Each argument is completed in place first (a new table for
/// nil; a missing `time` 0.8, `x` and `y` 1). An argument that is no table,
/// or whose fields are no numbers, starts nothing.
void repeScale(const engine::Node::Ptr& item, const zero::Value& args1, const zero::Value& args2);
/// Turns by 360 over 12.
void repeatRotateCircle(const engine::Node::Ptr& item);
/// Turns by 15, -15, -15 and 15, 0.2 each, the whole 0.8 under back-out easing.
void repeatShake(const engine::Node::Ptr& control);
/// Tints by (-70, -70, -70) over 0.5, then by (70, 70, 70) over 0.5.
void repeatTintToGray(const engine::Node::Ptr& item);
/// Fades out over 0.5, then in over 0.5.
void repeatFadeOutAndIn(const engine::Node::Ptr& item);

// --- one-shot motions --------------------------------------------------------

/// Stops every action of the node and sets its colour to white at once.
void stopTintAction(const engine::Node::Ptr& item);
/// Opacity 0 at once, then together a move by (0, -50) and a fade-in, 0.6
/// each. `delay` is not used.
void moveDownAndFadeIn(const engine::Node::Ptr& item, const zero::Value& delay);
/// The stamp: the scale s becomes 3 s and the node is shown; it scales back
/// to s over 0.2; after 0.25 the facade command "game.all.sealsomething" is
/// sent (with no argument).
void stampAction(const engine::Node::Ptr& item);
/// After `delay` (0 when missing), one after the other: full opacity, a move by (0, 150) over
/// 0.8, a fade-out over 0.4, then a move by (0, -150) at once, which puts the
/// invisible node back where it started.
void moveUpAndFadeOut(const engine::Node::Ptr& item, std::optional<double> delay);
/// Full opacity at once, a wait of `delay` (0 when missing), a fade-out over
/// 0.8, then the node is removed from its parent.
void delayAndFadeOut(const engine::Node::Ptr& item, std::optional<double> delay);
/// Runs the bar to `per` percent by a per-frame update at priority 1, at a
/// step of |per - p| / 60 x speedScale (100 / 60 x speedScale when per is
/// the current p), wrapping past the end first when the target is at or
/// behind p (ahead of p in reverse). A step that no longer moves p (the
/// target lies within its rounding) arrives too, and one that is not a
/// positive finite number (a NaN or infinite `per`, a speedScale of 0, below
/// 0, NaN or so large the step is infinite) arrives on the first frame. On
/// arrival the update stops, `callback` (optional) runs, and the bar shows
/// `per` exactly (as ProgressBar::setPercent keeps it).
void loadingTo(const engine::ProgressBar::Ptr& item, double per, std::optional<double> speedScale,
               bool reverse, zero::FunctionRef callback);
/// Sets the scale to `scale` (0.9), sends "ka" with the duration `dur`
/// (0.2), then scales to 1 over it under back-out easing.
void openDialogAction(const engine::Node::Ptr& item, std::optional<double> scale,
                      std::optional<double> dur);
/// Sends "ka" with `dur` (0.2), then scales to 0.9 over it under back-in
/// easing and calls `callback`. The node is neither hidden nor removed.
void closeDialogAction(const engine::Node::Ptr& item, zero::FunctionRef callback,
                       std::optional<double> dur);

// --- node makers -------------------------------------------------------------

/// An armature of the data declared under `name` in the current context's
/// armature store, playing its first movement with the data's blend time:
/// looping when `isLoop` is given and not false, else as the data says.
/// Data without movements plays nothing. Scale and tag are set when given.
/// Not added to any parent.
engine::Armature::Ptr createLoopArmature(const std::string& name, std::optional<double> scale,
                                         std::optional<int> tag, const zero::Value& isLoop);
/// An image widget showing the plain file `filename` (not tested for
/// existence); tag and scale set when given. Not added to any parent.
engine::ImageView::Ptr createImage(const std::string& filename, std::optional<int> tag,
                                   std::optional<double> scale);

// --- walkers -----------------------------------------------------------------

/// Greys every widget below `node` when `isGray` is exactly true, restores
/// them otherwise; children before their parent, `node` itself untouched. A
/// widget with a grey state switches it; any other widget takes `txtcol`
/// (kGrayText when missing) when greyed and its remembered colour when
/// restored, the colour being remembered under `real_col` (a table r, g, b)
/// the first time the walker meets it.
void nodeGray(const engine::Node::Ptr& node, const zero::Value& isGray,
              std::optional<engine::Color3> txtcol);
/// When `isPause`, freezes the skin effects below `armatureNode`: the
/// skeletal actors under a child named "skeletonNode" clear their tracks,
/// particle systems stop emitting, and armatures pause on frame 0 (the walk
/// does not go below them). Otherwise nothing.
void ctrlNodeAnimateChildPause(const engine::Node::Ptr& armatureNode, bool isPause);

}  // namespace quorin::gameui
