// Modules registered by the host or a test beside the embedded ones. A
// separate test program: registrations last for the life of the process.

#include <quorin/stu/registry.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include <quorin/error.hpp>

namespace quorin::stu {
namespace {

// Gives the smallest useful layout: a root with one image view bg of 4 x 2. The module path is
// pasted in as it is, and the tests vary it to match or contradict the name being registered.
std::string layoutText(const std::string& module) {
  return R"({"module": ")" + module + R"(", "style": "keyed", "file": "x.json",
    "animation": {"duration": 0, "speed": 1},
    "root": {"kind": "node", "name": "Node", "children": [
      {"kind": "imageView", "name": "bg", "props": {"image": "bg.png", "size": [4, 2]}}]}})";
}

// Compares whole strings, so the caller must give the full path with slashes and the leading stu/.
bool listed(const std::vector<std::string>& list, const std::string& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

TEST(Registry, ATextRegisteredUnderAnyNamingFormCreatesLikeAnEmbeddedModule) {
  // Registered with a dot and without stu/, then found under three spellings: all lead to the one
  // path stu/window/window8. Names must differ between the tests here, since a registered name
  // stays taken.
  registerModule("window.window8", layoutText("stu/window/window8"));
  for (const char* name : {"window/window8", "window.window8", "stu/window/window8"})
    EXPECT_TRUE(exists(name)) << name;
  EXPECT_TRUE(listed(modules(), "stu/window/window8"));
  EXPECT_FALSE(listed(embeddedModules(), "stu/window/window8"));
  EXPECT_TRUE(listed(embeddedModules(), "stu/chat/library"));
  // The file name follows from the module path; the text itself says "x.json".
  EXPECT_EQ(sourceFile("window/window8"), "stu/window/window8.json");
  EXPECT_EQ(sourceText("window/window8"), layoutText("stu/window/window8"));
  // Equal addresses show that both spellings reach one kept description, while the two create
  // calls below build separate nodes from it.
  EXPECT_EQ(&description("window/window8"), &description("stu.window.window8"));
  const LayoutResult a = create("window/window8");
  const LayoutResult b = create("window/window8");
  EXPECT_NE(a.node("bg"), b.node("bg"));
  EXPECT_EQ(a.node("bg")->contentSize(), (engine::Size{4, 2}));
}

TEST(Registry, AMakerRunsOnceOnFirstUse) {
  int made = 0;
  const std::string name = "jingcheng/" + std::string("tower");
  registerModule(name, [&] {
    ++made;
    return parseLayout(layoutText("stu/jingcheng/tower"), "tower stand-in");
  });
  // Registering stores the maker without calling it.
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(exists(name));
  // A module that comes from a maker has no text to show, and asking for it is no error.
  EXPECT_EQ(sourceText(name), "");
  create(name);
  create(name);
  // The description made for the first create serves the second as well.
  EXPECT_EQ(made, 1);
  EXPECT_NE(create(name).node("bg"), nullptr);
}

TEST(Registry, AMadeDescriptionOfAnotherPathIsRejectedOnUse) {
  const int id = 7;
  // The name says skin7 and the description skin8. Registration cannot notice this, as the maker
  // has not run; the mismatch comes out at the first create.
  registerModule("user.skin" + std::to_string(id),
                 [] { return parseLayout(layoutText("stu/user/skin8"), "skin stand-in"); });
  EXPECT_TRUE(exists("user/skin7"));
  try {
    create("user.skin7");
    // Reached when create does not throw, which would otherwise let the test pass without checking
    // a message.
    ADD_FAILURE() << "created";
  } catch (const Error& e) {
    // The message names the module by its full path, not by the dotted form used in the call.
    EXPECT_NE(std::string(e.what()).find("'module' is \"stu/user/skin8\" but the module is "
                                         "stu/user/skin7"),
              std::string::npos)
        << e.what();
  }
}

TEST(Registry, RejectsNamesOutsideStuTakenNamesAndBadTextsRegisteringNothing) {
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    std::string message;  // a part of the error
  };
  // Apart from the invalid text, the rows carry well-formed layouts, so a refusal comes from the
  // name or from its mismatch with the text.
  const Case cases[] = {
      {"parent folder", "../etc/passwd", layoutText("stu/etc/passwd"),
       "is no module path below stu/"},
      {"dots as parent folder", "..secret", layoutText("stu/secret"),
       "is no module path below stu/"},
      {"absolute path", "/etc/passwd", layoutText("stu/etc/passwd"),
       "is no module path below stu/"},
      {"empty part", "a//b", layoutText("stu/a/b"), "is no module path below stu/"},
      {"empty name", "", layoutText("stu/"), "is no module path below stu/"},
      {"stu alone", "stu/", layoutText("stu/"), "is no module path below stu/"},
      {"space", "a b", layoutText("stu/a b"), "is no module path below stu/"},
      {"extension", "a/b.json", layoutText("stu/a/b/json"), ""},  // "." parts: stu/a/b/json
      {"embedded module", "chat.library", layoutText("stu/chat/library"),
       "layout module stu/chat/library is one of the embedded modules"},
      {"invalid text", "bad/one", "{\"module\": ", "stu/bad/one.json: invalid JSON"},
      {"module of another path", "bad/two", layoutText("stu/bad/other"),
       "stu/bad/two.json: top level: 'module' is \"stu/bad/other\" but the module is stu/bad/two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty message marks the one row that must succeed. It needs its own branch because
    // searching for an empty string finds it in any message.
    if (c.message.empty()) {  // a legal name: "." separates parts
      EXPECT_NO_THROW(registerModule(c.name, c.text));
      EXPECT_TRUE(exists("a/b/json"));
      continue;
    }
    try {
      registerModule(c.name, c.text);
      ADD_FAILURE() << "registered";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Unlike a maker, a text is parsed and its module path compared during registration, and a
  // refused one leaves no entry behind.
  EXPECT_FALSE(exists("bad/one"));
  EXPECT_FALSE(exists("bad/two"));
  // A name is registered once.
  registerModule("once/only", layoutText("stu/once/only"));
  // The dotted spelling is the same module, so it is taken too, and the next line shows that a
  // maker cannot replace a text either.
  EXPECT_THROW(registerModule("once.only", layoutText("stu/once/only")), Error);
  EXPECT_THROW(registerModule("once/only", [] { return LayoutDesc{}; }), Error);
  // An empty maker is refused at once, not at its first use.
  EXPECT_THROW(registerModule("no/maker", DescriptionMaker{}), Error);
  EXPECT_FALSE(exists("no/maker"));
}

}  // namespace
}  // namespace quorin::stu
