// Modules registered with a layout library beside the embedded ones.

#include <quorin/stu/layout_library.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <quorin/error.hpp>

namespace quorin::stu {
namespace {

// The smallest keyed layout with something to look up: one picture named "bg" of 4 x 2. The module
// argument must be the full slashed path, because it is checked against the name the text is
// registered under.
std::string layoutText(const std::string& module) {
  return R"({"module": ")" + module + R"(", "style": "keyed", "file": "x.json",
    "animation": {"duration": 0, "speed": 1},
    "root": {"kind": "node", "name": "Node", "children": [
      {"kind": "imageView", "name": "bg", "props": {"image": "bg.png", "size": [4, 2]}}]}})";
}

// Compares whole strings, so only the full form with "stu/" and slashes is found in a module list.
bool listed(const std::vector<std::string>& list, const std::string& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

TEST(LayoutLibrary, ATextRegisteredUnderAnyNamingFormCreatesLikeAnEmbeddedModule) {
  LayoutLibrary lib;
  lib.registerModule("window.window8", layoutText("stu/window/window8"));
  for (const char* name : {"window/window8", "window.window8", "stu/window/window8"})
    EXPECT_TRUE(lib.exists(name)) << name;
  EXPECT_TRUE(listed(lib.modules(), "stu/window/window8"));
  EXPECT_FALSE(listed(LayoutLibrary::embeddedModules(), "stu/window/window8"));
  EXPECT_TRUE(listed(LayoutLibrary::embeddedModules(), "stu/chat/library"));
  // The source file is derived from the module's path; the "x.json" that the text gives as its own
  // file plays no part.
  EXPECT_EQ(lib.sourceFile("window/window8"), "stu/window/window8.json");
  EXPECT_EQ(lib.sourceText("window/window8"), layoutText("stu/window/window8"));
  // Equal addresses show that all naming forms lead to one stored description and that asking
  // again does not parse anew.
  EXPECT_EQ(&lib.description("window/window8"), &lib.description("stu.window.window8"));
  const LayoutResult a = create(lib, "window/window8");
  const LayoutResult b = create(lib, "window/window8");
  // The description is shared but the nodes are not: each create builds its own tree, so changing
  // one result leaves the other alone.
  EXPECT_NE(a.node("bg"), b.node("bg"));
  EXPECT_EQ(a.node("bg")->contentSize(), (engine::Size{4, 2}));
}

TEST(LayoutLibrary, EachLibraryHoldsItsOwnRegistrationsOverTheSameEmbeddedBase) {
  LayoutLibrary one, two;
  one.registerModule("window/window8", layoutText("stu/window/window8"));
  EXPECT_TRUE(one.exists("window/window8"));
  EXPECT_FALSE(two.exists("window/window8"));
  // Registration in one library must not leak into another, neither for existence checks nor for
  // creating.
  EXPECT_THROW(create(two, "window/window8"), Error);
  // The other may register the same name, with its own description.
  two.registerModule("window/window8", layoutText("stu/window/window8"));
  // The texts are identical, so only the addresses can show that each library parsed and keeps its
  // own copy.
  EXPECT_NE(&one.description("window/window8"), &two.description("window/window8"));
  EXPECT_EQ(one.modules(), two.modules());
  // A library made after those registrations still starts from the embedded modules alone.
  EXPECT_EQ(LayoutLibrary().modules(), LayoutLibrary::embeddedModules());
  // A library moved keeps what was registered with it.
  LayoutLibrary moved = std::move(one);
  EXPECT_TRUE(moved.exists("window/window8"));
}

TEST(LayoutLibrary, AnUnknownModuleIsReportedWithTheNearestNames) {
  LayoutLibrary lib;
  lib.registerModule("chat/libraryOld", layoutText("stu/chat/libraryOld"));
  const struct {
    const char* name;
    const char* nearest;  // the error's list, nearest first
  } cases[] = {
      {"chat/libary", "stu/chat/library, stu/chat/libraryOld, stu/chat/Node"},
      {"chat.node", "stu/chat/Node, stu/chat/library, stu/res/folen"},
      {"stu/res/tamoo", "stu/res/tamo, stu/res/drask, stu/res/folen"}  // ties in path order,
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Creating and asking for the source file must fail in the same words. The message quotes the
    // name as the caller wrote it, dots included, while the suggestions use full paths.
    for (const auto& attempt : std::vector<std::function<void()>>{
             [&] { create(lib, c.name); }, [&] { (void)lib.sourceFile(c.name); }}) {
      try {
        attempt();
        ADD_FAILURE() << "found";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "layout module '" + std::string(c.name) +
                                             "' is not registered; nearest: " + c.nearest);
      }
    }
  }
  // The second argument caps the number of suggestions, and 0 gives an empty list instead of
  // falling back to a default.
  EXPECT_EQ(lib.nearest("chat/libary", 1), std::vector<std::string>{"stu/chat/library"});
  EXPECT_EQ(lib.nearest("x", 0), std::vector<std::string>{});
}

