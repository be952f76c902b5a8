/*
 * Turns ids into the texts of asset paths. A PathId holds a text view or one of three kinds of
 * number; write gives its characters, using a buffer on the caller's stack for numbers, and join
 * copies all pieces into one string. The buildPath calls take their fixed pieces from a PathRule,
 * while the getters further down put kAssetRoot in front through around and twoPart. The helper
 * table at the end lists the getters together with the entries expanded from path_table.def.
 */
#include <quorin/gameui/paths.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace quorin::gameui {

// A text id comes back as its own view and leaves buf untouched, while a number's characters may
// lie in buf. The result is therefore good only as long as both buf and the id's text live, and
// two ids need two buffers.
std::string_view PathId::write(Buffer& buf) const noexcept {
  switch (kind_) {
    case Kind::Text:
      return s_;
    case Kind::Int:
      return zero::numberText(i_, buf);
    // to_chars writes no terminating zero, so the length is taken from the end pointer: 407 ends
    // three characters after first.
    case Kind::UInt: {
      char* const first = buf.data();
      return {first,
              static_cast<std::size_t>(std::to_chars(first, first + buf.size(), u_).ptr - first)};
    }
    case Kind::Real:
      break;
  }
  return zero::numberText(d_, buf);
}

// The copy is needed because the view may point into buf, which is gone once the function returns.
std::string PathId::text() const {
  Buffer buf;
  return std::string(write(buf));
}

namespace {

// Joins the pieces into one text, allocating once.
template <class... Piece>
std::string join(Piece... pieces) {
  // A piece must be a string_view exactly, so passing it by value copies no characters; the bytes
  // it views have to live until join returns.
  static_assert((std::is_same_v<Piece, std::string_view> && ...));
  std::string out;
  // The sum of the sizes comes first, then at moves through the string from left to right. Pieces
  // of 4, 2 and 4 bytes make 10, written at offsets 0, 4 and 6.
  out.resize((pieces.size() + ...));
  char* at = out.data();
  ((std::memcpy(at, pieces.data(), pieces.size()), at += pieces.size()), ...);
  return out;
}

}  // namespace

std::string buildPath(const PathRule& rule, PathId id) {
  PathId::Buffer buf;
  return join(rule.lead, id.write(buf), rule.tail);
}

std::string buildPath(const PathRule& rule, PathId part, PathId id) {
  // Both ids are written before join copies anything, so with one shared buffer the second number
  // would overwrite the first.
  PathId::Buffer partBuf, idBuf;
  return join(rule.lead, part.write(partBuf), rule.middle, id.write(idBuf), rule.tail);
}

