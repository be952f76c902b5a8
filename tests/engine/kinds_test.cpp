// The kinds the UI helpers make, and the grey state and shader states.

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <quorin/engine/action.hpp>
#include <quorin/engine/armature.hpp>
#include <quorin/engine/button.hpp>
#include <quorin/engine/clipping_node.hpp>
#include <quorin/engine/context.hpp>
#include <quorin/engine/draw_node.hpp>
#include <quorin/engine/edit_box.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/label.hpp>
#include <quorin/engine/particle_system.hpp>
#include <quorin/engine/progress_bar.hpp>
#include <quorin/engine/rich_text.hpp>
#include <quorin/engine/shader.hpp>
#include <quorin/engine/skeletal_actor.hpp>
#include <quorin/engine/sprite.hpp>
#include <quorin/engine/text.hpp>
#include <quorin/error.hpp>

namespace quorin::engine {
namespace {

// The loop casts each integer from 0 up to the count, so the enumerators must run from 0 without
// gaps. Two kinds sharing a name would collapse in the set and leave it smaller than the count.
TEST(NodeKinds, EveryKindHasADistinctName) {
  std::set<std::string_view> names;
  for (int k = 0; k < kNodeKindCount; ++k) names.insert(kindName(static_cast<NodeKind>(k)));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kNodeKindCount));
  EXPECT_EQ(kindName(NodeKind::Label), "label");
  EXPECT_EQ(Label::createWithTTF("", "f.ttf", 10)->typeName(), "label");
}

// The table sets each value on the same bar, one after the other. NaN needs care of its own,
// because comparisons with it are false and a plain range check would let it through: it is kept
// as 0. The starting percentage given to create passes the same limits, so 250 becomes 100.
TEST(ProgressBar, PercentOutsideTheRangeIsKeptAtItsEnd) {
  const struct {
    double set, kept;
  } cases[] = {{30, 30},     {0, 0},     {100, 100}, {-0.8, 0},
               {100.8, 100}, {1e9, 100}, {NAN, 0},   {49.5, 49.5}};
  auto bar = ProgressBar::create("bar.png", 10);
  EXPECT_EQ(bar->percent(), 10);
  for (const auto& c : cases) {
    bar->setPercent(c.set);
    EXPECT_EQ(bar->percent(), c.kept) << c.set;
  }
  EXPECT_EQ(ProgressBar::create({}, 250)->percent(), 100);
}

TEST(EditBox, EventsByNameAndMaximumLength) {
  auto box = EditBox::create({200, 40}, "assetsRes/res/beijing/beijing130.png");
  EXPECT_EQ(box->contentSize(), (Size{200, 40}));
  EXPECT_TRUE(box->isTouchEnabled());
  std::vector<std::string> events;
  // Each event is recorded with the text the box holds at that moment, which shows whether the
  // text changes before or after the event. On "return" the handler rewrites the text, so the
  // following "ended" must already see the new one.
  box->registerEventHandler([&](const std::string& e, EditBox& b) {
    events.push_back(e + ":" + b.text());
    if (e == "return") b.setText("filtered");
  });
  box->setMaxLength(3);
  box->setText("abcdef");  // no event
  EXPECT_EQ(box->text(), "abc");
  box->setText("");
  // Typing into an idle box begins editing first, which is why "began" comes with an empty text
  // before the first "changed".
  box->typeText("中文");
  // The limit counts code points, not bytes: two and two characters would make four, so the last
  // is dropped. Each of them takes three bytes in UTF-8, so a limit in bytes would have left just
  // one.
  box->typeText("字符");  // cut to 3 code points
  box->pressReturn();
  EXPECT_EQ(events, (std::vector<std::string>{"began:", "changed:中文", "changed:中文字",
                                              "return:中文字", "ended:fil"}));  // still cut to 3
  EXPECT_FALSE(box->isEditing());
  box->setMaxLength(0);  // no limit
  EXPECT_FALSE(box->maxLength());
  box->setReturnType(KeyboardReturnType::Done);
  EXPECT_EQ(box->returnType(), KeyboardReturnType::Done);
}

