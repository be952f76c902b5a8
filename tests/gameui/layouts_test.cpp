// Environments, and the app's layout source over an environment's own layout
// library.

#include <quorin/gameui/layouts.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <quorin/engine/armature.hpp>
#include <quorin/engine/armature_store.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/animations.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/portraits.hpp>
#include <quorin/gameui/rewards.hpp>
#include <quorin/stu/layout_library.hpp>

namespace quorin::gameui {
namespace {

// Making a layout has to register the armature data files it uses with the context of the
// environment whose app made it. The walk visits the whole tree and checks each Armature node's
// data file there.
TEST(Layouts, ALayoutMadeThroughTheAppIsBuiltWithItsContext) {
  Environment env;
  const auto handle = env.app().modules().createLayout("activity.newAnniversary.newMainView");
  int armatures = 0;
  handle->root()->visitPreOrder([&](engine::Node& n, int) {
    if (n.kind() != engine::NodeKind::Armature) return;
    ++armatures;
    // The cast is unchecked, so it relies on the kind test above having returned for every other
    // node.
    const auto& file = static_cast<engine::Armature&>(n).dataFile();
    EXPECT_TRUE(env.context().armatures().isRegistered(file)) << file;
  });
  // Without this a layout with no armatures would pass, since the expectation inside the walk
  // would never run.
  EXPECT_GT(armatures, 0);
  // A second environment, alive at the same time, must not know the file, which fails if
  // registration goes to shared state. The layout must keep an armature named "sg", as the lookup
  // is dereferenced and cast without a check.
  Environment other;
  EXPECT_FALSE(other.context().armatures().isRegistered(
      static_cast<engine::Armature&>(*handle->root()->findByName("sg")).dataFile()));
}

TEST(Layouts, TheHandleAnswersMembersAsTheLayoutResultDoes) {
  Environment env;
  const auto handle = env.app().modules().createLayout("chat/library");
  const std::shared_ptr<stu::LayoutResult> result = layoutResult(*handle);
  ASSERT_NE(result, nullptr);
  // Both results are asserted rather than expected because the lines below dereference them.
  ASSERT_NE(handle->result(), nullptr);
  EXPECT_EQ(result->root(), handle->root());
  EXPECT_EQ(handle->result()->nodeKeys(), result->nodeKeys());
  // An empty key list would make the loop below check nothing.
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
  // The name is registered with a slash and looked up below both with a dot and with a slash, so
  // the two spellings must reach the same module.
  env.layouts().registerModule("jingcheng/tower", R"({"module": "stu/jingcheng/tower",
    "style": "keyed", "file": "tower.json", "animation": {"duration": 0, "speed": 1},
    "root": {"kind": "node", "name": "Node", "children": [{"kind": "node", "name": "box"}]}})");
  // The second environment was made later and is still alive, so a registration that went to
  // whichever app is current would show up there.
  EXPECT_TRUE(env.app().modules().hasLayout("jingcheng.tower"));
  EXPECT_FALSE(other.app().modules().hasLayout("jingcheng.tower"));
  const auto made = env.app().modules().createLayout("jingcheng/tower");
  EXPECT_EQ(made->result()->node("box")->parent(), made->root().get());
  EXPECT_EQ(env.app().modules().madeHandles().back(), made);  // kept for the report
}

TEST(Environment, EnvironmentsMayGoInAnyOrder) {
  {
    // Both environments are destroyed oldest first, the reverse of the usual nesting. No current
    // app may be left behind by either of them.
    std::vector<std::unique_ptr<Environment>> envs;
    envs.push_back(std::make_unique<Environment>());
    envs.push_back(std::make_unique<Environment>());
    envs.clear();  // the first goes first
    EXPECT_FALSE(app::hasCurrent());
  }
  // Here only the older one goes while the newer lives on. The trace must land in b, which fails
  // if a's destructor restores or clears the current app without looking at who holds it.
  auto a = std::make_unique<Environment>();
  auto b = std::make_unique<Environment>();
  a.reset();
  app::trace("to b");  // b's helpers keep their app
  EXPECT_EQ(b->traceLines(), std::vector<std::string>{"to b"});
  b.reset();
  EXPECT_FALSE(app::hasCurrent());
  // With no environment left a helper has no app to reach, and it reports that with Error instead
  // of dropping the call.
  EXPECT_THROW(app::trace("x"), Error);
}

// A layout source that runs `hook` from `has` or `create` (then makes a
// stand-in-like node).
class HookedSource final : public app::LayoutSource {
 public:
  // Either hook may stay empty, and calling an empty std::function throws, so both methods test
  // theirs first.
  std::function<void()> onHas, onCreate;
  bool has(std::string_view) const override {
    if (onHas) onHas();
    return true;
  }
  std::shared_ptr<app::LayoutHandle> create(std::string_view module,
                                            engine::Context&) const override {
    // The hook runs before any node is made, so a hook that destroys the caller does so while the
    // registry is still waiting for this call to return.
    if (onCreate) onCreate();
    auto root = engine::Node::create();
    auto box = engine::Node::create();
    box->setName("box");
    root->addChild(box);
    return std::make_shared<app::LayoutHandle>(std::string(module), root);
  }
};

// The player proxy of a host whose `user()` runs `hook`.
class HookedPlayer final : public app::PlayerProxy {
 public:
  // Tests set this to act in the middle of a helper's call. With no hook, user() simply answers a
  // table whose "vip" is 1.
  std::function<void()> hook;
  Value user() const override {
    if (hook) hook();
    zero::TableRef t = zero::Table::make();
    t->set("vip", Value(1));
    return Value(t);
  }
  Value banben() const override { return {}; }
  Value getUserHeadConf(const Value&) const override { return {}; }
  Value getUserFrameConf(const Value&) const override { return {}; }
  Value getConf(std::string_view, std::string_view, const Value&) const override { return {}; }
};

TEST(EnvironmentDeathTest, LettingGoOfItInsideOneOfItsOwnCallsAborts) {
  // In this style the child process runs the test binary afresh up to the death statement instead
  // of only forking, which suits code that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Env = std::unique_ptr<Environment>;
  const struct {
    const char* name;
    // The owning pointer itself is passed by reference, so that a callback can reset it while a
    // call on the environment is still on the stack.
    std::function<void(Env&)> run;  // lets go of the environment from a callback
  } cases[] = {
      {"a layout source's create",
       [](Env& env) {
         auto source = std::make_shared<HookedSource>();
         source->onCreate = [&env] { env.reset(); };
         env->app().modules().setLayoutSource(source);
         env->app().modules().createLayout("any.module");
       }},
      {"a layout source's has, from showWindow8",
       [](Env& env) {
         auto source = std::make_shared<HookedSource>();
         source->onHas = [&env] { env.reset(); };
         env->app().modules().setLayoutSource(source);
         // Nothing here calls `has` directly: the helper asks the current app's layout source, and
         // a bare node with a nil value is enough to get it that far.
         showWindow8(engine::Node::create(), Value());
       }},
      {"a proxy, from isOpenNoDress",
       [](Env& env) {
         auto player = std::make_shared<HookedPlayer>();
         player->hook = [&env] { env.reset(); };
         // The proxy must be set under the player path, because that is where the helper looks for
         // the `user()` that runs the hook.
         env->app().facade().setProxy(app::ProxyPaths::player, player);
         isOpenNoDress();
       }},
      {"a callback provider of stu::create",
       [](Env& env) {
         // The reference is taken while env still owns the object, since the callback empties env
         // before stu::create has finished with the library and context.
         Environment& e = *env;
         stu::create(
             e.layouts(), "activity.newAnniversary.newMainView",
             [&env](std::string_view, engine::Node&, std::string_view) {
               env.reset();
               return engine::ClickHandler();
             },
             &e.context());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment is made inside the statement, so it lives and dies in the child process and
    // the parent goes on to the next case.
    EXPECT_DEATH(
        {
          auto env = std::make_unique<Environment>();
          c.run(env);
        },
        "Environment: let go of during one of its own calls");
  }
}

TEST(Environment, ACommandHandlerMayLetItGo) {
  // The facade touches nothing once its handler returns, nor does the helper.
  auto env = std::make_unique<Environment>();
  // A command handler is the exception to the cases above: it may destroy the environment that is
  // calling it.
  env->app().facade().setCommandHandler([&env](const app::Command&) { env.reset(); });
  auto item = engine::Node::create();
  // The item belongs to the test, not to the environment, so its scale can still be read
  // afterwards. The 0.5 passed here is the scale expected below.
  openDialogAction(item, 0.5, 0.3);
  EXPECT_EQ(env, nullptr);
  EXPECT_EQ(item->scaleX(), 0.5);
}

TEST(EnvironmentDeathTest, ItsAppAndCurrentAppKeepToTheirThreadAndOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The environment is made on the main thread and reset on another, which must abort even though
  // no other call is running at the time.
  EXPECT_DEATH(
      {
        auto env = std::make_unique<Environment>();
        std::thread([&env] { env.reset(); }).join();
      },
      "must be let go of on the thread that made it");
  // The scope still names the app when the app is reset. Declaring them in this order and letting
  // both run out normally would end the scope first.
  EXPECT_DEATH(
      {
        engine::Context context;
        auto a = std::make_unique<app::App>(context);
        app::CurrentApp scope(*a);
        a.reset();
      },
      "an app must outlive the CurrentApp that names it");
  // A registry or library of the host's own, let go of from its callback.
  EXPECT_DEATH(
      {
        engine::Context context;
        auto r = std::make_unique<app::ModuleRegistry>(context);
        auto source = std::make_shared<HookedSource>();
        source->onCreate = [&r] { r.reset(); };
        r->setLayoutSource(source);
        r->createLayout("any.module");
      },
      "a registry must not be let go of while its layout source runs");
  // The expected text is a regular expression, so the parentheses of create() have to be escaped.
  EXPECT_DEATH(
      {
        auto library = std::make_unique<stu::LayoutLibrary>();
        stu::create(*library, "chat/library",
                    [&library](std::string_view, engine::Node&, std::string_view) {
                      library.reset();
                      return engine::ClickHandler();
                    });
      },
      "a layout library must not be let go of or assigned to while create\\(\\) builds");
}

}  // namespace
}  // namespace quorin::gameui