TEST(LayoutLibrary, ALongNameIsQuotedByItsFirstBytesAndItsLength) {
  LayoutLibrary lib;
  // The 64th and 65th bytes are one character: the cut comes before it.
  const std::string name =
      "chat/library" + std::string(51, '_') + "\u00e9" + std::string(99935, 'x');
  // The parts are 12 + 51 = 63 bytes, then a character of 2 bytes, then 99935. A cut at 64 bytes
  // would split that character and leave invalid UTF-8 in the message, so only 63 bytes are
  // quoted.
  ASSERT_EQ(name.size(), 100000u);
  const std::string quoted = "'chat/library" + std::string(51, '_') + "...' (100000 bytes)";
  // Looking up and both kinds of registration quote the name, so each has to shorten it. The limit
  // of 300 bytes below would catch one that also repeats the name in full elsewhere.
  for (const auto& attempt : std::vector<std::function<void()>>{
           [&] { create(lib, name); }, [&] { lib.registerModule(name, layoutText("stu/x")); },
           [&] { lib.registerModule(name, DescriptionMaker{}); }}) {
    try {
      attempt();
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_TRUE(message.starts_with("layout module ")) << message.substr(0, 200);
      EXPECT_NE(message.find(quoted), std::string::npos) << message.substr(0, 200);
      EXPECT_LT(message.size(), 300u);
    }
  }
  // Suggestions for it are those of its first bytes.
  EXPECT_EQ(lib.nearest(name, 1), std::vector<std::string>{"stu/chat/library"});
}

TEST(LayoutLibrary, AMakerRunsOnceOnFirstUse) {
  LayoutLibrary lib;
  int made = 0;
  const std::string name = "jingcheng/" + std::string("tower");
  lib.registerModule(name, [&] {
    ++made;
    return parseLayout(layoutText("stu/jingcheng/tower"), "tower stand-in");
  });
  // Registering only stores the maker.
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(lib.exists(name));
  // A module that comes from a maker has no text, and asking for it gives an empty string instead
  // of an error.
  EXPECT_EQ(lib.sourceText(name), "");
  create(lib, name);
  create(lib, name);
  // The first create runs the maker and keeps its description; the second builds from what was
  // kept.
  EXPECT_EQ(made, 1);
  EXPECT_NE(create(lib, name).node("bg"), nullptr);
}

TEST(LayoutLibrary, AMakerAskingForItsOwnModuleIsRefusedNamingTheChain) {
  LayoutLibrary lib;
  // t/self asks for itself on its first try only; t/a asks for t/b, which
  // asks for t/a until t/a has been tried twice.
  int selfTries = 0, aTries = 0;
  // On the first try the request for itself throws straight through this maker, so nothing is
  // returned or stored. The second try skips the request and succeeds.
  lib.registerModule("t/self", [&]() -> LayoutDesc {
    if (++selfTries == 1) lib.description("t/self");
    return parseLayout(layoutText("stu/t/self"), "self stand-in");
  });
  lib.registerModule("t/a", [&]() -> LayoutDesc {
    ++aTries;
    lib.description("t.b");
    return parseLayout(layoutText("stu/t/a"), "a stand-in");
  });
  // The count of the other maker decides here. While it is below 3 this closes the ring by asking
  // for t/a; from 3 on it returns a description and the ring is open.
  lib.registerModule("t/b", [&]() -> LayoutDesc {
    if (aTries < 3) create(lib, "t/a");
    return parseLayout(layoutText("stu/t/b"), "b stand-in");
  });
  const struct {
    const char* name;
    const char* chain;
  } cases[] = {
      {"t/self", "stu/t/self -> stu/t/self"},
      {"t/a", "stu/t/a -> stu/t/b -> stu/t/a"},
      {"t/b", "stu/t/b -> stu/t/a -> stu/t/b"},
  };
  // The order of the cases matters because the counters carry over. Creating t/a raises its count
  // to 1 and fails when t/b asks back; creating t/b raises it to 2 and fails when t/a asks back.
  // Each chain starts at the module asked for first and ends where it comes round again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      create(lib, c.name);
      ADD_FAILURE() << "created";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "layout module " + modulePath(c.name) +
                                           " is asked for while it is being made: " + c.chain);
    }
  }
  // Each was left unmade: the next call makes it, and the library goes on.
  EXPECT_EQ(create(lib, "t/self").node("bg")->contentSize(), (engine::Size{4, 2}));
  EXPECT_EQ(selfTries, 2);
  // This is the third try of t/a: t/b sees 3, returns its description, and t/a can finish. A mark
  // left behind by the refused attempts would make this throw again.
  EXPECT_NE(create(lib, "t/a").node("bg"), nullptr);
  EXPECT_EQ(aTries, 3);
  // t/b was made on the way to t/a and is kept, so both calls give the same object.
  EXPECT_EQ(&lib.description("t/b"), &lib.description("t/b"));
  EXPECT_NE(create(lib, "chat/library").node("btnClose"), nullptr);
}