TEST(EditBox, ReturnWhileNotEditingBeginsFirst) {
  auto box = EditBox::create({200, 40}, "bg.png");
  std::vector<std::string> events;
  box->registerEventHandler([&](const std::string& e, EditBox&) { events.push_back(e); });
  // The box is idle, so this one call raises "began", "return" and "ended". In the second round
  // editing has begun already, and the return must not raise "began" again.
  box->pressReturn();
  box->beginEditing();
  box->pressReturn();
  EXPECT_EQ(events,
            (std::vector<std::string>{"began", "return", "ended", "began", "return", "ended"}));
  EXPECT_FALSE(box->isEditing());
}

TEST(RichText, ElementsInOrderAndAFixedSize) {
  auto rt = RichText::create();
  rt->pushBackElement({1, {0, 0, 0}, 255, "ab", "assetsRes/xtzt.ttf", 20});
  rt->pushBackElement({1, {255, 53, 53}, 128, "中", "assetsRes/xtzt.ttf", 30});
  EXPECT_EQ(rt->elements().size(), 2u);
  EXPECT_EQ(rt->elements()[1].color, (Color3{255, 53, 53}));
  EXPECT_EQ(rt->plainText(), "ab中");
  // The width is the sum of the elements and the height that of the tallest: "ab" at size 20 takes
  // 20, two halves of the font size, and the wide character at size 30 takes 30.
  EXPECT_EQ(rt->contentSize(), (Size{20 + 30, 30}));  // one line, auto-sized
  rt->setFixedSize({400, 100});
  // Once a size is fixed, a further element is still added but no longer changes the content size.
  rt->pushBackElement({1, {}, 255, "more", "f", 20});
  EXPECT_EQ(rt->contentSize(), (Size{400, 100}));
  EXPECT_FALSE(rt->isAutoSized());
}

TEST(ClippingNode, StencilRunsAndIsClonedWithIt) {
  Context ctx;
  auto stencil = DrawNode::create();
  stencil->drawSolidPolygon({{0, 0}, {0, 240}, {240, 240}, {240, 0}}, {1, 0, 0, 0.5});
  auto clip = ClippingNode::create(stencil);
  EXPECT_EQ(clip->alphaThreshold(), 1);
  clip->setAlphaThreshold(0);
  clip->setInverted(false);
  clip->addChild(ImageView::create());
  ctx.scene()->addChild(clip);
  // The stencil has no parent, so it is the clipping node that must start it on entering the scene
  // and stop it on leaving.
  EXPECT_TRUE(stencil->isRunning());
  EXPECT_EQ(stencil->parent(), nullptr);  // held, not a child
  auto copy = std::static_pointer_cast<ClippingNode>(clip->clone());
  ASSERT_NE(copy->stencil(), nullptr);
  // The clone gets a stencil of its own with the same polygons. Sharing one is not possible, as a
  // stencil belongs to a single clipping node.
  EXPECT_NE(copy->stencil(), stencil);
  EXPECT_EQ(std::static_pointer_cast<DrawNode>(copy->stencil())->polygons(), stencil->polygons());
  clip->removeFromParent();
  EXPECT_FALSE(stencil->isRunning());
  EXPECT_THROW(clip->setAlphaThreshold(1.5), Error);
  auto placed = Node::create();
  // A node inside a tree cannot become a stencil, because it would then have both a parent and a
  // holder.
  clip->addChild(placed);
  EXPECT_THROW(clip->setStencil(placed), Error);  // has a parent
}

// A root with a clipping node masked by `mask` and a plain child, and a free
// clipping node `other`, in a context that does not show them yet.
struct Masked {
  // Declared first, so it is destroyed last: members go in reverse order, and the nodes below are
  // released while the context still exists.
  Context ctx;
  Node::Ptr root = named(Node::create(), "root");
  ClippingNode::Ptr clip = named(ClippingNode::create(), "clip");
  ClippingNode::Ptr other = named(ClippingNode::create(), "other");
  Node::Ptr mask = named(Node::create(), "mask");
  Node::Ptr child = named(Node::create(), "child");

