/*
 * Checks the node tree: who owns whom, the values stored on nodes, geometry, appearance and layout
 * by percentages. A parent owns its children, while a child knows its parent by a plain pointer
 * and a node stored as a value is held weakly, so neither link keeps a tree alive. Transforms,
 * displayed colours and visibility are worked out along the chain of parents. Percentage layout
 * runs when a node is added to a parent and when that parent's size changes. Many tests make a
 * refused or nested call and then check that the tree is still whole.
 */
#include <quorin/engine/node.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quorin/engine/image_view.hpp>
#include <quorin/engine/panel.hpp>
#include <quorin/error.hpp>
#include <quorin/zero/table.hpp>

#include "../support/small_stack.hpp"

namespace quorin::engine {
namespace {

// Makes a plain node with a name, so that lookups and expected orders can be read from the test.
Node::Ptr named(const std::string& name) {
  auto n = Node::create();
  n->setName(name);
  return n;
}

TEST(NodeTree, AddsAsLastChildAndFindsByName) {
  auto root = named("root");
  // Two nodes are named "a" at different depths, so a lookup shows which of them it reaches first.
  auto a = named("a"), b = named("b"), a2 = named("a"), deep = named("deep");
  root->addChild(a);
  root->addChild(b);
  b->addChild(deep);
  b->addChild(a2);
  ASSERT_EQ(root->children().size(), 2u);
  EXPECT_EQ(root->children()[1], b);
  EXPECT_EQ(a->parent(), root.get());
  EXPECT_EQ(root->getChildByName("a"), a);
  EXPECT_EQ(root->getChildByName("deep"), nullptr);  // direct children only
  EXPECT_EQ(root->findByName("deep"), deep);
  EXPECT_EQ(root->findByName("a"), a);  // pre-order: the first one
  EXPECT_EQ(b->findByName("a"), a2);
  // The search starts with the node it is called on, not with its children.
  EXPECT_EQ(root->findByName("root"), root);
  EXPECT_EQ(root->findByName("none"), nullptr);
  EXPECT_EQ(root->subtreeSize(), 5u);

  std::vector<std::pair<std::string, int>> order;
  root->visitPreOrder([&](Node& n, int depth) { order.emplace_back(n.name(), depth); });
  const std::vector<std::pair<std::string, int>> expected = {
      {"root", 0}, {"a", 1}, {"b", 1}, {"deep", 2}, {"a", 2}};
  EXPECT_EQ(order, expected);
}

// A node has one parent at most and can be neither its own child nor the child of a node below it.
// Since parents own their children, such a loop would never be freed. After the refused calls the
// root still has its one child.
TEST(NodeTree, RejectsSecondParentCyclesAndNull) {
  auto root = named("root"), child = named("child"), other = named("other");
  root->addChild(child);
  EXPECT_THROW(other->addChild(child), Error);
  EXPECT_THROW(child->addChild(root), Error);
  EXPECT_THROW(root->addChild(root), Error);
  EXPECT_THROW(root->addChild(nullptr), Error);
  EXPECT_EQ(root->children().size(), 1u);
}

TEST(NodeTree, AddingATemporaryTakesItOverAndLeavesItOnError) {
  auto root = named("root"), other = named("other");
  Node::Ptr child = named("child");
  const std::weak_ptr<Node> weak = child;
  // The move hands over the caller's reference instead of adding one, so the parent's list is left
  // as the only owner and the count is 1.
  root->addChild(std::move(child));
  EXPECT_EQ(child, nullptr);  // taken over
  EXPECT_EQ(weak.use_count(), 1);
  ASSERT_EQ(root->children().size(), 1u);
  EXPECT_EQ(root->children()[0]->parent(), root.get());

  Node::Ptr again = weak.lock();  // already has a parent
  // The checks must come before the pointer is moved from: a refused call leaves it with the
  // caller, where otherwise the node could be lost along with the error.
  EXPECT_THROW(other->addChild(std::move(again)), Error);
  EXPECT_EQ(again, weak.lock());  // still the caller's
  EXPECT_TRUE(other->children().empty());
  Node::Ptr self = root;  // its own child
  EXPECT_THROW(root->addChild(std::move(self)), Error);
  EXPECT_EQ(self, root);
}

TEST(NodeTree, ChildrenRemovedFromAnyPlaceLeaveTheRestInOrder) {
  // More children than the list sweeps its emptied front at.
  constexpr int kChildren = 100;
  const struct {
    // Each rule gives an index inside the current list. The alternating one takes index 1 on even
    // turns and size - 2 on odd ones, and falls back to 0 when a single child is left, since 1
    // would then be out of range.
    const char* name;
    std::function<std::size_t(std::size_t size, int k)> pick;  // index to remove
  } cases[] = {
      {"from the front", [](std::size_t, int) { return std::size_t{0}; }},
      {"from the back", [](std::size_t size, int) { return size - 1; }},
      {"from the middle", [](std::size_t size, int) { return size / 2; }},
      {"second from each end by turns",
       [](std::size_t size, int k) { return size < 2 ? 0
                                            : k % 2  ? size - 2
                                                     : 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = Node::create();
    std::vector<Node::Ptr> model;
    for (int i = 0; i < kChildren; ++i) {
      model.push_back(Node::create());
      parent->addChild(model.back());
    }
    for (int k = 0; !model.empty(); ++k) {
      const std::size_t at = c.pick(model.size(), k);
      // This copy keeps the node alive, as both the model and the parent are about to drop it.
      Node::Ptr gone = model[at];
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
      gone->removeFromParent();
      EXPECT_EQ(gone->parent(), nullptr);
      // The form with four iterators compares lengths too, so a child left over at the end is
      // noticed.
      ASSERT_TRUE(std::equal(parent->children().begin(), parent->children().end(), model.begin(),
                             model.end()))
          << "after removing " << k + 1;
      // Added again at the end, then taken back out.
      if (k % 7 == 0) {
        // Appending between removals checks that the end of the list is still right after children
        // have gone from the front or the middle.
        parent->addChild(gone);
        EXPECT_EQ(parent->children().back(), gone);
        gone->removeFromParent();
      }
    }
    EXPECT_TRUE(parent->children().empty());
    EXPECT_THROW((void)parent->children().at(0), std::out_of_range);
  }
}

TEST(NodeOwnership, ParentOwnsChildrenAndDetachedNodesLiveWhileHeld) {
  std::weak_ptr<Node> weakChild;
  Node::Ptr held;
  {
    auto root = named("root");
    auto child = named("child"), grandchild = named("grandchild");
    root->addChild(child);
    child->addChild(grandchild);
    weakChild = child;
    held = grandchild;
    child.reset();
    EXPECT_FALSE(weakChild.expired());  // the parent holds it
    // The locked pointer is a temporary that holds the child during the call. It goes at the end
    // of the statement, and the child goes with it.
    weakChild.lock()->removeFromParent();
    EXPECT_TRUE(weakChild.expired());  // nobody holds it any more
  }
  // The grandchild outlived its parent and is detached.
  EXPECT_EQ(held->parent(), nullptr);
  EXPECT_EQ(held->name(), "grandchild");
  held->removeFromParent();  // no-op without a parent
}

// The clone copies names, values and children into new nodes and starts without a parent. Renaming
// the copied child leaves the first one unchanged.
TEST(NodeTree, CloneIsDeepAndIndependent) {
  auto root = named("root");
  auto child = named("child");
  child->setValue("real_col", 3);
  root->addChild(child);
  auto copy = root->clone();
  EXPECT_EQ(copy->parent(), nullptr);
  ASSERT_EQ(copy->children().size(), 1u);
  auto copiedChild = copy->children()[0];
  EXPECT_NE(copiedChild, child);
  EXPECT_EQ(copiedChild->parent(), copy.get());
  EXPECT_EQ(copiedChild->value("real_col")->asInteger(), 3);
  copiedChild->setName("changed");
  EXPECT_EQ(child->name(), "child");
}

// A missing key gives a null pointer from value(), and nodeValue() gives null both for a missing
// key and for a value of another type.
TEST(NodeValues, SetReadAndErase) {
  auto n = Node::create();
  auto actor = named("actor");
  EXPECT_FALSE(n->hasValue("_isVisible"));
  n->setValue("_isVisible", false);
  n->setValue("actor", actor);
  n->setValue("actorResAtlas", "dynamicSkin/wife/1.atlas");
  EXPECT_EQ(n->value("_isVisible")->asBool(), false);
  EXPECT_EQ(n->nodeValue("actor"), actor);
  EXPECT_EQ(n->value("actorResAtlas")->asText(), "dynamicSkin/wife/1.atlas");
  EXPECT_EQ(n->nodeValue("actorResAtlas"), nullptr);  // not a node
  n->eraseValue("_isVisible");
  EXPECT_EQ(n->value("_isVisible"), nullptr);
  n->setValue("actorResAtlas", nullptr);  // nil erases
  EXPECT_FALSE(n->hasValue("actorResAtlas"));
}

// A value whose freeing writes the node's values again: the old value goes
// only once the node's values are whole.
TEST(NodeValues, AValueFreedByAWriteMayWriteTheValues) {
  auto n = Node::create();
  struct Rewrites {
    // A plain pointer, so the node must outlive the function value that leads here.
    Node* node;
    std::string key;
    ~Rewrites() {
      node->setValue(key, 7);
      node->eraseValue("other");
    }
  };
  const auto holding = [&](const std::string& key) {
    auto r = std::make_shared<Rewrites>(Rewrites{n.get(), key});
    return zero::Value(zero::Function::make(
        [r](std::span<const zero::Value>) { return std::vector<zero::Value>{}; }));
  };
  // "k" makes the destructor write the very key being replaced, and "fresh" makes it add a key
  // while the write is still under way.
  for (const char* key : {"k", "fresh"}) {
    n->setValue("other", 1);
    n->setValue("k", holding(key));
    n->setValue("k", 2);  // frees the function, which writes `key` and erases "other"
    // The new value 2 is stored before the old one is freed. With "k" the destructor's 7 therefore
    // lands on top of it and stays, and with "fresh" the 2 is left alone.
    EXPECT_EQ(n->value("k")->asInteger(), std::string(key) == "k" ? 7 : 2) << key;
    EXPECT_EQ(n->value("other"), nullptr) << key;
    n->setValue("k", holding(key));
    n->eraseValue("k");  // the same through an erase
    // After the erase, "k" exists only if the destructor wrote it again: 7 in the first round,
    // absent and shown as -1 in the second.
    EXPECT_EQ(n->value("k") ? n->value("k")->asInteger() : -1, std::string(key) == "k" ? 7 : -1)
        << key;
    n->eraseValue("fresh");
  }
}

TEST(NodeValues, NodeValuesAreWeakSoCyclesFreeTheirNodes) {
  std::weak_ptr<Node> weakA, weakB;
  {
    auto a = named("a"), b = named("b");
    a->setValue("partner", b);
    // The same node handed over as a general object must become weak as well. If just one of the
    // two links were strong, its node would be kept alive for as long as the other lived.
    b->setValue("partner", zero::Value(std::shared_ptr<zero::Object>(a)));
    EXPECT_TRUE(a->value("partner")->isWeak());
    EXPECT_TRUE(b->value("partner")->isWeak());
    weakA = a;
    weakB = b;
  }
  EXPECT_TRUE(weakA.expired());
  EXPECT_TRUE(weakB.expired());

  auto holder = Node::create();
  {
    auto gone = named("gone");
    holder->setValue("actor", gone);
  }
  // The key stays after its node is gone and reads as nil, unlike a key set to nil, which is
  // erased. hasValue() alone therefore does not tell whether the node still exists.
  ASSERT_NE(holder->value("actor"), nullptr);
  EXPECT_TRUE(holder->value("actor")->isNil());  // the named node is gone
  EXPECT_EQ(holder->nodeValue("actor"), nullptr);
}

// Cloning has to match old nodes with new ones across the whole subtree: the box names a child and
// a grandchild, and the head names itself. Were the values copied as they are, the clone would act
// on the nodes of the first tree.
TEST(NodeValues, CloneNamesTheCopiesOfNodesInsideTheSubtree) {
  auto outside = named("outside");
  auto box = named("box");
  auto head = named("head"), actor = named("actor");
  box->addChild(head);
  head->addChild(actor);
  box->setValue("head", head);
  box->setValue("actor", actor);
  box->setValue("other", outside);
  head->setValue("self", head);
  auto copy = box->clone();
  const auto copiedHead = copy->getChildByName("head");
  const auto copiedActor = copiedHead->getChildByName("actor");
  EXPECT_EQ(copy->nodeValue("head"), copiedHead);
  EXPECT_EQ(copy->nodeValue("actor"), copiedActor);
  EXPECT_EQ(copiedHead->nodeValue("self"), copiedHead);
  EXPECT_EQ(copy->nodeValue("other"), outside);  // outside the subtree: the same node
  EXPECT_EQ(box->nodeValue("head"), head);       // the original is unchanged
}

TEST(NodeGeometry, AnchorDecidesWhichPointSitsAtThePosition) {
  auto panel = Panel::create();
  auto image = ImageView::create();
  // Both get the same size and position, so the boxes differ by the anchor alone. The image's
  // anchor is its centre, which puts its corner at 20 - 50 = -30 and 30 - 20 = 10.
  for (Node* n : {static_cast<Node*>(panel.get()), static_cast<Node*>(image.get())}) {
    n->setContentSize({100, 40});
    n->setPosition({20, 30});
  }
  EXPECT_EQ(panel->boundingBox(), (Rect{{20, 30}, {100, 40}}));   // lower-left corner
  EXPECT_EQ(image->boundingBox(), (Rect{{-30, 10}, {100, 40}}));  // centre
}

TEST(NodeGeometry, ScaleMirrorAndRotationAboutTheAnchor) {
  auto n = ImageView::create();
  n->setContentSize({100, 40});
  n->setPosition({200, 100});
  n->setScale(-1, 1);  // mirrored about its anchor: the box stays in place
  EXPECT_EQ(n->boundingBox(), (Rect{{150, 80}, {100, 40}}));
  // Points are taken relative to the anchor before scaling: 100 - 50 = 50, mirrored to -50, plus
  // the position 200 gives 150.
  const Vec2 right = n->nodeToParentTransform().apply(Vec2{100, 20});
  EXPECT_DOUBLE_EQ(right.x, 150);  // the right edge lands on the left

  n->setScale(1, 1);
  n->setRotationSkew(90, 90);                                      // clockwise by 90 degrees
  // The same point lies 50 to the right of the anchor. A clockwise quarter turn sends it 50 down,
  // to y = 100 - 50, and swaps the width and height of the box. Sine and cosine are not exact
  // here, hence the tolerance.
  const Vec2 p = n->nodeToParentTransform().apply(Vec2{100, 20});  // middle of the right edge
  EXPECT_NEAR(p.x, 200, 1e-9);
  EXPECT_NEAR(p.y, 50, 1e-9);  // now below the centre
  const Rect box = n->boundingBox();
  EXPECT_NEAR(box.size.width, 40, 1e-9);
  EXPECT_NEAR(box.size.height, 100, 1e-9);
}

TEST(NodeGeometry, WorldBoxComposesParents) {
  auto root = Node::create();
  auto group = Node::create();
  group->setPosition({100, 50});
  group->setScale(2);
  auto panel = Panel::create();
  panel->setContentSize({10, 20});
  panel->setPosition({5, 5});
  root->addChild(group);
  group->addChild(panel);
  EXPECT_EQ(panel->boundingBox(), (Rect{{5, 5}, {10, 20}}));
  // The group doubles all that is inside it: 100 + 2 * 5 = 110 and 50 + 2 * 5 = 60, with the size
  // doubled to 20 by 40. boundingBox() stays in the parent's space and does not see this.
  EXPECT_EQ(panel->worldBoundingBox(), (Rect{{110, 60}, {20, 40}}));
  // The way back subtracts first and then divides: (120 - 110) / 2 = 5 and (80 - 60) / 2 = 10.
  const Vec2 local = panel->convertToNodeSpace({120, 80});
  EXPECT_DOUBLE_EQ(local.x, 5);
  EXPECT_DOUBLE_EQ(local.y, 10);
}

TEST(NodeGeometry, WorldSpaceAndNodeSpaceAreInverseThroughTurnsAndScales) {
  auto root = Node::create();
  auto group = Node::create();
  // The scales differ per axis, so the order of scaling and turning shows in the result: the
  // position (4, 6) is first scaled to (8, 3), then turned clockwise to (3, -8), which gives (103,
  // 42) in the world.
  group->setPosition({100, 50});
  group->setScale(2, 0.5);
  group->setRotation(90);  // clockwise
  auto n = Node::create();
  n->setContentSize({10, 20});
  n->setAnchorPoint({0.5, 0.5});
  n->setPosition({4, 6});
  root->addChild(group);
  group->addChild(n);
  // The anchor point, lower-left corner and middle land where the transforms put them.
  const Vec2 anchor = n->convertToWorldSpace({5, 10});
  EXPECT_NEAR(anchor.x, 100 + 6 * 0.5, 1e-9);  // turned: the parent's y axis points right
  EXPECT_NEAR(anchor.y, 50 - 4 * 2, 1e-9);
  EXPECT_EQ(n->convertToWorldSpace(Rect{{}, n->contentSize()}.middle()), anchor);
  for (const Vec2 local : {Vec2{0, 0}, Vec2{10, 20}, Vec2{-3, 7.5}}) {
    const Vec2 back = n->convertToNodeSpace(n->convertToWorldSpace(local));
    EXPECT_NEAR(back.x, local.x, 1e-9);
    EXPECT_NEAR(back.y, local.y, 1e-9);
    // Compared exactly, so both ways of reaching world space must do the same arithmetic.
    EXPECT_EQ(n->convertToWorldSpace(local), n->nodeToWorldTransform().apply(local));
  }
}

// The numbers are chosen so that doubles hold each result exactly, which lets the checks use plain
// equality.
TEST(Types, Vec2ArithmeticAndTheMiddleOfARect) {
  const Vec2 a{3, -4}, b{0.5, 2};
  EXPECT_EQ(a + b, (Vec2{3.5, -2}));
  EXPECT_EQ(a - b, (Vec2{2.5, -6}));
  EXPECT_EQ(-a, (Vec2{-3, 4}));
  EXPECT_EQ(a * 2, (Vec2{6, -8}));
  EXPECT_EQ(0.5 * a, (Vec2{1.5, -2}));
  EXPECT_EQ(a / 4, (Vec2{0.75, -1}));
  Vec2 c = a;
  c += b;
  EXPECT_EQ(c, a + b);
  c -= b;
  EXPECT_EQ(c, a);
  c *= 3;
  EXPECT_EQ(c, (Vec2{9, -12}));
  c /= 3;
  EXPECT_EQ(c, a);
  const Rect r{{10, 20}, {30, 50}};
  EXPECT_EQ(r.midX(), 25);
  EXPECT_EQ(r.midY(), 45);
  EXPECT_EQ(r.middle(), (Vec2{25, 45}));
  EXPECT_TRUE(r.contains(r.middle()));
  // A rectangle without size has its origin as its middle.
  EXPECT_EQ((Rect{{-4, 2}, {0, 0}}).middle(), (Vec2{-4, 2}));
}

TEST(NodeAppearance, CascadesPassColourAndOpacityOnlyWhenOn) {
  auto top = Node::create();  // cascades off
  auto group = Node::create();
  auto leaf = Node::create();
  top->addChild(group);
  group->addChild(leaf);
  top->setColor({100, 100, 100});
  // Opacity 0 would blank the whole subtree if it were passed on. The cascade flag belongs to the
  // parent that passes its values down, and here it is off.
  top->setOpacity(0);
  EXPECT_EQ(group->displayedColor(), kWhite);
  EXPECT_EQ(group->displayedOpacity(), 255);

  group->setCascadeColorEnabled(true);
  group->setCascadeOpacityEnabled(true);
  group->setColor({255, 0, 128});
  group->setOpacity(102);
  leaf->setColor({128, 255, 255});
  leaf->setOpacity(128);
  // Each channel is multiplied by the parent's and divided by 255: 128 * 255 / 255 = 128, 255 * 0
  // = 0 and 255 * 128 / 255 = 128. The opacity is 128 * 102 / 255 = 51.2, kept as 51.
  EXPECT_EQ(leaf->displayedColor(), (Color3{128, 0, 128}));
  EXPECT_EQ(leaf->displayedOpacity(), 51);
  group->setCascadeOpacityEnabled(false);
  EXPECT_EQ(leaf->displayedOpacity(), 128);
}

TEST(NodeAppearance, HidingANodeHidesItsSubtree) {
  auto top = Node::create(), group = Node::create(), leaf = Node::create();
  top->addChild(group);
  group->addChild(leaf);
  EXPECT_TRUE(leaf->isVisibleInTree());
  // Hiding changes the group's own flag and no other: the leaf still counts as visible by itself,
  // and only isVisibleInTree() looks at its ancestors.
  group->setVisible(false);
  EXPECT_TRUE(leaf->isVisible());
  EXPECT_FALSE(leaf->isVisibleInTree());
  EXPECT_TRUE(top->isVisibleInTree());
}

TEST(LayoutRule, DerivesMarginsAndPercentagesFromPositionAnchorAndSize) {
  // An image view of 100 x 40 centred at (60, 50) in a 200 x 100 parent.
  Placement p = derivePlacement({60, 50}, {0.5, 0.5}, {100, 40}, {200, 100});
  // The margins are left, right, top and bottom. The left edge is 60 - 0.5 * 100 = 10, and the
  // right margin is what remains, 200 - 10 - 100 = 90.
  EXPECT_EQ(p.margins, (Margins{10, 90, 30, 30}));
  EXPECT_DOUBLE_EQ(p.percentPosition.x, 0.3);
  EXPECT_DOUBLE_EQ(p.percentPosition.y, 0.5);
  EXPECT_DOUBLE_EQ(p.percentSize.width, 0.5);
  EXPECT_DOUBLE_EQ(p.percentSize.height, 0.4);
  // Under a node without size: margins only, no percentages.
  p = derivePlacement({60, 50}, {0, 0}, {100, 40}, {0, 0});
  EXPECT_EQ(p.margins, (Margins{60, -160, -90, 50}));
  EXPECT_EQ(p.percentPosition, (Vec2{0, 0}));
  EXPECT_EQ(p.percentSize, (Size{0, 0}));
}

TEST(LayoutComponent, SwitchedAxesFollowTheParentsSize) {
  auto track = ImageView::create();
  track->setContentSize({400, 20});
  auto knob = ImageView::create();
  knob->setContentSize({10, 10});
  knob->setPosition({200, 10});
  // The component belongs to the node, and this reference is used to the end of the test, so the
  // knob has to stay alive.
  LayoutComponent& l = knob->ensureLayoutComponent();
  l.setPositionPercentXEnabled(true);
  l.setPercentPosition({0.5, 0.5});
  track->addChild(knob);
  EXPECT_EQ(knob->position(), (Vec2{200, 10}));

  track->setContentSize({600, 40});
  EXPECT_EQ(knob->position(), (Vec2{300, 10}));  // x follows, y does not
  // The margins are brought up to date with the move: the centre is at 300 and half the knob's
  // width is 5, which leaves 295.
  EXPECT_DOUBLE_EQ(l.margins().left, 295);

  // The percentage for y set earlier was kept while its axis was off: 0.5 of 100 gives 50. Taken
  // anew from position 10 in height 40 it would have been 0.25 and given 25.
  l.setPositionPercentYEnabled(true);
  track->setContentSize({100, 100});
  EXPECT_EQ(knob->position(), (Vec2{50, 50}));

  // An unswitched sibling keeps its position.
  auto fixed = ImageView::create();
  // The component alone does nothing. Until an axis is switched on, the parent's size has no
  // effect on the position.
  fixed->ensureLayoutComponent();
  fixed->setPosition({7, 8});
  track->addChild(fixed);
  track->setContentSize({1000, 1000});
  EXPECT_EQ(fixed->position(), (Vec2{7, 8}));
}

TEST(LayoutComponent, NodeAddedToAnotherParentTakesItsPercentagePlace) {
  auto knob = ImageView::create();
  LayoutComponent& l = knob->ensureLayoutComponent();
  l.setPositionPercentXEnabled(true);
  l.setPositionPercentYEnabled(true);
  l.setPercentPosition({0.25, 0.5});
  knob->setPosition({1, 1});
  auto plain = Node::create();  // no size: nothing to follow
  plain->addChild(knob);
  EXPECT_EQ(knob->position(), (Vec2{1, 1}));
  // Switches and percentages survive the removal. The next parent has a size, so the knob moves to
  // 0.25 * 80 = 20 and 0.5 * 30 = 15.
  knob->removeFromParent();
  auto track = ImageView::create();
  track->setContentSize({80, 30});
  track->addChild(knob);
  EXPECT_EQ(knob->position(), (Vec2{20, 15}));
}

// Nodes hold values, and values hold nodes: a chain through both is freed
// without nesting a destructor per link.
TEST(NodeValues, AChainThroughTablesIsFreed) {
  quorin::testing::onSmallStack([] {
    auto last = Node::create();
    std::weak_ptr<Node> seen = last;
    Node::Ptr head = last;
    for (int i = 0; i < 20'000; ++i) {
      auto n = Node::create();
      zero::TableRef t = zero::Table::make();
      // A table holds the node strongly, unlike a node stored directly as a value. Each new node
      // owns a table that owns the node before it, so `head` alone keeps the whole chain alive.
      t->set(1, zero::Value(head));
      n->setValue("next", zero::Value(t));
      head = std::move(n);
    }
    last.reset();
    EXPECT_FALSE(seen.expired());
    // This single release frees 20,000 links on a small stack. Destructors nested one inside
    // another would need depth for each link, so the freeing has to run flat, and it must be
    // finished when reset() returns.
    head.reset();
    EXPECT_TRUE(seen.expired());
  });
}

}  // namespace
}  // namespace quorin::engine
