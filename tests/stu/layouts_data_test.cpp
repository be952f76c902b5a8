// Loads every registered layout file through the one builder and checks that
// the built tree carries exactly what its file says.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/engine/layout_component.hpp>
#include <quorin/error.hpp>
#include <quorin/stu/layout_library.hpp>
#include <quorin/stu/node_kinds.hpp>
#include <quorin/stu/tree_json.hpp>

#include "helpers.hpp"

namespace quorin::stu {
namespace {

using json = nlohmann::json;

// Four spellings lead to one layout file: dots or slashes between the parts, with or without the
// leading "stu".
TEST(LayoutFiles, BothScreenLayoutsAreRegisteredUnderEveryNamingForm) {
  for (const char* name :
       {"stu/chat/library", "chat/library", "chat.library", "stu.chat.library",
        "activity/newAnniversary/newMainView", "activity.newAnniversary.newMainView"}) {
    EXPECT_TRUE(shipped().exists(name)) << name;
  }
  // Near misses must fail instead of being resolved to the closest match: a cut-off name, the last
  // part without its folder, a name carrying the ".json" extension, an empty name and the bare
  // prefix.
  for (const char* name : {"chat/librar", "library", "chat/library.json", "", "stu"})
    EXPECT_FALSE(shipped().exists(name)) << name;
  // Whatever form is given, the module path uses slashes and starts with "stu/".
  EXPECT_EQ(modulePath("chat.library"), "stu/chat/library");
  EXPECT_THROW(create(shipped(), "chat/nothing"), Error);
}

// Walks the kind table and compares names, passing over kinds that layouts may not name. A name
// that matches none gives nullopt, which makes the value() call in compareTree throw and so fails
// the test.
std::optional<engine::NodeKind> kindOf(const json& name) {
  for (int k = 0; k < engine::kNodeKindCount; ++k)
    if (const auto kind = static_cast<engine::NodeKind>(k);
        isLayoutKind(kind) && engine::kindName(kind) == name.get<std::string>())
      return kind;
  return std::nullopt;
}

// The built tree read back, compared with the file node by node, margins and
// percentages included. A self-sizing text without a recorded size reads
// back its own measure, which the file does not write.
void compareTree(const json& file, const json& built, const engine::Node& node,
                 const std::string& path) {
  // The traces of the recursive calls stack up, so a failure deep in the tree prints the path that
  // leads to it.
  SCOPED_TRACE(path);
  // A failed ASSERT leaves only this call. The parent's loop still goes on to the next sibling.
  ASSERT_EQ(node.name(), file["name"]);
  EXPECT_EQ(built["kind"], file["kind"]);
  EXPECT_EQ(built["name"], file["name"]);
  // A tag absent on both sides compares null with null and passes; a tag on one side alone fails.
  EXPECT_EQ(built.value("tag", json()), file.value("tag", json()));
  json want = file.value("props", json::object());
  json got = built.value("props", json::object());
  const bool selfSizing =
      (file["kind"] == "text" && !want.contains("textArea")) || file["kind"] == "bitmapText";
  // The size is dropped only from what was read back. If the file does record one, it stays in
  // both objects and must match.
  if (selfSizing && !want.contains("size")) got.erase("size");
  if (want.contains("margins")) {
    const json& m = want["margins"];
    // The margins are also read from the component itself, not just from the JSON, so the
    // component must exist before it is dereferenced below.
    ASSERT_NE(node.layoutComponent(), nullptr);
    const engine::Margins& held = node.layoutComponent()->margins();
    EXPECT_NEAR(held.left, m["left"].get<double>(), 1e-9);
    EXPECT_NEAR(held.right, m["right"].get<double>(), 1e-9);
    EXPECT_NEAR(held.top, m["top"].get<double>(), 1e-9);
    EXPECT_NEAR(held.bottom, m["bottom"].get<double>(), 1e-9);
  }
  // A file may write a value that equals the kind's default; the tree then
  // reads as unset.
  const json defaults = json::parse(kindDefaults(kindOf(file["kind"]).value()).dump());
  // A property is dropped only when the tree leaves it out and the file's value equals the
  // default. One that the tree reports with another value stays and fails below, as does one that
  // only the tree has. erase() returns the next element, hence no increment in that branch.
  for (auto it = want.begin(); it != want.end();) {
    if (!got.contains(it.key()) && defaults.contains(it.key()) && defaults[it.key()] == *it)
      it = want.erase(it);
    else
      ++it;
  }
  EXPECT_EQ(got, want);
  const json wantKids = file.value("children", json::array());
  const json gotKids = built.value("children", json::array());
  // Both counts must hold before the loop, which indexes the file's list, the read-back list and
  // the live children side by side.
  ASSERT_EQ(gotKids.size(), wantKids.size());
  ASSERT_EQ(node.children().size(), wantKids.size());
  // The index in the path tells siblings of one name apart: a child "top" at index 1 under "Node"
  // is traced as "Node/top[1]".
  for (std::size_t i = 0; i < wantKids.size(); ++i)
    compareTree(
        wantKids[i], gotKids[i], *node.children()[i],
        path + "/" + wantKids[i]["name"].get<std::string>() + "[" + std::to_string(i) + "]");
}

TEST(LayoutFiles, EveryRegisteredFileLoadsAndBuildsAsWritten) {
  const auto all = shipped().modules();
  // Without this floor, an empty registry would skip the loop and let the test pass with nothing
  // compared.
  ASSERT_GE(all.size(), 2u);
  for (const std::string& module : all) {
    SCOPED_TRACE(module);
    // Declared outside the macro because the assignment happens inside the statement it checks.
    const LayoutDesc* desc = nullptr;
    ASSERT_NO_THROW(desc = &shipped().description(module));
    EXPECT_EQ(desc->module, module);
    EXPECT_EQ(std::string(shipped().sourceFile(module)), module + ".json");
    // The description keeps only the last path part: "stu/chat/library" gives "library.json",
    // while sourceFile keeps the folders.
    EXPECT_EQ(desc->file, module.substr(module.rfind('/') + 1) + ".json");

    // The provider hands back an empty handler and notes which node asked for which callback.
    // treeToJson is given these notes so that the callback names can be compared with the file as
    // well.
    CallbackNames callbacks;
    const LayoutResult r =
        create(shipped(), module, [&](std::string_view, engine::Node& n, std::string_view c) {
          callbacks[&n] = std::string(c);
          return engine::ClickHandler{};
        });
    // Compare through the same number formatting on both sides.
    const json file = json::parse(shipped().sourceText(module));
    const json built = json::parse(treeToJson(*r.root(), callbacks, desc->designSize).dump());
    const json fileRoot = json::parse(file["root"].dump());
    compareTree(fileRoot, built, *r.root(), "Node");
    EXPECT_EQ(r.animation()->duration(), file["animation"]["duration"].get<int>());
    EXPECT_EQ(r.animation()->timeSpeed(), file["animation"]["speed"].get<double>());
    // A file without a "timelines" entry counts as having none.
    EXPECT_EQ(r.animation()->timelines().size(), file.value("timelines", json::array()).size());
  }
}

}  // namespace
}  // namespace quorin::stu