  Masked() {
    clip->setStencil(mask);
    root->addChild(clip);
    root->addChild(child);
  }
  // Gives back the pointer type it was handed, so a clipping node can be named and stored in one
  // initializer without a cast.
  template <class T>
  static std::shared_ptr<T> named(std::shared_ptr<T> n, const char* name) {
    n->setName(name);
    return n;
  }
  // Shows the root and takes it away again.
  void showAndHide() {
    // The mask is checked in both directions, so a stencil link damaged by an earlier call shows
    // up as a mask that does not start or does not stop.
    ctx.scene()->addChild(root);
    EXPECT_TRUE(mask->isRunning());
    root->removeFromParent();
    EXPECT_FALSE(mask->isRunning());
  }
};

// Each call must raise an error whose message contains the given text, and must leave the links as
// they were. The checks after the call look at both clipping nodes, the root and the mask, then
// show the tree once to see that it still works.
TEST(ClippingNode, AStencilBelongsToOneClippingNodeAndNeverHoldsIt) {
  const struct {
    const char* name;
    std::function<void(Masked&)> call;
    const char* says;
  } cases[] = {
      {"the clipping node itself", [](Masked& m) { m.other->setStencil(m.other); },
       "ClippingNode 'other': the stencil 'other' is the clipping node itself"},
      {"the root of its own tree", [](Masked& m) { m.clip->setStencil(m.root); },
       "the stencil 'root' holds the clipping node in its tree"},
      {"a node above it through a stencil",
       [](Masked& m) {
         // This step is allowed, and it sets up the case: the root holds 'clip', whose stencil is
         // the mask, which now holds 'other'. The search for a loop must therefore climb from a
         // stencil to its clipping node, not just from child to parent.
         m.mask->addChild(m.other);
         m.other->setStencil(m.root);
       },
       "ClippingNode 'other': the stencil 'root' holds the clipping node in its tree"},
      {"another's stencil", [](Masked& m) { m.other->setStencil(m.mask); },
       "the stencil 'mask' is the stencil of clipping node 'clip' already"},
      {"a stencil as a child", [](Masked& m) { m.other->addChild(m.mask); },
       "addChild: node 'mask' is the stencil of clipping node 'clip'"},
      {"a stencil as a scene", [](Masked& m) { m.ctx.runWithScene(m.mask); },
       "runWithScene: node 'mask' is the stencil of clipping node 'clip'"},
      {"a tree under its own stencil", [](Masked& m) { m.mask->addChild(m.root); },
       "addChild: node 'root' is 'mask' or one of its ancestors"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new set of nodes for each case, since a case may move them before its failing call.
    Masked m;
    try {
      c.call(m);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(m.clip->stencil(), m.mask);
    EXPECT_EQ(m.other->stencil(), nullptr);
    EXPECT_EQ(m.root->parent(), nullptr);
    EXPECT_EQ(m.mask->parent(), nullptr);
    // In one case 'other' already sits under the mask, and adding it to the root as well would
    // raise an error for a second parent.
    if (!m.other->parent()) m.root->addChild(m.other);
    m.showAndHide();
  }
}

TEST(ClippingNode, AStencilIsSetAgainReplacedClonedAndOutlivesItsHolder) {
  Masked m;
  m.ctx.scene()->addChild(m.root);
  m.clip->setStencil(m.mask);  // the same one, running: no change
  EXPECT_TRUE(m.mask->isRunning());
  auto fresh = Node::create();
  // Replacing the stencil of a running node starts the new one and stops the old one in the same
  // call.
  m.clip->setStencil(fresh);
  EXPECT_TRUE(fresh->isRunning());
  EXPECT_FALSE(m.mask->isRunning());
  m.other->setStencil(m.mask);  // let go by its old holder
  // Setting null lets the stencil go. Only then may the mask become an ordinary child, and it runs
  // again because its new parent is in the scene.
  m.other->setStencil(nullptr);
  m.child->addChild(m.mask);
  EXPECT_TRUE(m.mask->isRunning());

  // A copy holds a copy of the stencil, which is its own.
  const auto copy = std::static_pointer_cast<ClippingNode>(m.clip->clone());
  ASSERT_NE(copy->stencil(), nullptr);
  EXPECT_NE(copy->stencil(), fresh);
  // The copied stencil is bound to the copy just as the first is to its holder, so it can serve
  // neither as another's stencil nor as a child.
  EXPECT_THROW(m.other->setStencil(copy->stencil()), Error);
  EXPECT_THROW(m.root->addChild(copy->stencil()), Error);
  m.ctx.scene()->addChild(copy);
  EXPECT_TRUE(copy->stencil()->isRunning());

  // A stencil that outlives its clipping node is free.
  m.root->removeFromParent();
  m.root.reset();
  // The root's list and this member both own the clipping node, so both must be let go before it
  // is destroyed. Its stencil lives on through `fresh`, and a leftover link to the old holder
  // would make the next setStencil fail.
  m.clip.reset();
  EXPECT_FALSE(fresh->isRunning());
  m.other->setStencil(fresh);
  EXPECT_EQ(m.other->stencil(), fresh);
}

TEST(DrawNode, PolygonsWithFillAndBorder) {
  auto d = DrawNode::create();
  const Color4F red{1, 0, 0, 0.5};
  d->drawPolygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 0, 0, 0}, 2, red);
  ASSERT_EQ(d->polygons().size(), 1u);
  EXPECT_EQ(d->polygons()[0].borderWidth, 2);
  EXPECT_EQ(d->polygons()[0].border, red);
  // A polygon needs at least three points, and a border width may not be negative. Both are
  // checked before anything is stored, so the count stays at 1.
  EXPECT_THROW(d->drawPolygon({{0, 0}, {1, 1}}, red, 0, red), Error);
  EXPECT_THROW(d->drawPolygon({{0, 0}, {1, 1}, {1, 0}}, red, -1, red), Error);
  EXPECT_EQ(d->polygons().size(), 1u);
  d->clear();
  EXPECT_TRUE(d->polygons().empty());
}

