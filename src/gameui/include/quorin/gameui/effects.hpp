#pragma once
// Combat and text effects: the hit on a boss, the rising damage number and
// text, the counting number and the typewriter. Everything runs on the
// engine's frame clock as actions or per-frame updates of the nodes concerned
// and ends by itself; the labels these helpers add are removed at their end.
// A null node does nothing; a missing callback is skipped.
//
//   quorin::gameui::flashText(label, "ab\xe4\xb8\xad", std::nullopt, done);
//   // "a" on frame 12, "ab" on 24, the whole text on 36, done() on 48
//   quorin::gameui::addNumEffect(txt, 0, 120, nullptr);  // 2, 4, ..., 98, 120

#include <optional>
#include <string>
#include <string_view>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/node.hpp>
#include <quorin/zero/value.hpp>

namespace quorin::gameui {

/// The user interface's TrueType font.
inline constexpr std::string_view kTTFName = "assetsRes/xtzt.ttf";
/// The bitmap fonts of the damage number and of the rising text.
inline constexpr std::string_view kDamageFont = "fonts/yellow.fnt";
inline constexpr std::string_view kRisingFont = "fonts/yellow2.fnt";
/// The named value of a label's typewriter record: a table of `id` (frames
/// so far), `left` (bytes not yet shown), `idOver` (finished) and `upFu`
/// (the per-frame step; nil once the typing ends). The record holds the step
/// weakly: the label's update alone keeps it, so a callback may hold the
/// label.
inline constexpr std::string_view kFlashText = "__flashText";

/// The hit sequence, run on the servant: scale to 1.1 over 0.15; a move by
/// (0, -100) over 0.15 under sine ease-in-out; together a move to `pos` over
/// 0.3 under sine ease-in and a scale to 0.7 over 0.3. Then the servant is
/// hidden, `hitEffect` plays its first movement once, and the boss moves by
/// (0, 20) and back over 0.15 each; then `callBack1` runs and
/// damageUp(boss, damage, pos, callBack2) starts. A null servant, boss or
/// hitEffect does nothing.
void startHitEffect(const engine::Node::Ptr& servant, const engine::Node::Ptr& boss,
                    const engine::Armature::Ptr& hitEffect, engine::Vec2 pos,
                    const std::string& damage, zero::FunctionRef callBack1,
                    zero::FunctionRef callBack2);
/// "-" + damage in kDamageFont at the centre of `box`: it rises by 150 over
/// 1, moves back at once, is removed, and then `callBack` runs. `pos` is not
/// used.
void damageUp(const engine::Node::Ptr& box, const std::string& damage, const zero::Value& pos,
              zero::FunctionRef callBack);
/// kTTFName.
std::string getTTFName();
/// Types `txt` into the text-like node `label`, one UTF-8 character every
/// ceil(60 t) frames (t 0.2 when missing; at least one frame), by a
/// per-frame update at priority 0; one tick after the last character the
/// whole text shows and `callback` runs. A sequence cut short at the end
/// of the text is shown whole at its tick. Replaces any earlier typewriter
/// of the label. A node that shows no text does nothing.
void flashText(const engine::Node::Ptr& label, const std::string& txt, std::optional<double> t,
               zero::FunctionRef callback);
/// Makes the typewriter of `label` show the whole text and finish at its
/// next tick. A label without a typewriter record: nothing.
void flashTextEd(const engine::Node::Ptr& label);
/// Counts the text-like node `txt` from `old` by floor(count / 50) a frame
/// for 49 frames; the 50th frame shows old + count exactly, and then
/// `callback` runs.
void addNumEffect(const engine::Node::Ptr& txt, double old, double count,
                  zero::FunctionRef callback);
/// `txt` in kRisingFont, scaled by `size` when given, at the centre of `box`
/// at depth 100: together it rises by `height` and fades out over `time`,
/// then it is removed. `font` is not used.
void textEffect(const engine::Node::Ptr& box, const std::string& txt, double time, double height,
                const zero::Value& font, std::optional<double> size);

}  // namespace quorin::gameui