TEST(LayoutLibrary, AMadeDescriptionOfAnotherPathIsRejectedOnUse) {
  LayoutLibrary lib;
  const int id = 7;
  lib.registerModule("user.skin" + std::to_string(id),
                     [] { return parseLayout(layoutText("stu/user/skin8"), "skin stand-in"); });
  // The module counts as existing although its maker returns a description for skin8. The mismatch
  // shows only once the maker has run, which is at the first create.
  EXPECT_TRUE(lib.exists("user/skin7"));
  try {
    create(lib, "user.skin7");
    ADD_FAILURE() << "created";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("'module' is \"stu/user/skin8\" but the module is "
                                         "stu/user/skin7"),
              std::string::npos)
        << e.what();
  }
}

TEST(LayoutLibrary, AnInvalidMadeDescriptionIsRefusedNamingTheModuleAndAskedForAgain) {
  // Edits the reader would refuse; the maker breaks one rule per call until
  // the edits run out, then makes a sound description.
  const struct {
    const char* what;
    std::function<void(LayoutDesc&)> edit;
    const char* message;
  } edits[] = {
      {"top node kind", [](LayoutDesc& d) { d.root.kind = engine::NodeKind::Sprite; },
       "stu/made/one: Node: the top node must be of kind 'node'"},
      {"speed", [](LayoutDesc& d) { d.speed = -5; },
       "stu/made/one: animation: 'speed' must be from 0 to 1000000"},
      {"property of another kind",
       [](LayoutDesc& d) { d.root.children[0].kind = engine::NodeKind::Node; },
       "stu/made/one: Node/bg[0]: property 'image' does not apply to kind 'node'"},
      {"timeline target",
       [](LayoutDesc& d) {
         // No node is called "nobody", so the timeline has nothing to act on. The expected text is
         // only the module's path, the part that each of these errors starts with.
         d.timelines.push_back({{}, "nobody", {}});
       },
       "stu/made/one"},
  };
  LayoutLibrary lib;
  std::size_t calls = 0;
  lib.registerModule("made/one", [&] {
    LayoutDesc d = parseLayout(layoutText("stu/made/one"), "made stand-in");
    // Clearing the plan left by the parser makes the library prepare one itself, which the check
    // after the loop relies on.
    d.plan = nullptr;
    // The call count doubles as the index of the edit, so calls 1 to 4 each break one rule and
    // call 5 returns the description untouched.
    if (calls < std::size(edits)) edits[calls].edit(d);
    ++calls;
    return d;
  });
  for (const auto& e : edits) {
    SCOPED_TRACE(e.what);
    try {
      // The module is asked for with a dot, but the message must name it by its full slashed path.
      lib.description("made.one");
      ADD_FAILURE() << "kept";
    } catch (const Error& err) {
      EXPECT_TRUE(std::string(err.what()).starts_with(e.message)) << err.what();
    }
  }
  // One call for each failed request: a refused description is not kept, and the failure is not
  // remembered in place of a new attempt.
  EXPECT_EQ(calls, std::size(edits));
  // The sound one is kept with its plan, and the maker is not asked again.
  const LayoutDesc& kept = lib.description("made/one");
  EXPECT_NE(kept.plan, nullptr);
  EXPECT_EQ(create(lib, "made/one").node("bg")->contentSize(), (engine::Size{4, 2}));
  // The same address and a count that stays at 5 show that a valid description is stored and the
  // maker is done.
  EXPECT_EQ(&lib.description("made/one"), &kept);
  EXPECT_EQ(calls, std::size(edits) + 1);
}

TEST(LayoutLibrary, RejectsNamesOutsideStuTakenNamesAndBadTextsRegisteringNothing) {
  LayoutLibrary lib;
  // An empty message marks a name that is legal despite its look, and the loop then expects the
  // registration to succeed.
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    std::string message;  // a part of the error
  };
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
    if (c.message.empty()) {  // a legal name: "." separates parts
      EXPECT_NO_THROW(lib.registerModule(c.name, c.text));
      EXPECT_TRUE(lib.exists("a/b/json"));
      continue;
    }
    try {
      lib.registerModule(c.name, c.text);
      ADD_FAILURE() << "registered";
    } catch (const Error& e) {
      // Only a part of the message is compared, because the rest quotes the name or carries the
      // JSON parser's own wording.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Their names were legal and only their texts were refused, so the check must come before
  // anything is stored. Otherwise a failed call would leave the name taken.
  EXPECT_FALSE(lib.exists("bad/one"));
  EXPECT_FALSE(lib.exists("bad/two"));
  // A name is registered once.
  lib.registerModule("once/only", layoutText("stu/once/only"));
  // The dotted form names the same module, so it counts as taken.
  EXPECT_THROW(lib.registerModule("once.only", layoutText("stu/once/only")), Error);
  // A maker cannot replace a registered text either; the two kinds of registration share one set
  // of names.
  EXPECT_THROW(lib.registerModule("once/only", [] { return LayoutDesc{}; }), Error);
  // An empty maker is refused at once, while the caller is still at hand, and not at the first
  // use. The name stays unregistered.
  EXPECT_THROW(lib.registerModule("no/maker", DescriptionMaker{}), Error);
  EXPECT_FALSE(lib.exists("no/maker"));
}

}  // namespace
}  // namespace quorin::stu
