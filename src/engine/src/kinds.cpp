// The kinds the UI helpers make: rich text, edit box, progress bar,
// clipping node, draw node, skeletal actor, labels; and shader states.

#include <algorithm>
#include <cmath>

#include <quorin/engine/clipping_node.hpp>
#include <quorin/engine/draw_node.hpp>
#include <quorin/engine/edit_box.hpp>
#include <quorin/engine/label.hpp>
#include <quorin/engine/progress_bar.hpp>
#include <quorin/engine/rich_text.hpp>
#include <quorin/engine/shader.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/error.hpp>

#include "utf8.hpp"

namespace quorin::engine {

namespace {
constexpr Vec2 kCentre{0.5, 0.5};
}

// --- rich text ---------------------------------------------------------------

RichText::RichText() : Widget(NodeKind::RichText, kCentre, false) {}
RichText::Ptr RichText::create() { return makeNode<RichText>(); }

// Measures the whole line again after each added run, unless the size has been fixed.
void RichText::pushBackElement(RichElementText e) {
  elements_.push_back(std::move(e));
  remeasure();
}

void RichText::removeAllElements() {
  elements_.clear();
  remeasure();
}

std::string RichText::plainText() const {
  std::string s;
  for (const RichElementText& e : elements_) s += e.text;
  return s;
}

// Once fixed_ is set, remeasure returns at once, so runs added or removed later leave the size as
// it is.
void RichText::setFixedSize(Size s) {
  fixed_ = true;
  setContentSize(s);
}

void RichText::remeasure() {
  if (fixed_) return;
  // One line: the runs side by side, as tall as the tallest.
  Size total;
  // Runs of 30 x 12 and 20 x 18 give 50 x 18; without runs, total keeps its default value.
  for (const RichElementText& e : elements_) {
    const Size m = measureText(e.text, e.fontSize);
    total.width += m.width;
    total.height = std::max(total.height, m.height);
  }
  setContentSize(total);
}

// --- edit box ------------------------------------------------------------------

EditBox::EditBox(Size size, std::string background)
    : Widget(NodeKind::EditBox, kCentre, true), background_(std::move(background)) {
  setContentSize(size);
}
EditBox::Ptr EditBox::create(Size size, std::string background) {
  return makeNode<EditBox>(std::move(size), std::move(background));
}

void EditBox::setText(std::string s) {
  // A stored limit is at least 1, as setMaxLength drops smaller ones, so the cast to an unsigned
  // type cannot wrap.
  if (maxLength_) s = utf8::prefix(s, static_cast<std::size_t>(*maxLength_));
  text_ = std::move(s);
}

// A value below 1 lifts the limit: both 0 and -1 clear it.
void EditBox::setMaxLength(int n) {
  if (n < 1)
    maxLength_.reset();
  else
    maxLength_ = n;
  // Applies the new limit to the text already held. No event is raised for the cut, since setText
  // itself raises none.
  setText(text_);
}

void EditBox::raise(const char* event) {
  if (!handler_) return;
  Handler keep = handler_;
  keep(event, *this);
}

void EditBox::beginEditing() {
  if (editing_) return;
  // Set before the event, so a handler that types or begins editing again does not raise began a
  // second time.
  editing_ = true;
  raise("began");
}

// The changed event follows each call, even when the limit leaves the text as it was.
void EditBox::typeText(const std::string& s) {
  beginEditing();
  setText(text_ + s);
  raise("changed");
}

// If the return handler ends editing itself, ended is raised there and the last call here does
// nothing.
void EditBox::pressReturn() {
  beginEditing();
  raise("return");
  endEditing();
}

void EditBox::endEditing() {
  if (!editing_) return;
  editing_ = false;
  raise("ended");
}

// --- progress bar --------------------------------------------------------------

ProgressBar::ProgressBar(std::string texture, double percent)
    : Widget(NodeKind::ProgressBar, kCentre, false), texture_(std::move(texture)) {
  // Goes through the setter so that the starting value is limited like later ones.
  setPercent(percent);
}
ProgressBar::Ptr ProgressBar::create(std::string texture, double percent) {
  return makeNode<ProgressBar>(std::move(texture), std::move(percent));
}

// NaN compares false with both bounds and would pass through the clamp, so it is turned into 0
// first. 130 is kept as 100 and -5 as 0.
void ProgressBar::setPercent(double p) { percent_ = std::isnan(p) ? 0 : std::clamp(p, 0.0, 100.0); }

// --- clipping node -------------------------------------------------------------

ClippingNode::ClippingNode(Node::Ptr stencil) : Node(NodeKind::ClippingNode) {
  setStencil(std::move(stencil));
}
// The copy gets its own clone of the stencil; sharing it would put one node under two holders.
ClippingNode::ClippingNode(const ClippingNode& other)
    : Node(other),
      stencil_(other.stencil_ ? other.stencil_->clone() : nullptr),
      inverted_(other.inverted_),
      alpha_(other.alpha_) {}
ClippingNode::Ptr ClippingNode::create(Node::Ptr stencil) {
  return makeNode<ClippingNode>(std::move(stencil));
}

void ClippingNode::setStencil(Node::Ptr stencil) {
  if (stencil && (stencil->parent() || stencil->isRunning()))
    throw Error("ClippingNode: the stencil '" + stencil->name() + "' already lies in a tree");
  // While this node runs, the old stencil leaves before it is replaced and the new one enters once
  // stored. Otherwise neither step is taken, and onEnter brings the stencil in later.
  if (stencil_ && isRunning()) Node::exitStencil(*stencil_);
  stencil_ = std::move(stencil);
  if (stencil_ && isRunning()) Node::enterStencil(*stencil_, *context());
}

void ClippingNode::setAlphaThreshold(double a) {
  // Both ends are allowed; the negated form also refuses NaN.
  if (!(a >= 0 && a <= 1))
    throw Error("ClippingNode '" + name() + "': alpha threshold " + std::to_string(a) +
                " is not within 0 to 1");
  alpha_ = a;
}

// The stencil enters ahead of the base hook, and onExit keeps the same order. Together with
// setStencil this keeps the stencil running just as long as its holder.
void ClippingNode::onEnter(Context& ctx) {
  if (stencil_) Node::enterStencil(*stencil_, ctx);
  Node::onEnter(ctx);
}

void ClippingNode::onExit(bool cleanup) {
  if (stencil_) Node::exitStencil(*stencil_, cleanup);
  Node::onExit(cleanup);
}

// --- draw node -------------------------------------------------------------------

DrawNode::DrawNode() : Node(NodeKind::DrawNode) {}
DrawNode::Ptr DrawNode::create() { return makeNode<DrawNode>(); }

void DrawNode::drawPolygon(std::vector<Vec2> points, Color4F fill, double borderWidth,
                           Color4F border) {
  // Both checks come before the push, so a throw leaves the earlier polygons untouched.
  if (points.size() < 3)
    throw Error("DrawNode '" + name() + "': a polygon needs 3 points or more, not " +
                std::to_string(points.size()));
  if (!(borderWidth >= 0))
    throw Error("DrawNode '" + name() + "': border width " + std::to_string(borderWidth) +
                " is negative");
  polygons_.push_back({std::move(points), fill, borderWidth, border});
}

// --- skeletal actor ----------------------------------------------------------------

SkeletalActor::SkeletalActor(std::string json, std::string atlas, double scale)
    : Node(NodeKind::SkeletalActor),
      json_(std::move(json)),
      atlas_(std::move(atlas)),
      skeletonScale_(scale) {}
SkeletalActor::Ptr SkeletalActor::create(std::string jsonFile, std::string atlasFile,
                                         double scale) {
  return makeNode<SkeletalActor>(std::move(jsonFile), std::move(atlasFile), std::move(scale));
}

// Each track has one entry: setting track 0 twice keeps the second animation, while other tracks
// stay as they are.
void SkeletalActor::setAnimation(int track, std::string animation, bool loop) {
  if (track < 0)
    throw Error("SkeletalActor '" + json_ + "': track " + std::to_string(track) + " is negative");
  if (animation.empty()) throw Error("SkeletalActor '" + json_ + "': empty animation name");
  tracks_[track] = {std::move(animation), loop};
}

// Returns null for a track that was never set. The pointer leads into tracks_, so a later
// setAnimation on that track changes what it shows.
const TrackEntry* SkeletalActor::current(int track) const {
  auto it = tracks_.find(track);
  return it == tracks_.end() ? nullptr : &it->second;
}

// --- label ---------------------------------------------------------------------------

Label::Label(LabelFont type, std::string font, std::string text, double size)
    : Node(NodeKind::Label), type_(type), font_(std::move(font)), size_(size) {
  setAnchorPoint(kCentre);
  // Comes after type_ and size_ are initialised, because setString reads both to measure the text.
  setString(std::move(text));
}
Label::Ptr Label::createWithTTF(std::string text, std::string fontFile, double fontSize) {
  return makeNode<Label>(LabelFont::TrueType, std::move(fontFile), std::move(text),
                         std::move(fontSize));
}
// Takes the font first, unlike createWithTTF, which takes the text first; both pass font and then
// text to the constructor.
Label::Ptr Label::createWithBMFont(std::string fntFile, std::string text) {
  // The size of 0 is never measured with, since setString skips bitmap fonts.
  return makeNode<Label>(LabelFont::Bitmap, std::move(fntFile), std::move(text), 0.0);
}

void Label::setString(std::string s) {
  text_ = std::move(s);
  if (type_ == LabelFont::TrueType) setContentSize(measureText(text_, size_));
}

// --- shaders -------------------------------------------------------------------------

ShaderProgram::Ptr ShaderProgram::create(std::string vertexSource, std::string fragmentSource) {
  // Emptiness is the one check made here, vertex source first, so two empty sources report the
  // vertex one.
  if (vertexSource.empty()) throw Error("ShaderProgram: empty vertex source");
  if (fragmentSource.empty()) throw Error("ShaderProgram: empty fragment source");
  return Ptr(new ShaderProgram(std::move(vertexSource), std::move(fragmentSource)));
}

ProgramState::Ptr ProgramState::create(ShaderProgram::Ptr program) {
  // Refused before a state exists, so no state is built around a null program.
  if (!program) throw Error("ProgramState: null program");
  return Ptr(new ProgramState(std::move(program)));
}

// Hands back a copy, so later changes to the stored uniform do not reach the caller; a name that
// was not set gives nullopt.
std::optional<UniformValue> ProgramState::uniform(std::string_view name) const {
  auto it = uniforms_.find(name);
  if (it == uniforms_.end()) return std::nullopt;
  return it->second;
}

}  // namespace quorin::engine
