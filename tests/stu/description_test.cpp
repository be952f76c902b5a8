/*
 * Checks how layout descriptions are read and validated: a good JSON layout must come out as the
 * expected LayoutDesc, and a faulty one must raise quorin::Error with a message that names the
 * place. The helpers glue JSON text together, and table-driven loops feed it to parseLayout and
 * compare the message. The last two tests start from a parsed LayoutDesc, edit a copy in memory
 * and pass it to prepare or build, which must refuse it in the same words the reader uses for the
 * same fault in a file. The two sources differ in the prefix: the reader's errors begin with the
 * file name it was given, those for edited descriptions with the module name.
 */
#include <quorin/stu/description.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

#include <quorin/error.hpp>
#include <quorin/stu/builder.hpp>

namespace quorin::stu {
namespace {

// A valid file; each case below breaks it in one place.
std::string layoutWith(const std::string& child, const std::string& timelines = "[]") {
  // The child text lands in the panel "group", itself the first child of the top node, so the
  // first child here has a path starting "Node/group[0]/" and sits two levels below the top. Both
  // arguments are pasted in raw: `child` may hold several objects separated by commas, while
  // `timelines` must be a whole array.
  return R"({"module": "stu/test/one", "style": "keyed", "file": "one.json",
    "animation": {"duration": 0, "speed": 1.0},
    "root": {"kind": "node", "name": "Node", "children": [
      {"kind": "panel", "name": "group", "props": {"clipping": false, "bgOpacity": 102, "size": [10, 10]},
       "children": [)" +
         child + R"(]}]},
    "timelines": )" +
         timelines + "}";
}

// The timeline finds its node by label, so the child carries the label "L" beside its name "pic",
// and the two differ on purpose: a lookup by name would fail here.
TEST(Description, ParsesKindsPropertiesAndTimelines) {
  const LayoutDesc d = parseLayout(layoutWith(R"({"kind": "imageView", "name": "pic", "label": "L",
                     "props": {"image": "a.png", "position": [1.5, 2], "touch": true, "callback": "go"}})",
                                              R"([{"kind": "ScaleTimeline", "target": "L",
                      "frames": [{"index": 0, "tween": true, "tweenType": 0, "x": 1, "y": 1}]}])"),
                                   "one.json");
  EXPECT_EQ(d.module, "stu/test/one");
  EXPECT_EQ(d.style, LayoutStyle::Keyed);
  EXPECT_EQ(d.file, "one.json");
  // An ASSERT rather than an EXPECT, because the next line indexes into this vector and would read
  // past its end if it were empty.
  ASSERT_EQ(d.root.children.size(), 1u);
  const NodeDesc& pic = d.root.children[0].children[0];
  EXPECT_EQ(pic.kind, engine::NodeKind::ImageView);
  // A path step is the node's name followed by its index among its siblings, and the top node has
  // a name but no index.
  EXPECT_EQ(nodePath(d, pic), "Node/group[0]/pic[0]");
  // The lookup must be non-null before it is dereferenced below. 'scale', which the file does not
  // set, shows the other outcome: find returns null for a property that is absent.
  ASSERT_NE(pic.find("position"), nullptr);
  // Exact comparison is fine, as 1.5 has an exact binary form.
  EXPECT_EQ(pic.find("position")->v[0], 1.5);
  EXPECT_EQ(pic.find("callback")->text, "go");
  EXPECT_EQ(pic.find("scale"), nullptr);
  ASSERT_EQ(d.timelines.size(), 1u);
  EXPECT_EQ(d.timelines[0].kind, engine::TimelineKind::Scale);
  EXPECT_EQ(d.timelines[0].target, "L");
}

