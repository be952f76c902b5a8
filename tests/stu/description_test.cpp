#include <quorin/stu/description.hpp>

#include <gtest/gtest.h>

#include <quorin/error.hpp>

namespace quorin::stu {
namespace {

// A valid file; each case below breaks it in one place.
std::string layoutWith(const std::string& child, const std::string& timelines = "[]") {
  return R"({"module": "stu/test/one", "style": "keyed", "file": "one.json",
    "animation": {"duration": 0, "speed": 1.0},
    "root": {"kind": "node", "name": "Node", "children": [
      {"kind": "panel", "name": "group", "props": {"clipping": false, "bgOpacity": 102, "size": [10, 10]},
       "children": [)" +
         child + R"(]}]},
    "timelines": )" +
         timelines + "}";
}

TEST(Description, ParsesKindsPropertiesAndTimelines) {
  const LayoutDesc d = parseLayout(layoutWith(R"({"kind": "imageView", "name": "pic", "label": "L",
                     "props": {"image": "a.png", "position": [1.5, 2], "touch": true, "callback": "go"}})",
                                              R"([{"kind": "ScaleTimeline", "target": "L",
                      "frames": [{"index": 0, "tween": true, "tweenType": 0, "x": 1, "y": 1}]}])"),
                                   "one.json");
  EXPECT_EQ(d.module, "stu/test/one");
  EXPECT_EQ(d.style, LayoutStyle::Keyed);
  EXPECT_EQ(d.file, "one.json");
  ASSERT_EQ(d.root.children.size(), 1u);
  const NodeDesc& pic = d.root.children[0].children[0];
  EXPECT_EQ(pic.kind, engine::NodeKind::ImageView);
  EXPECT_EQ(pic.path, "Node/group[0]/pic[0]");
  ASSERT_NE(pic.find("position"), nullptr);
  EXPECT_EQ(pic.find("position")->v[0], 1.5);
  EXPECT_EQ(pic.find("callback")->text, "go");
  EXPECT_EQ(pic.find("scale"), nullptr);
  ASSERT_EQ(d.timelines.size(), 1u);
  EXPECT_EQ(d.timelines[0].kind, engine::TimelineKind::Scale);
  EXPECT_EQ(d.timelines[0].target, "L");
}

TEST(Description, RejectsBadFilesNamingFileAndNodePath) {
  struct Case {
    const char* what;
    std::string json;
    std::string message;  // a part of the error
  };
  const std::string pic = R"("kind": "imageView", "name": "pic")";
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
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace quorin::stu
