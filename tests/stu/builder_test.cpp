/*
 * Builds node trees from layout descriptions and checks the tree, the result object, the timelines
 * and the calls to the click handler provider. parseLayout() turns JSON into a LayoutDesc, and
 * build() turns that into a LayoutResult holding the root, the animation and, in the keyed style,
 * a table of nodes and timelines. Tests that edit a description work on a copy of the shared
 * fixture; after an edit they either call prepare() again or clear plan before building.
 */
#include <quorin/stu/builder.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include <quorin/engine/button.hpp>
#include <quorin/engine/image_view.hpp>
#include <quorin/engine/touch.hpp>
#include <quorin/error.hpp>
#include <quorin/stu/layout_library.hpp>
#include <quorin/stu/tree_json.hpp>

#include "helpers.hpp"

namespace quorin::stu {
namespace {

using engine::Node;
using testing::child;

// Two groups that both hold a button "go"; a node named "group" inside the
// second group; a timeline on the first "go".
constexpr const char* kFixture = R"({
  "module": "stu/test/fixture", "style": "keyed", "file": "fixture.json",
  "animation": {"duration": 0, "speed": 1.0},
  "root": {"kind": "node", "name": "Node", "children": [
    {"kind": "panel", "name": "group", "props": {"clipping": false, "bgOpacity": 102, "size": [200, 100]},
     "children": [
       {"kind": "button", "name": "go", "label": "first_go",
        "props": {"normal": "n.png", "titleSize": 14, "position": [50, 40], "size": [60, 30], "callback": "one"},
        "children": [{"kind": "imageView", "name": "icon", "props": {"image": "i.png"}}]}]},
    {"kind": "panel", "name": "group", "props": {"clipping": false, "bgOpacity": 102, "size": [300, 300]},
     "children": [
       {"kind": "node", "name": "group"},
       {"kind": "button", "name": "go", "props": {"titleSize": 14, "position": [150, 150], "size": [60, 30], "callback": "two"}},
       {"kind": "imageView", "name": "knob",
        "props": {"image": "k.png", "position": [150, 30], "size": [10, 10], "positionPercentEnabled": [true, false]}}]}]},
  "timelines": [
    {"kind": "PositionTimeline", "target": "first_go",
     "frames": [{"index": 0, "tween": true, "tweenType": 0, "x": 1, "y": 2}]},
    {"kind": "PositionTimeline", "target": "first_go",
     "frames": [{"index": 0, "tween": true, "tweenType": 0, "x": 3, "y": 4}]}]
})";

// Parsed on the first call and shared by the tests from then on. It is handed out as const, so a
// test that needs changes must copy it.
const LayoutDesc& fixture() {
  static const LayoutDesc d = parseLayout(kFixture, "fixture.json");
  return d;
}

TEST(Build, NodesGoUnderTheNodeThatEnclosesThemWhateverTheirNames) {
  const LayoutResult r = build(fixture());
  const auto first = child(r.root(), "group", 0);
  const auto second = child(r.root(), "group", 1);
  EXPECT_EQ(child(first, "go")->parent(), first.get());
  EXPECT_EQ(child(second, "go")->parent(), second.get());
  // The inner "group" comes before go and knob among its siblings. A parent looked up by name
  // would wrongly collect them here.
  EXPECT_TRUE(child(second, "group")->children().empty());
  // Node, the two panels, the inner group, two go buttons, icon and knob make 8.
  EXPECT_EQ(r.root()->subtreeSize(), 8u);
  EXPECT_EQ(r.root()->parent(), nullptr);
}