// The actor starts with no track playing. Tracks are numbered from 0 and a negative number is
// refused. Clearing them makes current() return null, so its result must be checked before it is
// read.
TEST(SkeletalActor, RecordsItsFilesAndTracks) {
  auto a = SkeletalActor::create("dynamicSkin/wife/5.json", "dynamicSkin/wife/5.atlas", 1);
  EXPECT_EQ(a->jsonFile(), "dynamicSkin/wife/5.json");
  EXPECT_EQ(a->atlasFile(), "dynamicSkin/wife/5.atlas");
  EXPECT_EQ(a->skeletonScale(), 1);
  EXPECT_FALSE(a->isPlaying());
  a->setAnimation(0, "animation", true);
  ASSERT_NE(a->current(0), nullptr);
  EXPECT_EQ(*a->current(0), (TrackEntry{"animation", true}));
  EXPECT_THROW(a->setAnimation(-1, "animation", true), Error);
  a->clearTracks();
  EXPECT_EQ(a->current(0), nullptr);
}

TEST(Labels, TrueTypeMeasuresAndBitmapFontKeepsItsSize) {
  auto ttf = Label::createWithTTF("ab", "assetsRes/xtzt.ttf", 20);
  EXPECT_EQ(ttf->fontType(), LabelFont::TrueType);
  EXPECT_EQ(ttf->contentSize(), measureText("ab", 20));
  auto fnt = Label::createWithBMFont("fonts/yellow.fnt", "-250");
  EXPECT_EQ(fnt->fontFile(), "fonts/yellow.fnt");
  EXPECT_EQ(fnt->string(), "-250");
  // Unlike the TrueType label, whose size is measured from its text, this one reports no size even
  // though it has text. Layout code cannot take its extent from here.
  EXPECT_EQ(fnt->contentSize(), (Size{0, 0}));
  EXPECT_EQ(fnt->anchorPoint(), (Vec2{0.5, 0.5}));
}

