// A first day with quorin: the state tree, a table, a layout on the scene
// with actions and a tap, and two helpers. Prints what it saw; exits non-zero
// when something is not as expected.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <quorin/engine/action.hpp>
#include <quorin/engine/widget.hpp>
#include <quorin/error.hpp>
#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/formatting.hpp>
#include <quorin/gameui/paths.hpp>
#include <quorin/schema/quorin_data.hpp>
#include <quorin/stu/layout_library.hpp>
#include <quorin/tables/skin_root.hpp>
#include <quorin/tables/table_store.hpp>

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
  if (!ok) ++failures;
}

}  // namespace

int main() try {
  using namespace quorin;

  // 1. The state tree: a fresh data-build SC, one field written and read back.
  zero::RecordRef sc = schema::quorin_data().sc.new_();
  zero::Record* user = sc->get("user").asRecord()->get("user").asRecord();
  user->set("name", "Li");
  check(*user->get("name").asText() == "Li", "sc.user.user.name is \"Li\"");

  // 2. A table of the installed data, a row by id.
  tables::TableStore store(tables::installedSkinRoot());
  std::shared_ptr<const tables::Table> hero = store.load("auto", "hero");
  check(hero != nullptr, "table auto/hero loads from " + store.root().string());
  auto nobility = hero->rowById("nobility", 1);
  check(nobility && nobility->text("name").has_value(), "hero.nobility row with id 1 has a name");

  // 3. The helpers' environment: an engine context and the app stand-ins.
  gameui::Environment env;
  engine::Context& ctx = env.context();

  std::vector<std::string> clicked;
  // A shipped layout from the environment's layout library (the embedded
  // modules), its buttons wired by callback name.
  stu::LayoutResult layout = stu::create(
      env.layouts(), "activity/newAnniversary/newMainView",
      [&](std::string_view, engine::Node&, std::string_view callback) -> engine::ClickHandler {
        return
            [&clicked, name = std::string(callback)](engine::Widget&) { clicked.push_back(name); };
      },
      &ctx);
  // Only nodes on the running scene run actions and take taps.
  ctx.scene()->addChild(layout.root());

  engine::Node::Ptr close = layout.node("close");
  check(close != nullptr, "the layout has a node named \"close\"");

  // 4. A move and a fade together, stepped frame by frame until they end.
  const engine::Vec2 from = close->position();
  close->runAction(
      engine::Spawn::create(engine::MoveBy::create(0.5, {-100, 0}), engine::FadeOut::create(0.5)));
  int frames = 0;
  while (close->numberOfRunningActions() > 0 && frames < 600) {
    ctx.clock().stepFrames(1);
    ++frames;
  }
  check(close->numberOfRunningActions() == 0,
        "move + fade ended after " + std::to_string(frames) + " frames");
  const engine::Vec2 to = close->position();
  check(std::abs(to.x - (from.x - 100)) < 1e-9 && to.y == from.y,
        "close moved from x " + std::to_string(from.x) + " to " + std::to_string(to.x));
  check(close->opacity() == 0,
        "close faded out (opacity " + std::to_string(close->opacity()) + ")");

  // 5. A tap on the button runs the callback the layout named: the dispatcher
  // taps a point of the widget that a touch reaches (an error says why none does).
  close->setOpacity(255);
  ctx.touch().tap(dynamic_cast<engine::Widget&>(*close));
  check(clicked == std::vector<std::string>{"close"}, "a tap on close ran its \"close\" callback");

  // 6. Two helpers called as plain functions.
  const std::string icon = gameui::getServantFullIconUrl(5);
  check(icon == "assetsRes/res/disciple/whole/5.png", "getServantFullIconUrl(5) is " + icon);
  const std::string number = gameui::getChineseNum(1001);
  check(number == "一千零一", "getChineseNum(1001) is " + number);

  std::cout << (failures ? "some checks failed\n" : "all checks passed\n");
  return failures ? EXIT_FAILURE : EXIT_SUCCESS;
} catch (const quorin::Error& e) {
  std::cerr << "first_day: " << e.what() << "\n";
  return EXIT_FAILURE;
}