TEST(Build, KeyedResultHoldsTheLastNodeOfEachNameAndTimelineOfEachKind) {
  const LayoutResult r = build(fixture());
  const auto second = child(r.root(), "group", 1);
  EXPECT_EQ(r.node("Node"), r.root());
  EXPECT_EQ(r.node("group"), child(second, "group"));  // the last "group" made
  EXPECT_EQ(r.node("go"), child(second, "go"));
  EXPECT_TRUE(r.holds("go"));
  EXPECT_TRUE(r.holds("PositionTimeline"));
  EXPECT_FALSE(r.holds("ScaleTimeline"));
  // Eight nodes share five keys, listed in the order the names first appear, although each key
  // holds the last node made under it.
  EXPECT_EQ(r.nodeKeys(), (std::vector<std::string>{"Node", "group", "go", "icon", "knob"}));
  ASSERT_EQ(r.animation()->timelines().size(), 2u);
  // Both timelines are of the Position kind, so the second one takes the key.
  EXPECT_EQ(r.timeline(engine::TimelineKind::Position), r.animation()->timelines()[1]);
  EXPECT_EQ(r.timeline(engine::TimelineKind::Scale), nullptr);
}

// The timelines name their target by the label "first_go", while the key "go" stands for the
// second button. A timeline bound through the key would move the wrong node.
TEST(Build, TimelinesDriveTheirOwnNodeNotTheKeyedOne) {
  const LayoutResult r = build(fixture());
  const auto firstGo = child(child(r.root(), "group", 0), "go");
  for (const auto& t : r.animation()->timelines()) EXPECT_EQ(t->target(), firstGo);
  const engine::Vec2 keyedBefore = r.node("go")->position();
  // Frame 0 sets (1, 2) and then (3, 4) on the first button.
  r.animation()->gotoFrameAndPlay(0);
  EXPECT_EQ(firstGo->position(), (engine::Vec2{3, 4}));  // the later timeline applies last
  EXPECT_EQ(r.node("go")->position(), keyedBefore);
}

TEST(Build, PlainResultHoldsOnlyRootAndAnimationAndLooksTheRestUp) {
  LayoutDesc plain = fixture();
  plain.style = LayoutStyle::Plain;
  const LayoutResult r = build(plain);
  EXPECT_TRUE(r.holds("root"));
  EXPECT_TRUE(r.holds("animation"));
  // holds() tells what is stored, not what can be found: node("Node") below still succeeds by
  // searching the tree.
  EXPECT_FALSE(r.holds("Node"));
  EXPECT_FALSE(r.holds("go"));
  EXPECT_FALSE(r.holds("PositionTimeline"));
  EXPECT_TRUE(r.nodeKeys().empty());
  EXPECT_EQ(r.timeline(engine::TimelineKind::Position), nullptr);
  // The lookup answers with the first node of the name in pre-order.
  EXPECT_EQ(r.node("go"), child(child(r.root(), "group", 0), "go"));
  EXPECT_EQ(r.node("Node"), r.root());
  EXPECT_EQ(r.node("missing"), nullptr);
  // Timelines are still bound.
  EXPECT_EQ(r.animation()->timelines().size(), 2u);
  EXPECT_NE(r.animation()->timelines()[0]->target(), nullptr);
}

