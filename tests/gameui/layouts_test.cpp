// Environments, and the app's layout source over an environment's own layout
// library.

#include <quorin/gameui/layouts.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/armature_store.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/environment.hpp>

namespace quorin::gameui {
namespace {

TEST(Layouts, ALayoutMadeThroughTheAppIsBuiltWithItsContext) {
  Environment env;
  const auto handle = env.app().modules().createLayout("activity.newAnniversary.newMainView");
  int armatures = 0;
  handle->root()->visitPreOrder([&](engine::Node& n, int) {
    if (n.kind() != engine::NodeKind::Armature) return;
    ++armatures;
    const auto& file = static_cast<engine::Armature&>(n).dataFile();
    EXPECT_TRUE(env.context().armatures().isRegistered(file)) << file;
  });
  EXPECT_GT(armatures, 0);
  Environment other;
  EXPECT_FALSE(other.context().armatures().isRegistered(
      static_cast<engine::Armature&>(*handle->root()->findByName("sg")).dataFile()));
}

TEST(Layouts, TheHandleAnswersMembersAsTheLayoutResultDoes) {
  Environment env;
  const auto handle = env.app().modules().createLayout("chat/library");
  const std::shared_ptr<stu::LayoutResult> result = layoutResult(*handle);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(handle->result(), nullptr);
  EXPECT_EQ(result->root(), handle->root());
  EXPECT_EQ(handle->result()->nodeKeys(), result->nodeKeys());
  EXPECT_FALSE(result->nodeKeys().empty());
  for (const std::string& key : result->nodeKeys())
    EXPECT_EQ(handle->result()->node(key), result->node(key)) << key;
  EXPECT_EQ(handle->result()->node("root"), handle->root());
  EXPECT_EQ(handle->result()->node("no such node"), nullptr);

  env.app().modules().addStandIn("window/window8");
  const auto standIn = env.app().modules().createLayout("window/window8");
  EXPECT_EQ(standIn->result(), nullptr);
  EXPECT_EQ(layoutResult(*standIn), nullptr);
}

TEST(Layouts, ModulesRegisteredWithAnEnvironmentAreItsOwn) {
  Environment env, other;
  env.layouts().registerModule("jingcheng/tower", R"({"module": "stu/jingcheng/tower",
    "style": "keyed", "file": "tower.json", "animation": {"duration": 0, "speed": 1},
    "root": {"kind": "node", "name": "Node", "children": [{"kind": "node", "name": "box"}]}})");
  EXPECT_TRUE(env.app().modules().hasLayout("jingcheng.tower"));
  EXPECT_FALSE(other.app().modules().hasLayout("jingcheng.tower"));
  const auto made = env.app().modules().createLayout("jingcheng/tower");
  EXPECT_EQ(made->result()->node("box")->parent(), made->root().get());
  EXPECT_EQ(env.app().modules().madeHandles().back(), made);  // kept for the report
}

TEST(Environment, EnvironmentsMayGoInAnyOrder) {
  {
    std::vector<std::unique_ptr<Environment>> envs;
    envs.push_back(std::make_unique<Environment>());
    envs.push_back(std::make_unique<Environment>());
    envs.clear();  // the first goes first
    EXPECT_FALSE(app::hasCurrent());
  }
  auto a = std::make_unique<Environment>();
  auto b = std::make_unique<Environment>();
  a.reset();
  app::trace("to b");  // b's helpers keep their app
  EXPECT_EQ(b->traceLines(), std::vector<std::string>{"to b"});
  b.reset();
  EXPECT_FALSE(app::hasCurrent());
  EXPECT_THROW(app::trace("x"), Error);
}

}  // namespace
}  // namespace quorin::gameui
