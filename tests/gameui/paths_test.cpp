/*
 * Tests the path builders from several sides: a case file replayed through the ui tool, the rule
 * table checked against its own columns, and direct calls from C++. The parsed cases are shared:
 * one test replays them, one counts which builders they cover, and one takes from them the results
 * expected of the generated functions. Builders come in two disjoint groups, table rows and
 * hand-written code, and the coverage test ties both to the tool's listing and the helper table.
 * The last test follows a built path into the texture loaders, where names that the builders
 * accept can still be refused.
 */
#include <quorin/gameui/paths.hpp>

#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <quorin/gameui/environment.hpp>
#include <quorin/gameui/helper_table.hpp>
#include <quorin/gameui/loaders.hpp>

#include <quorin/tools/ui_calls.hpp>

#include "ui_cases.hpp"

namespace quorin::gameui {
namespace {

using Json = nlohmann::ordered_json;

// The builders with a rule of their own; every other builder is a row of the
// path table.
const std::vector<std::string_view> kCodeBuilders = {"getDefaultIconUrl",
                                                     "getIconUrl",
                                                     "getChildMinorIconUrl",
                                                     "getChildAdultIconUrl",
                                                     "getChildUndefinedIconUrl",
                                                     "getChildHeadIconUrl",
                                                     "getChildBabyIconUrl",
                                                     "getRewardIcon1Url",
                                                     "getRankIconUrl",
                                                     "getServantNormalBgUrl",
                                                     "getServantExileBgUrl",
                                                     "getCourtYardDefaultIconImg",
                                                     "getEventBgImg",
                                                     "getEventIconImg",
                                                     "getEventStatusImg",
                                                     "getMineTitleImg",
                                                     "getBoxState",
                                                     "getAcademySkImgUrl",
                                                     "getSkinImgUrl"};

// The cases of cases/paths.jsonl: `quorin ui` calls with the result each must
// give ("want") or a part of the error it must raise ("want_error").
const std::vector<testing::UiCase>& cases() {
  // Read on the first call and then kept, so each test can run alone and the loops can hold
  // references into the vector.
  static const std::vector<testing::UiCase> all = testing::readUiCases("paths.jsonl");
  return all;
}

// Must be true before result() is called: an error case has no "want" key, and reading a missing
// key of a const JSON object is undefined.
bool wantsAResult(const testing::UiCase& c) { return c.want.contains("want"); }
std::string result(const testing::UiCase& c) { return c.want["want"].at(0).get<std::string>(); }

TEST(Paths, CasesThroughTheUiTool) {
  // An empty or cut-off case file would otherwise pass, since the loop below would have little or
  // nothing to check.
  ASSERT_GT(cases().size(), 300u);
  for (const testing::UiCase& c : cases()) {
    SCOPED_TRACE("cases/paths.jsonl:" + std::to_string(c.line) + " " + c.call.dump());
    if (wantsAResult(c)) {
      ASSERT_EQ(c.want["want"].size(), 1u);  // a builder gives one path
    }
    Json out;
    testing::checkUiCase(c, &out);
    // Building a path should print nothing. Cases that expect an error are not held to this.
    if (wantsAResult(c)) {
      EXPECT_TRUE(out["console"].empty());
    }
  }
}

TEST(Paths, EveryBuilderIsInTheTableListedAndCovered) {
  // Starts with the code builders, so a failed insert below reveals a name in both groups as well
  // as a repeated row. After the loop it holds the union of the two.
  std::set<std::string_view> builders(kCodeBuilders.begin(), kCodeBuilders.end());
  for (const PathRule& r : kPathRules) {
    EXPECT_TRUE(builders.insert(r.name).second) << r.name << " is both a rule and code";
    // Compares addresses, so the lookup must find this very row and not another of the same name.
    EXPECT_EQ(findPathRule(r.name), &r);
    EXPECT_TRUE(r.arguments == 1 || r.arguments == 2) << r.name;
    // The joined pieces agree with the columns.
    const std::string head = std::string(kAssetRoot) + std::string(r.folder) + "/";
    const std::string prefix(r.prefix);
    // With one argument the id directly follows the prefix, so the prefix belongs to the lead.
    // With two, the first argument is a folder of its own: getActBgUrl("x", 1) joins
    // "assetsRes/res/activity/", "x", "/bg", "1" and ".jpg".
    EXPECT_EQ(r.lead, r.arguments == 1 ? head + prefix : head) << r.name;
    EXPECT_EQ(r.middle, r.arguments == 1 ? "" : "/" + prefix) << r.name;
    EXPECT_EQ(r.tail, std::string(r.suffix) + std::string(r.extension)) << r.name;
    EXPECT_TRUE(r.extension == ".png" || r.extension == ".jpg") << r.name;
    // Joining adds the slash after the folder, so a folder that ended in one would double it.
    EXPECT_FALSE(r.folder.empty() || r.folder.ends_with('/')) << r.name;
  }
  EXPECT_EQ(std::size(kPathRules), 136u + 7 + 2);  // + the dress images, the imperial tasks
  // The 145 rows plus the 19 code builders give 164 names. A new row changes both counts, a new
  // code builder only this one.
  EXPECT_EQ(builders.size(), 155u + 7 + 2);
  for (std::string_view code : kCodeBuilders) EXPECT_EQ(findPathRule(code), nullptr) << code;

  std::istringstream in;
  std::ostringstream listed, err;
  const std::vector<std::string> list{"--list", "--names"};
  ASSERT_EQ(tools::runUiStream(list, in, listed, err), 0);
  std::set<std::string> names;
  std::istringstream lines(listed.str());
  for (std::string l; std::getline(lines, l);) names.insert(l);

  std::map<std::string, int> covered;  // name -> cases with a result
  for (const testing::UiCase& c : cases())
    if (wantsAResult(c)) ++covered[c.call["fn"].get<std::string>()];
  const auto& table = HelperTable::get();
  for (std::string_view b : builders) {
    const std::string name(b);
    EXPECT_TRUE(names.count(name)) << name << " is not listed";
    const HelperDef* d = table->find(b);
    ASSERT_NE(d, nullptr) << name;
    // Just these two names are expected to be methods; for the rest the right side is false.
    EXPECT_EQ(d->method, b == "getServantNormalBgUrl" || b == "getServantExileBgUrl") << name;
    // Indexing inserts a zero for a name without cases, so the check fails with its message. Error
    // cases do not count as cover.
    EXPECT_GE(covered[name], 1) << name << " has no case";
  }
}

// The C++ function of each row gives what the case table wants for it.
TEST(Paths, GeneratedFunctionsMatchTheCases) {
  std::map<std::string, std::string> want;  // name -> result for (12) or (5, 3)
  for (const testing::UiCase& c : cases()) {
    if (!wantsAResult(c)) continue;
    const Json& args = c.call["args"];
    // These are the arguments that the check macros below pass, so both places must change
    // together. If several cases of one function match, the last one wins.
    if (args == Json::array({12}) || args == Json::array({5, 3}))
      want[c.call["fn"].get<std::string>()] = result(c);
  }
  std::size_t checked = 0;
  // The ASSERT leaves only this lambda, so one row without a case does not stop the rest. Counting
  // comes first, so such a row still counts as checked.
  auto check = [&](std::string_view name, const std::string& got) {
    ++checked;
    auto it = want.find(std::string(name));
    ASSERT_NE(it, want.end()) << name << " has no case with the id 12 or (5, 3)";
    EXPECT_EQ(got, it->second) << name;
  };
#define QUORIN_PATH_CHECK1(name) check(#name, name(12));
#define QUORIN_PATH_CHECK2(name) check(#name, name(5, 3));
// The row's last column is pasted onto the macro name, so it must be a literal 1 or 2: a row with
// 2 expands to check("name", name(5, 3)).
#define QUORIN_PATH(name, folder, prefix, suffix, extension, arguments) \
  QUORIN_PATH_CHECK##arguments(name)
#include <quorin/gameui/path_table.def>
#undef QUORIN_PATH
#undef QUORIN_PATH_CHECK1
#undef QUORIN_PATH_CHECK2
  // Shows that the included rows and the compiled table have the same length.
  EXPECT_EQ(checked, std::size(kPathRules));

  const PathRule* r = findPathRule("getFuncPreivewIbgUrl");  // spelt as callers spell it
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(buildPath(*r, "x"), "assetsRes/res/funcPreview/ibg_x.jpg");
  EXPECT_EQ(findPathRule("getFuncPreviewIbgUrl"), nullptr);
}

// Integers keep all their digits at both ends of the 64-bit range, whole doubles within it lose
// their point, and other doubles get up to 14 significant digits. Text is passed on unparsed, so
// "007" keeps its zeros and an empty id stays empty.
TEST(Paths, IdsAreWrittenAsTheyCome) {
  const std::string big = std::string(40, '9');
  const struct {
    PathId id;
    std::string want;
  } rows[] = {
      {0, "0"},
      {-3, "-3"},
      {std::int64_t{180943752000}, "180943752000"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {7u, "7"},
      {7.0, "7"},
      {-0.0, "0"},
      {1e15, "1000000000000000"},
      {9.2e18, "9200000000000000000"},
      {1e19, "1e+19"},  // whole, but beyond 64 bits: the script layer's form
      {1.5, "1.5"},
      {1.0 / 3, "0.33333333333333"},
      {-1e-300, "-1e-300"},
      {"007", "007"},
      {"", ""},
      {std::string_view(big), big},
  };
  for (const auto& row : rows) {
    PathId::Buffer buf;
    EXPECT_EQ(row.id.write(buf), row.want);
    EXPECT_EQ(row.id.text(), row.want);
  }
}

TEST(Paths, CodeBuildersCalledFromCpp) {
  // A missing id gives the fallback picture, while 0 is an id like any other.
  EXPECT_EQ(getIconUrl(), "assetsRes/res/material/material63.png");
  EXPECT_EQ(getIconUrl(0), "assetsRes/res/package/itemicon/0.png");
  // The case number in the file name is one less than the first argument: 1 gives case0, 2 gives
  // case1.
  EXPECT_EQ(getRewardIcon1Url(1), "assetsRes/res/imperialCollege/box/case0_default.png");
  EXPECT_EQ(getRewardIcon1Url(2, 2.0), "assetsRes/res/imperialCollege/box/case1_open.png");
  EXPECT_EQ(getChildMinorIconUrl(5, 2.0), "assetsRes/res/child/weichengnian/girl/5.png");
  EXPECT_EQ(getChildHeadIconUrl("a", zero::Value()), "");
  EXPECT_EQ(getActBgUrl("x", 1), "assetsRes/res/activity/x/bg1.jpg");
  const std::string id = "k";
  EXPECT_EQ(getUserFrameAnim(id), "assetsRes/res/player/frame/k_1.png");
}

// A host's file service that claims every file exists.
struct EveryFileExists final : engine::platform::FileService {
  // True for any path, so a refusal in the test below cannot come from the file service.
  bool isFileExist(std::string_view) const override { return true; }
  std::string fullPathForFilename(std::string_view p) const override { return std::string(p); }
  std::optional<engine::Size> imageSize(std::string_view) const override { return std::nullopt; }
  std::optional<std::string> readFile(std::string_view) const override { return ""; }
};

TEST(Paths, LoadingABuiltPathIsConfinedWhateverTheFileService) {
  Environment env;
  env.platform().setFiles(std::make_unique<EveryFileExists>());
  // Three steps up from assetsRes/res/horse/whole end in assetsRes, so the name resolves to
  // assetsRes/secret.png, outside assetsRes/res.
  const std::string escaping = getBeastUrl("../../../secret");
  EXPECT_EQ(escaping, "assetsRes/res/horse/whole/../../../secret.png");  // built as it comes
  for (const std::string& name : {escaping, std::string("/etc/passwd"), std::string()}) {
    auto img = engine::ImageView::create();
    // A known earlier picture shows that a refused load hides the widget but does not replace its
    // texture.
    img->loadTexture("old.png");
    loadExternalTexture(img, name);
    EXPECT_EQ(env.traceLines().back(), "Texture file " + name + " does not exist");
    EXPECT_EQ(img->texture(), "old.png") << name;
    EXPECT_FALSE(img->isVisible()) << name;
    auto btn = engine::Button::create();
    loadExternalTextureNormal(btn, name);
    loadExternalTexturePressed(btn, name);
    EXPECT_EQ(btn->normalTexture(), "") << name;
    EXPECT_EQ(btn->pressedTexture(), "") << name;
  }
  // Three names, each refused once for the image and twice for the button, leave nine lines.
  EXPECT_EQ(env.traceLines().size(), 9u);
  auto img = engine::ImageView::create();
  // An ordinary built path loads with the same file service and adds no trace line, so the
  // refusals above depended on the names.
  loadExternalTexture(img, getBeastUrl(3));
  EXPECT_EQ(img->texture(), "assetsRes/res/horse/whole/3.png");
  EXPECT_EQ(env.traceLines().size(), 9u);
}

}  // namespace
}  // namespace quorin::gameui