TEST(Build, ResultsFilledByHandKeepWhatTheyStoreAndRefuseWhatTheyCannotHold) {
  const LayoutResult built = build(fixture());
  const Node::Ptr other = Node::create();
  // A result made by build() stores a key of its table in the key's slot.
  LayoutResult keyed = build(fixture());
  // Replaces the node in an existing slot, so the list of keys and its order stay as build() left
  // them.
  keyed.storeNode("knob", other);
  EXPECT_EQ(keyed.node("knob"), other);
  EXPECT_EQ(keyed.nodeKeys(), built.nodeKeys());

  // The smallest key table: one name, and a slot number that is the name's position in names.
  const auto table = std::make_shared<KeyTable>();
  table->names = {"a"};
  table->slots = {{"a", 0}};
  // Each call must throw an Error with exactly this message. The lambdas capture by reference and
  // run in the loop below, while keyed, other and table are still in scope.
  const struct {
    const char* what;
    std::function<void()> call;
    const char* message;
  } refused[] = {
      {"a name no key of the table", [&] { keyed.storeNode("elsewhere", other); },
       "layout result: 'elsewhere' is no key of its key table"},
      {"a node key in a plain result",
       [&] { LayoutResult(LayoutStyle::Plain).storeNode("a", other); },
       "layout result: a plain result holds no node keys (storing 'a')"},
      {"a slot without a table", [&] { LayoutResult(LayoutStyle::Keyed).storeSlot(0, other); },
       "layout result: no key table, so no key slots"},
      {"a slot past the keys", [&] { LayoutResult(table).storeSlot(1, other); },
       "layout result: key slot 1 is past its 1 keys"},
      {"no table", [] { LayoutResult(std::shared_ptr<const KeyTable>()); },
       "a keyed layout result made with no key table"},
      {"no timeline", [&] { keyed.storeTimeline(nullptr); }, "layout result: no timeline to store"},
      {"a timeline key in a plain result",
       [&] {
         LayoutResult(LayoutStyle::Plain)
             .storeTimeline(engine::Timeline::create(engine::TimelineKind::Scale));
       },
       "layout result: a plain result holds no timeline keys"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "stored";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // A refused store must leave the result as it was: no new key, and the last timeline still in
  // its slot.
  EXPECT_FALSE(keyed.holds("elsewhere"));
  EXPECT_EQ(keyed.node("elsewhere"), nullptr);
  EXPECT_EQ(keyed.timeline(engine::TimelineKind::Position), keyed.animation()->timelines().back());

  // A moved-from result reads as an empty one; a key whose slot is empty is null.
  LayoutResult moved = std::move(keyed);
  // Read on purpose after the move: the style remains, while the root, the animation and both
  // tables are gone.
  EXPECT_EQ(membersToJson(keyed),
            (nlohmann::ordered_json{{"style", "keyed"},
                                    {"root", nullptr},
                                    {"animation", nullptr},
                                    {"nodes", nlohmann::ordered_json::object()},
                                    {"timelines", nlohmann::ordered_json::object()}}));
  EXPECT_EQ(moved.node("knob"), other);
  LayoutResult empty(table);
  // Unlike the moved-from result, this one still has its table, so the key is listed with a null
  // node.
  EXPECT_EQ(membersToJson(empty)["nodes"], (nlohmann::ordered_json{{"a", nullptr}}));

  // A property entry of no definition is passed over by find().
  LayoutDesc d = fixture();
  // The third child of the second panel, which is the knob.
  NodeDesc& knob = d.root.children[1].children[2];
  // Put at the front so that find() has to step over the null definition before it reaches the
  // image.
  knob.props.insert(knob.props.begin(), {nullptr, PropValue{}});
  ASSERT_NE(knob.find("image"), nullptr);
  EXPECT_EQ(knob.find("image")->text, "k.png");
  EXPECT_EQ(knob.find("tag"), nullptr);
}

TEST(Build, ProviderIsAskedOncePerWiredNodeBeforeParentSizeAndChildren) {
  testing::RecordingProvider rec;
  // Starts at a size no node here has, so the {0, 0} expected below can only come from a provider
  // call.
  engine::Size sizeWhenAsked{-1, -1};
  std::string textureWhenAsked;
  auto provider = [&](std::string_view file, Node& node, std::string_view name) {
    // Each call overwrites the last, so the values checked later belong to the second button.
    sizeWhenAsked = node.contentSize();
    if (node.kind() == engine::NodeKind::Button)
      textureWhenAsked = static_cast<engine::Button&>(node).normalTexture();
    return rec.provider()(file, node, name);
  };
  const LayoutResult r = build(fixture(), provider);
  // Two of the eight nodes have a callback property, and the provider is asked about those alone.
  ASSERT_EQ(rec.requests.size(), 2u);
  EXPECT_EQ(rec.callbackNames(), (std::vector<std::string>{"one", "two"}));
  const auto firstGo = child(child(r.root(), "group", 0), "go");
  const testing::Request& q = rec.requests[0];
  EXPECT_EQ(q.file, "fixture.json");
  EXPECT_EQ(q.node, firstGo.get());
  // At the time of the call the button has no parent and its icon has not been added, so a
  // provider cannot rely on either.
  EXPECT_FALSE(q.hadParent);
  EXPECT_EQ(q.children, 0u);
  EXPECT_EQ(sizeWhenAsked, (engine::Size{0, 0}));  // layout size comes after
  EXPECT_EQ(textureWhenAsked, "");                 // the second button has no image
  // The size from the layout is there once build() has returned, though the provider saw zero.
  EXPECT_EQ(firstGo->contentSize(), (engine::Size{60, 30}));
  EXPECT_TRUE(static_cast<engine::Widget&>(*firstGo).hasClickHandler());
}

TEST(Build, NameTexturesAndPositionAreSetWhenTheProviderIsAsked) {
  std::vector<std::string> seen;
  build(fixture(), [&](std::string_view, Node& node, std::string_view) {
    auto& b = static_cast<engine::Button&>(node);
    // std::to_string() writes six decimals, hence 50.000000. The second button has no normal
    // image, which leaves two spaces in a row in its entry.
    seen.push_back(b.name() + " " + b.normalTexture() + " " + std::to_string(b.position().x) +
                   (b.isCascadeColorEnabled() ? " cascading" : ""));
    return engine::ClickHandler{};
  });
  EXPECT_EQ(seen,
            (std::vector<std::string>{"go n.png 50.000000 cascading", "go  150.000000 cascading"}));
}

TEST(Build, EmptyHandlerRegistersNothingAndTheTapDoesNothing) {
  int calls = 0;
  const LayoutResult r = build(fixture(), [&](std::string_view, Node&, std::string_view) {
    ++calls;
    return engine::ClickHandler{};
  });
  // The provider is asked for both buttons even though it hands back nothing to run.
  EXPECT_EQ(calls, 2);
  auto& go = static_cast<engine::Widget&>(*r.node("go"));
  EXPECT_FALSE(go.hasClickHandler());
  const engine::Rect box = go.worldBoundingBox();
  // The middle of the second button in world coordinates, so the tap lands on it wherever its
  // parents are placed.
  const engine::Vec2 centre{box.minX() + box.size.width / 2, box.minY() + box.size.height / 2};
  EXPECT_EQ(engine::tap(*r.root(), centre), &go);  // it takes the tap; nothing runs
}

TEST(Build, WithoutProviderNothingIsWiredAndTheTreeIsTheSame) {
  testing::RecordingProvider rec;
  const LayoutResult with = build(fixture(), rec.provider());
  const LayoutResult without = build(fixture());
  EXPECT_EQ(with.root()->subtreeSize(), without.root()->subtreeSize());
  without.root()->visitPreOrder([](Node& n, int) {
    // The check on isWidget() has to come before the cast, as plain nodes have no click handler to
    // ask for.
    if (n.isWidget()) {
      EXPECT_FALSE(static_cast<engine::Widget&>(n).hasClickHandler()) << n.name();
    }
  });
}

TEST(Build, SetUpDefaultsOfEveryNodeButTheTop) {
  const LayoutResult r = build(fixture());
  EXPECT_FALSE(r.root()->isCascadeColorEnabled());
  EXPECT_FALSE(r.root()->isCascadeOpacityEnabled());
  EXPECT_EQ(r.root()->layoutComponent(), nullptr);
  EXPECT_EQ(r.root()->position(), (engine::Vec2{0, 0}));
  EXPECT_FALSE(r.root()->tag().has_value());
  r.root()->visitPreOrder([&](Node& n, int depth) {
    // The top node is left out because it keeps the opposite defaults, checked just above.
    if (depth == 0) return;
    SCOPED_TRACE(n.name());
    EXPECT_TRUE(n.isCascadeColorEnabled());
    EXPECT_TRUE(n.isCascadeOpacityEnabled());
    // A failed ASSERT returns from the lambda only, so the walk goes on with the next node.
    ASSERT_NE(n.layoutComponent(), nullptr);
    if (n.isWidget()) {
      EXPECT_TRUE(static_cast<engine::Widget&>(n).isLayoutComponentEnabled());
    }
  });
  // Margins follow the rule: go is 60 x 30, centred at (50, 40) in 200 x 100.
  const auto* l = child(child(r.root(), "group", 0), "go")->layoutComponent();
  // In the order left, right, top, bottom: 50 - 30 = 20, 200 - 80 = 120, 100 - 55 = 45 and 40 - 15
  // = 25.
  EXPECT_EQ(l->margins(), (engine::Margins{20, 120, 45, 25}));
  // 50 of the parent's width of 200.
  EXPECT_DOUBLE_EQ(l->percentPosition().x, 0.25);
}

TEST(Build, DescriptionsMadeOrEditedByHandBuildWhatTheySay) {
  const LayoutResult parsed = build(fixture());
  LayoutDesc unprepared = fixture();
  // With no plan, build() must work out keys and timeline targets from the description itself and
  // reach the same result.
  unprepared.plan = nullptr;
  const LayoutResult r = build(unprepared);
  EXPECT_EQ(r.nodeKeys(), parsed.nodeKeys());
  EXPECT_EQ(r.node("go"), child(child(r.root(), "group", 1), "go"));
  EXPECT_EQ(r.root()->subtreeSize(), 8u);

  LayoutDesc renamed = fixture();
  renamed.root.children[0].name = "first";
  // The new name has to reach the keys, so the plan is made afresh after the edit.
  prepare(renamed);
  const LayoutResult e = build(renamed);
  EXPECT_EQ(e.node("first"), e.root()->children()[0]);
  // "group" now first appears after icon, since the first panel no longer bears that name.
  EXPECT_EQ(e.nodeKeys(),
            (std::vector<std::string>{"Node", "first", "go", "icon", "group", "knob"}));

  LayoutDesc lost = fixture();
  // Targets are matched against labels, and no node has this one.
  lost.timelines[1].target = "nobody";
  try {
    prepare(lost);
    ADD_FAILURE() << "prepared";
  } catch (const Error& err) {
    EXPECT_NE(
        std::string(err.what()).find("timelines[1]: target \"nobody\" is the label of no node"),
        std::string::npos)
        << err.what();
  }
  // Clearing the plan shows that build() refuses the unknown target too, without a prior
  // prepare().
  lost.plan = nullptr;
  EXPECT_THROW(build(lost), Error);
}

// Writes the tree as one line in pre-order, with a dot per level below the given node: "Node
// .group ..after" is a chain of three.
std::string preOrderNames(Node& root) {
  std::string out;
  root.visitPreOrder([&](Node& n, int depth) {
    out += (out.empty() ? "" : " ") + std::string(static_cast<std::size_t>(depth), '.') + n.name();
  });
  return out;
}

TEST(Build, NodesTheProviderTakesOutStillGetTheirChildren) {
  // Plain: nothing but the tree holds the nodes.
  const LayoutDesc d = parseLayout(R"({
    "module": "stu/test/wired", "style": "plain", "file": "wired.json",
    "animation": {"duration": 0, "speed": 1.0},
    "root": {"kind": "node", "name": "Node", "children": [
      {"kind": "panel", "name": "group", "props": {"clipping": false, "bgOpacity": 0, "callback": "group"},
       "children": [
         {"kind": "button", "name": "go", "props": {"titleSize": 14, "callback": "go"}, "children": [
           {"kind": "imageView", "name": "icon", "props": {"image": "i.png", "callback": "icon"}},
           {"kind": "imageView", "name": "tail", "props": {"image": "t.png", "callback": "tail"}}]},
         {"kind": "button", "name": "after", "props": {"titleSize": 14}}]}]}})",
                                   "wired.json");
  // The node is detached while its descendant icon is being set up. Nodes still to come must join
  // the parent the layout gives them, in the result's tree or in the detached one: with go taken
  // out, tail follows go while after stays under group.
  const struct {
    const char* taken;  // taken out of its parent while icon is set up
    const char* tree;
    const char* takenTree;
  } cases[] = {
      {"go", "Node .group ..after", "go .icon .tail"},
      {"group", "Node", "group .go ..icon ..tail .after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taken);
    // Weak pointers, so the test itself does not keep a detached node alive between the two
    // callbacks; that is left to build(). The transparent comparator allows lookup by plain C
    // string.
    std::map<std::string, std::weak_ptr<Node>, std::less<>> given;
    Node::Ptr taken;
    const LayoutResult r = build(d, [&](std::string_view, Node& node, std::string_view name) {
      given[std::string(name)] = node.shared_from_this();
      // go and group are already in the map, because a node's provider call comes before those of
      // its children.
      if (name == "icon") given.find(c.taken)->second.lock()->removeFromParent();
      // By now the node is out of the tree. Locking it shows that build() still owns it, and taken
      // keeps it alive after build() returns.
      if (name == "tail") taken = given.find(c.taken)->second.lock();
      return engine::ClickHandler{};
    });
    EXPECT_EQ(preOrderNames(*r.root()), c.tree);
    ASSERT_NE(taken, nullptr);
    // build() must not put the detached node back.
    EXPECT_EQ(taken->parent(), nullptr);
    EXPECT_EQ(preOrderNames(*taken), c.takenTree);
  }
}

TEST(Build, TimelinesAddedAfterPrepareAreRefusedUntilPreparedAgain) {
  LayoutDesc d = fixture();
  // Adds a third timeline that the existing plan knows nothing of.
  d.timelines.push_back(d.timelines[0]);
  try {
    build(d);
    ADD_FAILURE() << "built";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "stu/test/fixture: the timelines were edited after prepare()");
  }
  // A new plan covers the added timeline, so the same description now builds with three.
  prepare(d);
  EXPECT_EQ(build(d).animation()->timelines().size(), 3u);
}

