/*
 * Runs the layout command in-process with string streams in place of the console, then checks its
 * exit code, its output and its error text. Most tests parse the printed JSON and look at chosen
 * nodes of shipped modules, so their counts, names and paths change when those modules do. The
 * argument tests tell a malformed call, which returns 2, from a well-formed one that names an
 * unknown module, which returns 1. The last test compares the output for each embedded module with
 * its checked-in dump, byte for byte.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/stu/layout_library.hpp>

#include "commands.hpp"

namespace quorin::tools {
namespace {

struct Outcome {
  int rc;
  std::string out, err;
};

// The error text is kept beside the exit code so that a failed check on the code can print the
// reason.
Outcome layout(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int rc = runLayout(args, out, err);
  return {rc, out.str(), err.str()};
}

// A node counts itself and then its subtrees, so a leaf gives 1. A leaf has no "children" member
// at all, which is read as an empty list.
std::size_t countNodes(const nlohmann::json& n) {
  std::size_t count = 1;
  for (const auto& c : n.value("children", nlohmann::json::array())) count += countNodes(c);
  return count;
}

TEST(LayoutCommand, PrintsTheTreeOfAFreshCreate) {
  const Outcome r = layout({"stu/chat/library"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto tree = nlohmann::json::parse(r.out);
  EXPECT_EQ(tree["kind"], "node");
  EXPECT_EQ(tree["name"], "Node");
  EXPECT_FALSE(tree.contains("props"));
  EXPECT_EQ(tree["children"].size(), 24u);
  EXPECT_EQ(countNodes(tree), 226u);
  // Children keep their layout order in the dump, so the index picks a fixed node; the name is
  // checked first to make a shifted index obvious.
  const auto& btnTip = tree["children"][11];
  EXPECT_EQ(btnTip["name"], "btnTip");
  EXPECT_EQ(btnTip["props"]["callback"], "rewardEvent");
  EXPECT_EQ(btnTip["props"]["normal"], "assetsRes/res/talk/talk8.png");
  // The dotted path without "stu" must reach the module just as the full slashed path above does.
  EXPECT_EQ(countNodes(nlohmann::json::parse(layout({"activity.newAnniversary.newMainView"}).out)),
            169u);
}

// The first node of that name, in pre-order.
const nlohmann::json* findNode(const nlohmann::json& n, const std::string& name) {
  // The node is tested before its children and the first hit ends the search, so of several nodes
  // with one name the earliest wins. The pointer leads into the given tree, which has to outlive
  // it.
  if (n["name"] == name) return &n;
  if (const auto kids = n.find("children"); kids != n.end())
    for (const auto& c : *kids)
      if (const nlohmann::json* found = findNode(c, name)) return found;
  return nullptr;
}

TEST(LayoutCommand, PrintsTheStoredLayoutValuesOnly) {
  using nlohmann::json;
  auto margins = [](double l, double r, double t, double b) {
    return json{{"left", l}, {"right", r}, {"top", t}, {"bottom", b}};
  };
  const struct {
    const char* module;
    const char* node;
    json margins;         // null: the rule's, not printed
    json size = nullptr;  // checked where given
  } cases[] = {
      {"stu/res/res", "Sprite_694", margins(-57.5009, -57.4992, -33.9378, -81.0622)},
      {"stu/res/res", "Sprite_693", nullptr},
      {"stu/res/tamo", "Sprite_291", margins(-23, -23, -23, -23)},
      {"stu/res/tamo", "activity", nullptr},  // right 960, top 640 against the design size
      {"stu/res/pesk", "bg1_1", margins(-1426.792, 136.7924, 281.3424, -642.3424)},
      // A text sized to its string prints its recorded size, from which its
      // margins and percentages follow.
      {"stu/chat/Node", "Text_2", nullptr, {83, 20}},
  };
  // Missing members are read as null, so a null margin in a case demands that the dump has none.
  // Percentages must be absent for all of these nodes, even those whose margins depart from the
  // rule.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " " + c.node);
    const Outcome r = layout({c.module});
    ASSERT_EQ(r.rc, 0) << r.err;
    const json tree = json::parse(r.out);
    // The tree is held in a named variable because the found node points into it.
    const json* node = findNode(tree, c.node);
    ASSERT_NE(node, nullptr);
    const json props = node->value("props", json::object());
    EXPECT_EQ(props.value("margins", json()), c.margins);
    EXPECT_FALSE(props.contains("percentPosition"));
    EXPECT_FALSE(props.contains("percentSize"));
    if (!c.size.is_null()) {
      EXPECT_EQ(props["size"], c.size);
    }
  }
}

TEST(LayoutCommand, PrintsTheMembers) {
  const auto keyed = nlohmann::json::parse(layout({"chat/library", "--members"}).out);
  EXPECT_EQ(keyed["style"], "keyed");
  EXPECT_EQ(keyed["nodes"].size(), 167u);
  // Each step below the top node carries a bracketed index, and a timeline's target is written in
  // the same form.
  EXPECT_EQ(keyed["nodes"]["btnClose"]["path"], "Node/UI[2]/top[2]/btnClose[3]");
  EXPECT_EQ(keyed["timelines"]["ScaleTimeline"]["target"],
            "Node/items[1]/box_0[0]/rankImg[2]/img2[2]");
  const auto plain =
      nlohmann::json::parse(layout({"activity/newAnniversary/newMainView", "--members"}).out);
  EXPECT_EQ(plain["style"], "plain");
  // The plain style has no table of named nodes, and its timelines appear as a count under
  // "animation" instead of as entries by name.
  EXPECT_FALSE(plain.contains("nodes"));
  EXPECT_EQ(plain["animation"]["timelines"], 0);
}

TEST(LayoutCommand, ListsTheModulesItCanCreateWithNoPath) {
  for (const auto& args : {std::vector<std::string>{}, {"--list"}}) {
    const Outcome r = layout(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    std::string want;
    // The expected text is built in the order of embeddedModules(), so the command must neither
    // sort the list differently nor add a heading.
    for (const std::string& m : stu::LayoutLibrary::embeddedModules()) want += m + "\n";
    EXPECT_EQ(r.out, want);
    EXPECT_NE(r.out.find("stu/chat/library\n"), std::string::npos);
    // Every listed module is one the command prints.
    std::istringstream lines(r.out);
    for (std::string m; std::getline(lines, m);) EXPECT_EQ(layout({m}).rc, 0) << m;
  }
}

TEST(LayoutCommand, ReportsBadArguments) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"chat/library", "extra"},
                                                                {"--bogus"},
                                                                {"--members"},
                                                                {"--list", "chat/library"},
                                                                {"--list", "--members"}}) {
    const Outcome r = layout(args);
    // Wrong combinations are refused as a whole: "--members" needs a path, and "--list" accepts
    // nothing beside it.
    EXPECT_EQ(r.rc, 2) << args.size();
    EXPECT_NE(r.err.find("usage: quorin layout"), std::string::npos);
  }
  // An empty module path is a mistake, not a request for the list.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {""}, {"", "--members"}, {"--list", ""}, {"", "chat/library"}}) {
    const Outcome r = layout(args);
    EXPECT_EQ(r.rc, 2) << args.size();
    EXPECT_EQ(r.out, "");
    // The empty path is reported ahead of any other mistake: the call with "--list" and the one
    // with two paths would be refused anyway, yet both get this message. The exact match also
    // fixes the order, reason first and usage second.
    EXPECT_EQ(r.err,
              "quorin layout: the module path is empty\n"
              "usage: quorin layout [PATH [--members] | --list]\n");
  }
  const Outcome missing = layout({"chat/librar"});
  // The arguments are well formed here, so the code is 1 and not the 2 of a usage error.
  EXPECT_EQ(missing.rc, 1);
  EXPECT_EQ(missing.out, "");
  // Names the nearest modules and how to list them all.
  EXPECT_NE(missing.err.find("no layout module 'chat/librar'; nearest: stu/chat/library, "),
            std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("quorin layout --list"), std::string::npos);
}

TEST(LayoutCommand, ALongUnknownPathIsQuotedByItsFirstBytes) {
  // 12 bytes of a real module's name and 99988 more make 100000. The message keeps the first 64,
  // which is the 12 and 52 of the filler, and states the full length.
  const std::string path = "chat/library" + std::string(99988, 'x');
  const Outcome r = layout({path});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  std::string nearest;
  for (const std::string& m : stu::LayoutLibrary().nearest(path))
    nearest += (nearest.empty() ? "" : ", ") + m;
  // The expected list comes from the library itself, so this separate check makes sure it is not
  // empty or unrelated.
  EXPECT_TRUE(nearest.starts_with("stu/chat/library, ")) << nearest;
  EXPECT_EQ(r.err, "quorin layout: no layout module 'chat/library" + std::string(52, 'x') +
                       "...' (100000 bytes); nearest: " + nearest +
                       " (quorin layout --list lists them all)\n");
}

// The checked-in output of every shipped module (refresh: layout_dumps/README.md).
TEST(LayoutDumps, MatchTheCommandForEveryShippedModule) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QUORIN_SOURCE_DIR) / "tests/stu/layout_dumps";
  std::set<std::string> files;
  // Dump names are taken relative to the folder, without extension and with forward slashes on
  // each platform, which makes them comparable with module paths.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.insert(entry.path().lexically_relative(dir).replace_extension().generic_string());
  std::set<std::string> modules;
  for (const std::string& m : stu::LayoutLibrary::embeddedModules()) {
    SCOPED_TRACE(m);
    const std::string below = m.substr(4);  // without "stu/"
    modules.insert(below);
    // Binary mode keeps line endings as they are on disk; the comparison below is on exact bytes.
    std::ifstream in(dir / (below + ".json"), std::ios::binary);
    ASSERT_TRUE(in) << "no dump " << below << ".json";
    std::ostringstream want;
    want << in.rdbuf();
    const Outcome r = layout({m});
    ASSERT_EQ(r.rc, 0) << r.err;
    if (r.out == want.str()) continue;
    // Name the first line that drifted.
    std::istringstream got(r.out), kept(want.str());
    std::string a, b;
    int line = 1;
    while (std::getline(got, a) && std::getline(kept, b) && a == b) ++line;
    ADD_FAILURE() << below << ".json drifted at line " << line << ": now \"" << a << "\", dump \""
                  << b << "\"";
  }
  EXPECT_EQ(files, modules);  // no module without its dump, no dump without its module
}

}  // namespace
}  // namespace quorin::tools