// Returns null for an unknown name. The map is built on the first call and holds views of the
// names and pointers into kPathRules, so it copies no rule.
const PathRule* findPathRule(std::string_view name) {
  static const std::unordered_map<std::string_view, const PathRule*> byName = [] {
    std::unordered_map<std::string_view, const PathRule*> m;
    // emplace keeps the entry already there, so of two rules with one name the earlier is found.
    for (const PathRule& r : kPathRules) m.emplace(r.name, &r);
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

namespace {

// kAssetRoot + before + id + after.
std::string around(std::string_view before, PathId id, std::string_view after) {
  PathId::Buffer buf;
  return join(kAssetRoot, before, id.write(buf), after);
}

// kAssetRoot + before + a + middle + b + after.
std::string twoPart(std::string_view before, PathId a, std::string_view middle, PathId b,
                    std::string_view after) {
  PathId::Buffer bufA, bufB;
  return join(kAssetRoot, before, a.write(bufA), middle, b.write(bufB), after);
}

// The child folder of a sex: the number 1 a boy, 2 a girl, else none.
std::string bySex(const zero::Value& sex, std::string_view boy, std::string_view girl, PathId val) {
  // An empty optional equals neither number, so a sex without a number gives the empty text, just
  // as 0 or 3 does.
  const std::optional<double> n = sex.asNumber();
  if (n == 1.0) return around(boy, val, ".png");
  if (n == 2.0) return around(girl, val, ".png");
  return {};
}

}  // namespace

std::string getDefaultIconUrl() { return "assetsRes/res/material/material63.png"; }

std::string getIconUrl(std::optional<PathId> val) {
  return val ? around("package/itemicon/", *val, ".png") : getDefaultIconUrl();
}

std::string getChildMinorIconUrl(PathId val, const zero::Value& sex) {
  return bySex(sex, "child/weichengnian/boy/", "child/weichengnian/girl/", val);
}

std::string getChildAdultIconUrl(PathId val, const zero::Value& sex) {
  return bySex(sex, "child/chengnian/boy/", "child/chengnian/girl/", val);
}

std::string getChildUndefinedIconUrl(PathId val, const zero::Value& sex) {
  return getChildAdultIconUrl(val, sex);
}

std::string getChildHeadIconUrl(PathId val, const zero::Value& sex) {
  return bySex(sex, "imperialCollege/boy/", "imperialCollege/girl/", val);
}

std::string getChildBabyIconUrl() { return "assetsRes/res/child/baby/1.png"; }

// Type 2 picks the open picture, 3 the empty one, and any other value, a missing number included,
// the default. The case number is one less than val, so 4 uses case 3; below 1 it is fixed at 1,
// which avoids a negative number.
std::string getRewardIcon1Url(double val, const zero::Value& type) {
  const std::optional<double> t = type.asNumber();
  const std::string_view state = t == 2.0 ? "_open.png" : t == 3.0 ? "_empty.png" : "_default.png";
  return around("imperialCollege/box/case", val < 1 ? 1.0 : val - 1, state);
}

std::string getRankIconUrl(double val) { return around("extra/extra", 90 + val, ".png"); }

std::string getServantNormalBgUrl() { return "assetsRes/res/disciple/statusBg/1.png"; }

std::string getServantExileBgUrl() { return "assetsRes/res/exile/1.png"; }

std::string getCourtYardDefaultIconImg() { return "assetsRes/res/courtyard/iconbg.png"; }

// The level comes first in the file name although it is the second parameter: id 7 at level 2
// gives 2-7.jpg. getEventIconImg keeps the order of its parameters and gives 7-2l.png.
std::string getEventBgImg(PathId id, PathId lv) {
  return twoPart("pit/event/", lv, "-", id, ".jpg");
}

std::string getEventIconImg(PathId id, PathId lv) {
  return twoPart("pit/icon/", id, "-", lv, "l.png");
}

std::string getEventStatusImg(PathId type, PathId lv) {
  return twoPart("pit/", lv, "-", type, ".png");
}

std::string getMineTitleImg(PathId id, PathId lv) {
  return twoPart("pit/title/", id, "-", lv, ".png");
}

std::string getBoxState(PathId id, PathId sid) {
  return twoPart("gravekeeper/box/", id, "_", sid, ".png");
}

// Each limit belongs to the lower frame: 5 gives 1, 6 gives 2, 15 gives 3, and everything above 15
// gives 4.
std::string getAcademySkImgUrl(double val) {
  const int frame = val <= 5 ? 1 : val <= 10 ? 2 : val <= 15 ? 3 : 4;
  return around("academy/box/", frame, ".png");
}

// Below 10 the prefix brings the padding zero, so 7 leads to 207 and 12 to 212.
std::string getSkinImgUrl(double val) {
  return around(val < 10 ? "homeSkin/20" : "homeSkin/2", val, ".jpg");
}

namespace {

// The entries of the rows of path_table.def, in its order.
std::span<const HelperDef> pathRuleEntries() {
  // Static, because the returned span only points at the array. Each row of the table becomes one
  // entry by its name alone; the other columns are dropped here.
  static const HelperDef defs[] = {
#define QUORIN_PATH(name, folder, prefix, suffix, extension, arguments) QUORIN_HELPER(name),
#include <quorin/gameui/path_table.def>
#undef QUORIN_PATH
  };
  return defs;
}

}  // namespace

QUORIN_HELPERS(paths, QUORIN_HELPER(getDefaultIconUrl), QUORIN_HELPER(getIconUrl),
               QUORIN_HELPER(getChildMinorIconUrl), QUORIN_HELPER(getChildAdultIconUrl),
               QUORIN_HELPER(getChildUndefinedIconUrl), QUORIN_HELPER(getChildHeadIconUrl),
               QUORIN_HELPER(getChildBabyIconUrl), QUORIN_HELPER(getRewardIcon1Url),
               QUORIN_HELPER(getRankIconUrl), QUORIN_METHOD(getServantNormalBgUrl),
               QUORIN_METHOD(getServantExileBgUrl), pathRuleEntries(),
               QUORIN_HELPER(getCourtYardDefaultIconImg), QUORIN_HELPER(getEventBgImg),
               QUORIN_HELPER(getEventIconImg), QUORIN_HELPER(getEventStatusImg),
               QUORIN_HELPER(getMineTitleImg), QUORIN_HELPER(getBoxState),
               QUORIN_HELPER(getAcademySkImgUrl), QUORIN_HELPER(getSkinImgUrl))

}  // namespace quorin::gameui