// The knob has the percentage switched on for x and off for y. Its x is 150 of 300, or half, and
// becomes 300 when the parent is 600 wide; y stays at 30 although the height changes.
TEST(Build, PercentageSwitchKeepsThePlaceWhenTheParentResizes) {
  const LayoutResult r = build(fixture());
  const auto knob = r.node("knob");
  EXPECT_EQ(knob->position(), (engine::Vec2{150, 30}));
  knob->parent()->setContentSize({600, 50});
  EXPECT_EQ(knob->position(), (engine::Vec2{300, 30}));
}

TEST(Build, TreesOfTwoCallsShareNothing) {
  testing::RecordingProvider rec;
  const LayoutResult a = build(fixture(), rec.provider());
  const LayoutResult b = build(fixture(), rec.provider());
  // Two wired buttons in each of two builds.
  EXPECT_EQ(rec.requests.size(), 4u);
  EXPECT_NE(a.root(), b.root());
  // Both results stay in scope, so a repeated address would be a node shared by the two trees.
  std::set<Node*> seen;
  a.root()->visitPreOrder([&](Node& n, int) { seen.insert(&n); });
  b.root()->visitPreOrder([&](Node& n, int) { EXPECT_EQ(seen.count(&n), 0u); });
  // Changes to one tree, a removal and a hidden node, must leave the other at 8 nodes with its
  // knob visible.
  a.node("go")->removeFromParent();
  a.node("knob")->setVisible(false);
  EXPECT_EQ(b.root()->subtreeSize(), 8u);
  EXPECT_TRUE(b.node("knob")->isVisible());
  // Timelines of one result never act on the other's nodes.
  b.animation()->gotoFrameAndPlay(0);
  // b's timelines have moved b's first button to (3, 4); the one in a is still where the layout
  // put it.
  EXPECT_EQ(child(child(a.root(), "group", 0), "go")->position(), (engine::Vec2{50, 40}));
}

}  // namespace
}  // namespace quorin::stu
