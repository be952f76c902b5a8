// The node-kind table as layouts see it: names, the kinds layouts may name,
// and a fresh node of each kind.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <quorin/stu/node_kinds.hpp>

namespace quorin::stu {
namespace {

using engine::NodeKind;

TEST(NodeKinds, LayoutsNameExactlyTheEditorKinds) {
  // Written out by hand, so a kind that newly becomes allowed or forbidden in layouts fails here
  // until this list is changed too.
  const std::set<NodeKind> editor = {
      NodeKind::Node,          NodeKind::ImageView,  NodeKind::Sprite, NodeKind::Button,
      NodeKind::Text,          NodeKind::BitmapText, NodeKind::Panel,  NodeKind::ListView,
      NodeKind::ScrollView,    NodeKind::TextField,  NodeKind::Slider, NodeKind::Armature,
      NodeKind::ParticleSystem};
  // The cast needs kind values that run from 0 without gaps.
  for (int k = 0; k < engine::kNodeKindCount; ++k) {
    const auto kind = static_cast<NodeKind>(k);
    const std::string name(engine::kindName(kind));
    SCOPED_TRACE(name);
    EXPECT_EQ(isLayoutKind(kind), editor.contains(kind));
    // A kind outside the set has a name in the engine, but looking it up for a layout gives
    // nothing.
    EXPECT_EQ(kindFromName(name), editor.contains(kind) ? std::optional(kind) : std::nullopt);
  }
  // Names must match exactly: another letter case or a trailing space is refused.
  for (const char* name : {"", "Sprite", "particleSystem", "imageview", "node "})
    EXPECT_EQ(kindFromName(name), std::nullopt) << name;
}

TEST(NodeKinds, EveryKindMakesANodeOfThatKind) {
  for (int k = 0; k < engine::kNodeKindCount; ++k) {
    const auto kind = static_cast<NodeKind>(k);
    // Covers kinds that layouts may not name as well. The image path is passed for each kind,
    // including those that show no image.
    const engine::Node::Ptr node = makeNodeOfKind(kind, "a.png");
    ASSERT_NE(node, nullptr) << engine::kindName(kind);
    EXPECT_EQ(node->kind(), kind);
    EXPECT_EQ(node->typeName(), engine::kindName(kind));
  }
}

}  // namespace
}  // namespace quorin::stu