TEST(Armature, PlaysByIndexAndPausesAtAFrame) {
  Context ctx;
  ctx.armatures().addArmatureData("light", {{"idle", 5, true}, {"hit", 2, false}});
  auto a = Armature::create(ctx.armatures(), "light");
  // With the other arguments left out, duration and looping come from the registered data: index 1
  // is "hit", with 2 and no loop. Arguments that are given win over the data.
  a->animation().playWithIndex(1);
  EXPECT_EQ(a->animation().currentMovementID(), "hit");
  EXPECT_EQ(a->animation().durationTo(), 2);
  EXPECT_FALSE(a->animation().isLooping());
  a->animation().playWithIndex(0, -1, 1);
  EXPECT_TRUE(a->animation().isLooping());
  a->animation().gotoAndPause(0);
  EXPECT_FALSE(a->animation().isPlaying());
  EXPECT_EQ(a->animation().pausedFrame(), 0);
  // Two movements are registered, so the indexes are 0 and 1, and 2 is already past the end.
  EXPECT_THROW(a->animation().playWithIndex(2), Error);
  EXPECT_THROW(Armature::create(ctx.armatures(), "unknown")->animation().playWithIndex(0), Error);
}

TEST(ParticleSystem, EmitsFromCreationUntilStopped) {
  auto p = ParticleSystem::create("effect/fire.plist");
  EXPECT_TRUE(p->isActive());
  p->stopSystem();
  EXPECT_FALSE(p->isActive());
}

TEST(GreyState, OnRenderersThatHaveOne) {
  auto button = Button::create();
  auto image = ImageView::create();
  auto text = Text::create();
  EXPECT_TRUE(button->hasGreyState());
  EXPECT_TRUE(image->hasGreyState());
  EXPECT_FALSE(text->hasGreyState());
  button->setRendererState(1);
  EXPECT_EQ(button->rendererState(), 1);
  // The clone is taken while the state is 1, so it shows that a copy carries the state and does
  // not start from 0.
  EXPECT_EQ(std::static_pointer_cast<Widget>(button->clone())->rendererState(), 1);
  button->setRendererState(0);
  EXPECT_EQ(button->rendererState(), 0);
  // Only 0 and 1 are states. A widget without a grey state refuses even 1, so callers should ask
  // hasGreyState() first.
  EXPECT_THROW(button->setRendererState(2), Error);
  EXPECT_THROW(text->setRendererState(1), Error);
}

TEST(Shader, ProgramStateRecordsItsUniformsOnTheSprite) {
  auto program = ShaderProgram::create("vert", "frag");
  auto state = ProgramState::create(program);
  state->setUniformVec2("resolution", {256, 128});
  state->setUniformFloat("blurRadius", 6);
  state->setUniformFloat("sampleNum", 1.5);
  auto sprite = Sprite::create("bg.png");
  sprite->setProgramState(state);
  // The sprite keeps the very state it was given, not a copy, so uniforms can be read through
  // either.
  ASSERT_EQ(sprite->programState(), state);
  EXPECT_EQ(sprite->programState()->program()->fragmentSource(), "frag");
  EXPECT_EQ(std::get<Vec2>(*state->uniform("resolution")), (Vec2{256, 128}));
  // The float uniform is read back as a double, so the type asked for must be double. An unknown
  // name gives an empty result instead of an error, and must be tested before it is dereferenced.
  EXPECT_EQ(std::get<double>(*state->uniform("sampleNum")), 1.5);
  EXPECT_FALSE(state->uniform("missing"));
  EXPECT_THROW(ShaderProgram::create("", "frag"), Error);
  EXPECT_THROW(ProgramState::create(nullptr), Error);
}

}  // namespace
}  // namespace quorin::engine