// Only a part of the message is compared, so a case can pin the path, the wording or both. The
// expected paths also fix how errors locate a node: one without a name shows as its bare index,
// "Node/group[0][0]", and a duplicate label is reported at the second node that uses it, "b[1]",
// not at the first.
TEST(Description, RejectsBadFilesNamingFileAndNodePath) {
  struct Case {
    const char* what;
    std::string json;
    std::string message;  // a part of the error
  };
  // Left without its braces so that a case can add "props" or close the object at once. The two
  // cases for a missing 'image' use both forms: required properties are demanded even when the
  // node has no "props" at all.
  const std::string pic = R"("kind": "imageView", "name": "pic")";
  // In "timeline of no label" the target "a" is the name of an existing node, which must not
  // count, as targets are matched against labels alone.
  const Case cases[] = {
      {"unknown property",
       layoutWith("{" + pic + R"(, "props": {"image": "a", "colour": [1, 2, 3]}})"),
       "one.json: Node/group[0]/pic[0]: unknown property 'colour'"},
      {"wrong value type",
       layoutWith("{" + pic + R"(, "props": {"image": "a", "position": "0,0"}})"),
       "Node/group[0]/pic[0]: 'position' must be an array of 2 numbers"},
      {"colour out of range",
       layoutWith("{" + pic + R"(, "props": {"image": "a", "color": [1, 2, 300]}})"),
       "'color' must be a whole number from 0 to 255"},
      {"missing required value", layoutWith("{" + pic + R"(, "props": {"position": [0, 0]}})"),
       "Node/group[0]/pic[0]: missing required property 'image'"},
      {"missing required without props", layoutWith("{" + pic + "}"),
       "missing required property 'image'"},
      {"property of another kind",
       layoutWith("{" + pic + R"(, "props": {"image": "a", "clipping": true}})"),
       "property 'clipping' does not apply to kind 'imageView'"},
      {"callback on a plain node",
       layoutWith(R"({"kind": "node", "name": "n", "props": {"callback": "x"}})"),
       "property 'callback' does not apply to kind 'node'"},
      {"unknown kind", layoutWith(R"({"kind": "label", "name": "n"})"), "unknown kind 'label'"},
      {"missing name", layoutWith(R"({"kind": "node"})"),
       "Node/group[0][0]: missing string 'name'"},
      {"unknown node key", layoutWith(R"({"kind": "node", "name": "n", "parent": "Node"})"),
       "unknown key 'parent'"},
      {"duplicate label",
       layoutWith(
           R"({"kind": "node", "name": "a", "label": "L"}, {"kind": "node", "name": "b", "label": "L"})"),
       "Node/group[0]/b[1]: duplicate label 'L'"},
      {"timeline of no label",
       layoutWith(R"({"kind": "node", "name": "a"})",
                  R"([{"kind": "PositionTimeline", "target": "a", "frames": []}])"),
       "timelines[0]: target \"a\" is the label of no node"},
      {"bad frame",
       layoutWith(
           R"({"kind": "node", "name": "a", "label": "L"})",
           R"([{"kind": "PositionTimeline", "target": "L", "frames": [{"index": 0, "tween": 1, "tweenType": 0, "x": 0, "y": 0}]}])"),
       "timelines[0].frames[0]: 'tween' must be true or false"},
      {"invalid JSON", "{\"module\": ", "one.json: invalid JSON"},
      {"missing style",
       R"({"module": "m", "file": "f", "animation": {"duration": 0, "speed": 1}, "root": {"kind": "node", "name": "Node"}})",
       "missing 'style'"},
      {"root with properties",
       R"({"module": "m", "style": "plain", "file": "f", "animation": {"duration": 0, "speed": 1},
           "root": {"kind": "node", "name": "Node", "props": {"position": [1, 1]}}})",
       "Node: the top node carries no properties"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parseLayout(c.json, "one.json");
      // Reached only when parseLayout returns normally. The failure is recorded without leaving
      // the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // The whole message is printed on a mismatch, since the comparison alone would show just a
      // position.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Turns the three outcomes of a parse into one string, so that tests can compare text without a
// try block of their own: the message of a quorin::Error, a marked message for another standard
// exception, or "accepted". The order of the handlers matters if Error derives from
// std::exception, as the general handler would otherwise take it first.
std::string errorOf(const std::string& json) {
  try {
    parseLayout(json, "one.json");
  } catch (const Error& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("not a quorin::Error: ") + e.what();
  }
  return "accepted";
}

// `levels` nodes, each the only child of the one before, below the top node.
std::string nested(int levels) {
  // Opening and closing parts grow together, so the brackets always balance: two levels give the
  // opening text twice and then "]}]}". With zero levels the top node gets an empty child list.
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += R"({"kind": "node", "name": "n", "children": [)";
    close += "]}";
  }
  // Built apart from layoutWith, whose "group" panel would add a level and shift the count that
  // the nesting test relies on.
  return R"({"module": "m", "style": "plain", "file": "f", "animation": {"duration": 0, "speed": 1},
    "root": {"kind": "node", "name": "Node", "children": [)" +
         open + close + "]}}";
}

// Two separate limits are at work, one on nodes and one on raw JSON. A node adds two JSON levels,
// its object and the array holding it, so 129 nodes reach only about 260 levels, far below 4096,
// and the node limit speaks first. With 20000 nodes the JSON passes 4096 levels long before it
// ends, and that limit speaks instead.
TEST(Description, NestingIsBoundedWithAClearError) {
  // 128 is the last depth allowed and 129 the first refused, so the pair pins the limit exactly
  // and catches an error by one in either direction.
  const LayoutDesc deepest = parseLayout(nested(128), "one.json");
  EXPECT_EQ(deepest.root.children.size(), 1u);
  const std::string e = errorOf(nested(129));
  EXPECT_NE(e.find("one.json: Node/n[0]/n[0]/"), std::string::npos) << e;
  EXPECT_NE(e.find(": nodes nested deeper than 128 levels below the top"), std::string::npos) << e;
  // Far deeper files stop while the JSON is read.
  const std::string far = errorOf(nested(20000));
  // At this stage the place is given as a path of JSON keys and indices, not as a node path. Only
  // the start and end are checked, because the path between them runs to thousands of steps.
  EXPECT_TRUE(far.starts_with("one.json: /root/children/0/children/0/")) << far;
  EXPECT_TRUE(far.ends_with(": JSON nested deeper than 4096 levels"))
      << far.substr(far.size() - 80);
}

// Covers faults that a lenient reader could let through: repeated keys, numbers out of range, and
// keys missing from nested objects. Expected texts mostly include the full place, down to parts of
// a node such as 'props' or 'margins'.
TEST(Description, RejectsRepeatedKeysAndSenselessValuesNamingThePlace) {
  struct Case {
    const char* what;
    std::string json;
    std::string message;  // a part of the error
  };
  const std::string pic = R"("kind": "imageView", "name": "pic")";
  const std::string at = "one.json: Node/group[0]/pic[0]: ";
  // The given text follows a comma, so it must hold at least one property; an empty string would
  // leave invalid JSON. 'image' is already there because an image view requires it, and without it
  // a case could fail for the wrong reason.
  const auto withProps = [&](const std::string& props) {
    return layoutWith("{" + pic + R"(, "props": {"image": "a.png", )" + props + "}}");
  };
  // The blend text is pasted in unquoted, so a case chooses both the number of factors and how
  // they are written, such as 1e20 or 1.5.
  const auto sprite = [&](const std::string& blend) {
    return layoutWith(R"({"kind": "sprite", "name": "s", "props": {"image": "s.png", "blend": )" +
                      blend + "}}");
  };
  // Pairs the frames with a node labelled "L", so that the timeline's target resolves and the
  // frames themselves are the only fault.
  const auto withFrames = [&](const std::string& frames) {
    return layoutWith(R"({"kind": "node", "name": "a", "label": "L"})",
                      R"([{"kind": "ScaleTimeline", "target": "L", "frames": [)" + frames + "]}]");
  };
  // Used twice in a row it gives two frames at index 0, and after a frame at index 5 it gives a
  // falling order. Both break the one rule that an index must be greater than the one before.
  const std::string frame0 = R"({"index": 0, "tween": true, "tweenType": 0, "x": 1, "y": 1})";
  // Holds neither "module" nor "animation" nor outer braces, so the cases on top-level and
  // animation keys can repeat those parts, change them or leave a key out.
  const std::string top = R"("style": "plain", "file": "f", "root": {"kind": "node", "name": "N"})";
  // A repeated key is reported with the path of the finished node. In "kind twice" the name comes
  // after both kinds, yet the message says "pic[0]"; in "key twice after siblings" the later name
  // has won, so the path reads "c[1]" and not "b[1]". The overflow cases count siblings too: the
  // third child of the group appears as "children/2" in the JSON path.
  const Case cases[] = {
      // Keys given twice: the last would win silently.
      {"kind twice", layoutWith(R"({"kind": "node", "kind": "imageView", "name": "pic"})"),
       at + "key 'kind' given twice"},
      {"property twice", withProps(R"("size": [1, 1], "size": [2, 2])"),
       at + "key 'size' given twice in 'props'"},
      {"margin twice",
       withProps(R"("margins": {"left": 1, "left": 2, "right": 0, "top": 0, "bottom": 0})"),
       at + "key 'left' given twice in 'margins'"},
      {"top-level key twice",
       R"({"module": "m", "module": "n", )" + top +
           R"(, "animation": {"duration": 0, "speed": 1}})",
       "one.json: top level: key 'module' given twice"},
      {"animation key twice",
       R"({"module": "m", )" + top + R"(, "animation": {"duration": 0, "speed": 1, "speed": 2}})",
       "one.json: animation: key 'speed' given twice"},
      {"frame key twice",
       withFrames(R"({"index": 0, "index": 3, "tween": true, "tweenType": 0, "x": 1, "y": 1})"),
       "one.json: timelines[0].frames[0]: key 'index' given twice"},
      // Blend factors: whole numbers that OpenGL knows.
      {"negative blend factor", sprite("[-1, 771]"), "'blend' must be a whole number from 0 to"},
      {"huge blend factor", sprite("[1e20, 771]"), "'blend' must be a whole number from 0 to"},
      {"fractional blend factor", sprite("[1.5, 771]"), "'blend' must be a whole number"},
      {"unknown blend factor", sprite("[1, 777]"), "'blend': 777 is no OpenGL blend factor"},
      {"blend factor in a gap", sprite("[2, 771]"), "'blend': 2 is no OpenGL blend factor"},
      // Errors of the JSON library come out as quorin::Error naming the file.
      {"number beyond double", withProps(R"("position": [0, 1e400])"),
       "one.json: invalid JSON at /root/children/0/children/0/props/position/1: number overflow"},
      {"fault after siblings",
       layoutWith(R"({"kind": "node", "name": "a"}, {"kind": "node", "name": "b", "children": []},
                     {"kind": "node", "name": "c", "props": {"position": [1e400, 0]}})"),
       "one.json: invalid JSON at /root/children/0/children/2/props/position/0: number overflow"},
      {"key twice after siblings",
       layoutWith(R"({"kind": "node", "name": "a"}, {"kind": "node", "name": "b", "name": "c"})"),
       "one.json: Node/group[0]/c[1]: key 'name' given twice"},
      // Missing keys are named where they are missing.
      {"missing speed", R"({"module": "m", )" + top + R"(, "animation": {"duration": 0}})",
       "one.json: animation: missing 'speed'"},
      {"missing frames",
       layoutWith(R"({"kind": "node", "name": "a", "label": "L"})",
                  R"([{"kind": "ScaleTimeline", "target": "L"}])"),
       "one.json: timelines[0]: missing 'frames'"},
      {"missing frame value", withFrames(R"({"index": 0, "tween": true, "tweenType": 0, "x": 1})"),
       "one.json: timelines[0].frames[0]: missing 'y'"},
      {"missing outline width",
       layoutWith(
           R"({"kind": "text", "name": "t", "props": {"fontSize": 9, "string": "", "outline": {"color": [0, 0, 0, 255]}}})"),
       "one.json: Node/group[0]/t[0]: missing 'width'"},
      // Values no layout can mean.
      {"negative size", withProps(R"("size": [-1, 10])"), at + "'size' must be from 0 to 1000000"},
      {"negative font size",
       layoutWith(R"({"kind": "text", "name": "t", "props": {"fontSize": -3, "string": ""}})"),
       "'fontSize' must be from 1 to 1000"},
      {"zero title size",
       layoutWith(R"({"kind": "button", "name": "b", "props": {"titleSize": 0}})"),
       "'titleSize' must be from 1 to 1000"},
      {"absurd cap insets", withProps(R"("capInsets": [0, 0, 1e300, 1])"),
       at + "'capInsets' must be from 0 to 16384"},
      {"negative cap inset", withProps(R"("capInsets": [-1, 0, 1, 1])"),
       at + "'capInsets' must be from 0 to 16384"},
      {"far position", withProps(R"("position": [1e300, 0])"),
       at + "'position' must be from -1000000 to 1000000"},
      {"empty image", layoutWith("{" + pic + R"(, "props": {"image": ""}})"),
       at + "'image' must not be empty"},
      {"negative outline width",
       layoutWith(
           R"({"kind": "text", "name": "t", "props": {"fontSize": 9, "string": "", "outline": {"color": [0, 0, 0, 255], "width": -1}}})"),
       "'outline.width' must be from 0 to 1000"},
      {"two frames at one index", withFrames(frame0 + ", " + frame0),
       "one.json: timelines[0].frames[1]: frame index 0 does not follow 0"},
      {"frames out of order",
       withFrames(R"({"index": 5, "tween": true, "tweenType": 0, "x": 1, "y": 1}, )" + frame0),
       "timelines[0].frames[1]: frame index 0 does not follow 5"},
      {"zero speed", R"({"module": "m", )" + top + R"(, "animation": {"duration": 0, "speed": 0}})",
       "one.json: animation: 'speed' must be above 0"},
      {"flat design size",
       R"({"module": "m", "designSize": [960, 0], )" + top +
           R"(, "animation": {"duration": 0, "speed": 1}})",
       "one.json: top level: 'designSize' must be two positive numbers"},
      {"fractional tag", layoutWith(R"({"kind": "node", "name": "n", "tag": 1.5})"),
       "Node/group[0]/n[0]: 'tag' must be a whole number"},
      {"top level not an object", "[]", "one.json: top level: must be an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An unexpected success yields "accepted", which contains none of the expected messages, so it
    // fails the check below and is printed.
    const std::string e = errorOf(c.json);
    EXPECT_NE(e.find(c.message), std::string::npos) << e;
  }
  // The bounds themselves are accepted.
  EXPECT_NO_THROW(parseLayout(sprite("[0, 32772]"), "one.json"));
  // One call covers both ends of two ranges: 0 and 1000000 for 'size', 0 and 16384 for
  // 'capInsets'.
  EXPECT_NO_THROW(
      parseLayout(withProps(R"("size": [0, 1000000], "capInsets": [0, 0, 16384, 0])"), "one.json"));
}

// Code may change a LayoutDesc after it was parsed, so the rules have to hold again before nodes
// are made from it. Here the edits concern structure: kinds, property lists, labels, the top node
// and depth. Where a file can express the same fault, its text must give the same message.
TEST(Description, EditedDescriptionsAreCheckedByTheReadersRulesBeforeTheyAreBuilt) {
  const std::string pic =
      R"({"kind": "imageView", "name": "pic", "label": "L", "props": {"image": "a.png"}})";
  const std::string go =
      R"({"kind": "button", "name": "go", "props": {"normal": "n.png", "titleSize": 14, "callback": "x"}})";
  // The order of the two children fixes the paths used below: the image view is "pic[0]" and the
  // button "go[1]".
  const LayoutDesc parsed = parseLayout(layoutWith(pic + ", " + go), "one.json");
  // The explicit reference return type is essential. A plain `auto` return would hand back a copy
  // of the node, and the edits would never reach the description under test.
  const auto picOf = [](LayoutDesc& d) -> NodeDesc& { return d.root.children[0].children[0]; };
  const auto goOf = [](LayoutDesc& d) -> NodeDesc& { return d.root.children[0].children[1]; };
  struct Case {
    const char* what;
    std::function<void(LayoutDesc&)> edit;
    // `at` is the place expected in the message. Left empty, it means that the place is not
    // compared and only the end of the message counts.
    std::string at, message;
    std::string json;  // the group's children as a file, when a file can say them
  };
  const std::string inGroup = "Node/group[0]/";
  // Some edits cause more than one fault, and the expected text fixes which is reported. The image
  // view made an armature keeps 'image' and also lacks 'armatureFile', which the next case shows
  // to be required, yet 'image' is named. In "entry of no definition" the appended entry is
  // "props[1]" because 'image' already holds index 0.
  const Case cases[] = {
      {"image view made an armature",
       [&](LayoutDesc& d) { picOf(d).kind = engine::NodeKind::Armature; }, inGroup + "pic[0]",
       "property 'image' does not apply to kind 'armature'",
       R"({"kind": "armature", "name": "pic", "props": {"image": "a.png"}})" + (", " + go)},
      {"armature without its file",
       [&](LayoutDesc& d) {
         picOf(d).kind = engine::NodeKind::Armature;
         // Without this the leftover 'image' would be reported, as in the case before, and the
         // missing file would never show.
         picOf(d).props.clear();
       },
       inGroup + "pic[0]", "missing required property 'armatureFile'",
       R"({"kind": "armature", "name": "pic"})" + (", " + go)},
      {"button made a plain node", [&](LayoutDesc& d) { goOf(d).kind = engine::NodeKind::Node; },
       inGroup + "go[1]", "property 'normal' does not apply to kind 'node'",
       pic + ", " +
           R"({"kind": "node", "name": "go", "props": {"normal": "n.png", "titleSize": 14, "callback": "x"}})"},
      {"button made a sprite", [&](LayoutDesc& d) { goOf(d).kind = engine::NodeKind::Sprite; },
       inGroup + "go[1]", "missing required property 'image'",
       pic + ", " +
           R"({"kind": "sprite", "name": "go", "props": {"normal": "n.png", "titleSize": 14, "callback": "x"}})"},
      {"kind layouts lack", [&](LayoutDesc& d) { goOf(d).kind = engine::NodeKind::RichText; },
       inGroup + "go[1]", "unknown kind 'richText'",
       pic + ", " + R"({"kind": "richText", "name": "go"})"},
      {"entry of no definition",
       [&](LayoutDesc& d) { picOf(d).props.emplace_back(nullptr, PropValue{}); },
       inGroup + "pic[0]", "props[1] is no property of the table", ""},
      {"entry given twice", [&](LayoutDesc& d) { picOf(d).props.push_back(picOf(d).props[0]); },
       inGroup + "pic[0]", "key 'image' given twice in 'props'",
       R"({"kind": "imageView", "name": "pic", "props": {"image": "a.png", "image": "a.png"}})" +
           (", " + go)},
      {"duplicate label", [&](LayoutDesc& d) { goOf(d).label = "L"; }, inGroup + "go[1]",
       "duplicate label 'L'", ""},
      {"top node with properties", [&](LayoutDesc& d) { d.root.props = picOf(d).props; }, "Node",
       "the top node carries no properties", ""},
      {"top node of another kind", [&](LayoutDesc& d) { d.root.kind = engine::NodeKind::Panel; },
       "Node", "the top node must be of kind 'node'", ""},
      {"nested too deep",
       [&](LayoutDesc& d) {
         // "pic" is already at level 2, below "group", so 127 further levels put the last node at
         // 2 + 127 = 129, one past the limit. The pointer moves to the new child at each step, and
         // growing that child's own list does not move the nodes above it.
         NodeDesc* n = &picOf(d);
         for (int i = 0; i < 127; ++i) n = &n->children.emplace_back(NodeDesc{});
       },
       "", ": nodes nested deeper than 128 levels below the top", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutDesc edited = parsed;
    c.edit(edited);
    // For the duplicate label this gives "stu/test/one: Node/group[0]/go[1]: duplicate label 'L'".
    // The inner choice leaves out the second separator when no place is given.
    const std::string want = "stu/test/one: " + c.at + (c.at.empty() ? "" : ": ") + c.message;
    // The same edited copy goes through both entry points, prepare first, and the two must refuse
    // it with identical text.
    for (const bool prepared : {true, false}) {
      try {
        if (prepared) {
          prepare(edited);
        } else {
          // Drops the plan, including one copied along from `parsed`, so that build cannot rely on
          // earlier checks and has to examine the nodes itself.
          edited.plan = nullptr;
          build(edited);
        }
        ADD_FAILURE() << (prepared ? "prepared" : "built");
      } catch (const Error& e) {
        if (c.at.empty())
          EXPECT_TRUE(std::string(e.what()).ends_with(c.message)) << e.what();
        else
          EXPECT_EQ(std::string(e.what()), want);
      }
    }
    if (!c.json.empty()) {
      // Compared whole, not in part: apart from the prefix, the file's error must match the edited
      // description's word for word.
      EXPECT_EQ(errorOf(layoutWith(c.json)), "one.json: " + c.at + ": " + c.message);
    }
  }
}

// The companion of the test above for single values: numbers, strings, enumerations and frames are
// set out of range one at a time. It also shows which checks build repeats even when a plan is
// present.
TEST(Description, EditedValuesAreRefusedWithTheReadersMessages) {
  // The cases patch this text at the first match of a short string, so the order of its parts
  // matters. "10" means the duration only because that stands before the panel's size and its
  // opacity of 102, and "\"x\": 1" means the first frame. Text added earlier that contains such a
  // string would redirect a case to the wrong value.
  const std::string file = R"({"module": "stu/test/one", "style": "keyed", "file": "one.json",
    "designSize": [960, 640], "animation": {"duration": 10, "speed": 1.0},
    "root": {"kind": "node", "name": "Node", "children": [
      {"kind": "panel", "name": "group", "props": {"clipping": false, "bgOpacity": 102, "size": [10, 10]},
       "children": [
        {"kind": "imageView", "name": "pic", "label": "L", "props": {"image": "a.png",
         "opacity": 200, "color": [1, 2, 3], "positionPercentEnabled": [true, false],
         "margins": {"left": 1, "right": 2, "top": 3, "bottom": 4}}},
        {"kind": "text", "name": "t", "props": {"fontSize": 12, "string": "s",
         "outline": {"color": [0, 0, 0, 255], "width": 1}, "hAlign": 1}},
        {"kind": "sprite", "name": "s", "tag": 5, "props": {"image": "s.png", "blend": [1, 771]}}]}]},
    "timelines": [{"kind": "ScaleTimeline", "target": "L", "frames": [
      {"index": 0, "tween": true, "tweenType": 0, "x": 1, "y": 1},
      {"index": 5, "tween": true, "tweenType": 0, "x": 2, "y": 2}]}]})";
  const LayoutDesc parsed = parseLayout(file, "one.json");
  const auto node = [](LayoutDesc& d, std::size_t i) -> NodeDesc& {
    return d.root.children[0].children[i];
  };
  // find gives read-only access, so the entry is located again by comparing addresses, which
  // yields a value that can be changed. If the key is absent, find's null matches no entry and the
  // throw ends the test, as edits run outside the try block.
  const auto prop = [](NodeDesc& n, std::string_view key) -> PropValue& {
    const PropValue* found = n.find(key);
    for (auto& entry : n.props)
      if (&entry.second == found) return entry.second;
    throw std::logic_error("no property " + std::string(key));
  };
  // NaN makes every ordered comparison false, so a check written as "below the minimum or above
  // the maximum" would let it pass. JSON has no way to write it, so these cases have no file form,
  // except the margin, where 3e7 draws the same message.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(LayoutDesc&)> edit;
    std::string at, message;
    std::string from, to;  // the same fault in the file, when a file can say it
  };
  const std::string pic = "Node/group[0]/pic[0]", text = "Node/group[0]/t[1]",
                    sprite = "Node/group[0]/s[2]";
  // The edits show how a PropValue is laid out. An outline keeps its colour in `v` and its width
  // in `number`, the third margin value is 'top', and switches are stored as numbers, so 2 is
  // neither true nor false. The tag range starts at -2147483647, which makes INT32_MIN the one
  // 32-bit value refused.
  const Case cases[] = {
      {"colour part 300", [&](LayoutDesc& d) { prop(node(d, 0), "color").v[2] = 300; }, pic,
       "'color' must be a whole number from 0 to 255", "[1, 2, 3]", "[1, 2, 300]"},
      {"colour part NaN", [&](LayoutDesc& d) { prop(node(d, 0), "color").v[0] = nan; }, pic,
       "'color' must be a whole number from 0 to 255", "", ""},
      {"opacity 1e300", [&](LayoutDesc& d) { prop(node(d, 0), "opacity").number = 1e300; }, pic,
       "'opacity' must be a whole number from 0 to 255", "200", "1e300"},
      {"opacity not whole", [&](LayoutDesc& d) { prop(node(d, 0), "opacity").number = 2.5; }, pic,
       "'opacity' must be a whole number from 0 to 255", "200", "2.5"},
      {"background opacity -1",
       [&](LayoutDesc& d) { prop(d.root.children[0], "bgOpacity").number = -1; }, "Node/group[0]",
       "'bgOpacity' must be a whole number from 0 to 255", "102", "-1"},
      {"switch of no boolean",
       [&](LayoutDesc& d) { prop(node(d, 0), "positionPercentEnabled").v[0] = 2; }, pic,
       "'positionPercentEnabled' must be an array of two booleans", "", ""},
      {"margin NaN", [&](LayoutDesc& d) { prop(node(d, 0), "margins").v[2] = nan; }, pic,
       "'margins.top' must be from -1000000 to 1000000", "\"top\": 3", "\"top\": 3e7"},
      {"empty image", [&](LayoutDesc& d) { prop(node(d, 0), "image").text.clear(); }, pic,
       "'image' must not be empty", "\"a.png\"", "\"\""},
      {"outline colour 256", [&](LayoutDesc& d) { prop(node(d, 1), "outline").v[3] = 256; }, text,
       "'outline.color' must be a whole number from 0 to 255", "255]", "256]"},
      {"outline width -1", [&](LayoutDesc& d) { prop(node(d, 1), "outline").number = -1; }, text,
       "'outline.width' must be from 0 to 1000", "\"width\": 1", "\"width\": -1"},
      {"alignment 3", [&](LayoutDesc& d) { prop(node(d, 1), "hAlign").number = 3; }, text,
       "'hAlign' must be a whole number from 0 to 2", "\"hAlign\": 1", "\"hAlign\": 3"},
      {"font size 0", [&](LayoutDesc& d) { prop(node(d, 1), "fontSize").number = 0; }, text,
       "'fontSize' must be from 1 to 1000", "12", "0"},
      {"blend factor -1", [&](LayoutDesc& d) { prop(node(d, 2), "blend").v[0] = -1; }, sprite,
       "'blend' must be a whole number from 0 to 32772", "[1, 771]", "[-1, 771]"},
      {"blend factor in a gap", [&](LayoutDesc& d) { prop(node(d, 2), "blend").v[0] = 2; }, sprite,
       "'blend': 2 is no OpenGL blend factor", "[1, 771]", "[2, 771]"},
      {"tag of no 32-bit number", [&](LayoutDesc& d) { node(d, 2).tag = INT32_MIN; }, sprite,
       "'tag' must be a whole number from -2147483647 to 2147483647", "\"tag\": 5",
       "\"tag\": -2147483648"},
      {"design size 0", [&](LayoutDesc& d) { d.designSize->width = 0; }, "top level",
       "'designSize' must be two positive numbers", "[960, 640]", "[0, 640]"},
      {"empty file name", [&](LayoutDesc& d) { d.file.clear(); }, "top level",
       "'file' must be a non-empty string", "\"one.json\"", "\"\""},
      {"style of no name", [&](LayoutDesc& d) { d.style = static_cast<LayoutStyle>(2); },
       "top level", "'style' must be \"plain\" or \"keyed\"", "", ""},
      {"duration -1", [&](LayoutDesc& d) { d.duration = -1; }, "animation",
       "'duration' must be a whole number from 0 to 2147483647", "10", "-1"},
      {"speed NaN", [&](LayoutDesc& d) { d.speed = nan; }, "animation",
       "'speed' must be from 0 to 1000000", "", ""},
      {"speed 0", [&](LayoutDesc& d) { d.speed = 0; }, "animation", "'speed' must be above 0",
       "1.0", "0"},
      {"timeline kind of no name",
       [&](LayoutDesc& d) { d.timelines[0].kind = static_cast<engine::TimelineKind>(3); },
       "timelines[0]", "unknown timeline kind #3", "", ""},
      {"frames out of order", [&](LayoutDesc& d) { d.timelines[0].frames[1].index = 0; },
       "timelines[0].frames[1]",
       "frame index 0 does not follow 0 (frames go by rising index, one per index)", "\"index\": 5",
       "\"index\": 0"},
      {"tween type 256", [&](LayoutDesc& d) { d.timelines[0].frames[1].tweenType = 256; },
       "timelines[0].frames[1]", "'tweenType' must be a whole number from 0 to 255", "0, \"x\": 2",
       "256, \"x\": 2"},
      {"frame value 1e7", [&](LayoutDesc& d) { d.timelines[0].frames[0].x = 1e7; },
       "timelines[0].frames[0]", "'x' must be from -1000000 to 1000000", "\"x\": 1", "\"x\": 1e7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Outside the nodes, a build checks again what its plan does not hold.
    const bool outsideNodes = c.at.find('/') == std::string::npos && c.at != "Node";
    // Way 0 calls prepare, way 1 builds with the plan removed, and way 2 builds with the plan left
    // as it was copied.
    for (const int way : {0, 1, 2}) {
      // Node edits are left out of way 2: the old plan already holds the nodes, so no error is
      // expected from a build that keeps it. After changing a node, prepare again or clear the
      // plan to have the change checked.
      if (way == 2 && !outsideNodes) continue;
      // A fresh copy for each way, so that nothing an earlier call did to the description, its
      // plan above all, carries over into the next.
      LayoutDesc edited = parsed;
      c.edit(edited);
      try {
        if (way == 0) {
          prepare(edited);
        } else {
          if (way == 1) edited.plan = nullptr;
          build(edited);
        }
        ADD_FAILURE() << "accepted, way " << way;
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "stu/test/one: " + c.at + ": " + c.message) << way;
      }
    }
    if (!c.from.empty()) {
      std::string json = file;
      const std::size_t at = json.find(c.from);
      // Stops the test if the text is not found, since replacing at npos would throw
      // std::out_of_range and hide the cause.
      ASSERT_NE(at, std::string::npos);
      // Only the first match is replaced: "200" becomes "1e300" in the opacity case, and the
      // reader must then give the message that the edited description gave.
      EXPECT_EQ(errorOf(json.replace(at, c.from.size(), c.to)),
                "one.json: " + c.at + ": " + c.message);
    }
  }
}

}  // namespace
}  // namespace quorin::stu
