#pragma once
// Asset path builders. Every image path is "assetsRes/res/" + a feature
// folder + "/" + an optional prefix + the id + an optional suffix + ".png" or
// ".jpg". The builders that follow that rule are the rows of path_table.def,
// built by one generic function (buildPath) and exposed here by name; the few
// with a rule of their own (by sex, by type, by level, two-part ids, fixed
// paths) are written out below. Builders check nothing, escape nothing and
// test no file: the loaders (loaders.hpp) do the file test.
//
//   std::string a = quorin::gameui::getServantFullIconUrl(12);
//   // "assetsRes/res/disciple/whole/12.png"
//   std::string b = quorin::gameui::getActTitleUrl(5, "x");
//   // "assetsRes/res/activity/5/titlex.png"
//   const quorin::gameui::PathRule* r = quorin::gameui::findPathRule("getBeastUrl");
//   std::string c = quorin::gameui::buildPath(*r, 3);  // ".../horse/whole/3.png"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <quorin/gameui/adapt.hpp>
#include <quorin/zero/table.hpp>

namespace quorin::gameui {

/// The folder every asset path begins with.
inline constexpr std::string_view kAssetRoot = "assetsRes/res/";

/// The integer types an id may have: all but bool and the character types.
template <class T>
concept IdInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                    !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                    !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

/// An id as a builder writes it: a whole number of the 64-bit range in plain
/// decimal (no leading zeros, no fraction, no exponent; 7.0 gives "7"), any
/// other number as the script layer writes one ("%.14g": 1.5, 1e+20), a text
/// unchanged. It views a text, so it
/// serves as a parameter type only: the text must outlive the call.
class PathId {
 public:
  /// Room for any number written as an id.
  using Buffer = zero::NumberBuffer;

  template <IdInteger T>
  constexpr PathId(T n) noexcept {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Int;
      i_ = n;
    } else {
      kind_ = Kind::UInt;
      u_ = n;
    }
  }
  constexpr PathId(double d) noexcept : kind_(Kind::Real), d_(d) {}
  constexpr PathId(std::string_view s) noexcept : kind_(Kind::Text), s_(s) {}
  constexpr PathId(const char* s) noexcept : PathId(std::string_view(s)) {}
  PathId(const std::string& s) noexcept : PathId(std::string_view(s)) {}

  /// The id as it is written into a path; a number is formatted into `buf`.
  std::string_view write(Buffer& buf) const noexcept;
  /// The id as a text of its own.
  std::string text() const;

 private:
  enum class Kind : std::uint8_t { Int, UInt, Real, Text };
  Kind kind_;
  union {
    std::int64_t i_;
    std::uint64_t u_;
    double d_;
  };
  std::string_view s_;
};

/// One builder that follows the path rule: a line of path_table.def.
struct PathRule {
  std::string_view name;
  std::string_view folder;  ///< below kAssetRoot, without a trailing "/"
  std::string_view prefix;
  std::string_view suffix;
  std::string_view extension;
  /// 1: the id alone; 2: a folder part below `folder`, then the id.
  int arguments;
  // The fixed pieces, joined at compile time: a path is lead + id + tail, or
  // lead + part + middle + id + tail.
  std::string_view lead;
  std::string_view middle;
  std::string_view tail;
};

/// kAssetRoot + folder + "/" + prefix + id + suffix + extension.
/// REQUIRES: rule.arguments == 1.
std::string buildPath(const PathRule& rule, PathId id);
/// kAssetRoot + folder + "/" + part + "/" + prefix + id + suffix + extension.
/// REQUIRES: rule.arguments == 2.
std::string buildPath(const PathRule& rule, PathId part, PathId id);

/// The rows of path_table.def, by name.
enum class PathRuleIndex : std::size_t {
#define QUORIN_PATH(name, folder, prefix, suffix, extension, arguments) name,
#include <quorin/gameui/path_table.def>
#undef QUORIN_PATH
};

/// Every rule, in the order of path_table.def.
inline constexpr PathRule kPathRules[] = {
#define QUORIN_PATH_PIECES1(folder, prefix, suffix, extension) \
  "assetsRes/res/" folder "/" prefix, "", suffix extension
#define QUORIN_PATH_PIECES2(folder, prefix, suffix, extension) \
  "assetsRes/res/" folder "/", "/" prefix, suffix extension
#define QUORIN_PATH(name, folder, prefix, suffix, extension, arguments) \
  {#name,                                                               \
   folder,                                                              \
   prefix,                                                              \
   suffix,                                                              \
   extension,                                                           \
   arguments,                                                           \
   QUORIN_PATH_PIECES##arguments(folder, prefix, suffix, extension)},
#include <quorin/gameui/path_table.def>
#undef QUORIN_PATH
#undef QUORIN_PATH_PIECES1
#undef QUORIN_PATH_PIECES2
};
static_assert(kPathRules[0].lead.starts_with(kAssetRoot));

/// The rule of that name, or null (a builder with a rule of its own has none).
const PathRule* findPathRule(std::string_view name);

// One function per row: getServantFullIconUrl(id), getActTitleUrl(type, val), ...
#define QUORIN_PATH_FN1(name)                                                        \
  inline std::string name(PathId id) {                                               \
    return buildPath(kPathRules[static_cast<std::size_t>(PathRuleIndex::name)], id); \
  }
#define QUORIN_PATH_FN2(name)                                                              \
  inline std::string name(PathId part, PathId id) {                                        \
    return buildPath(kPathRules[static_cast<std::size_t>(PathRuleIndex::name)], part, id); \
  }
#define QUORIN_PATH(name, folder, prefix, suffix, extension, arguments) \
  QUORIN_PATH_FN##arguments(name)
#include <quorin/gameui/path_table.def>
#undef QUORIN_PATH
#undef QUORIN_PATH_FN1
#undef QUORIN_PATH_FN2

// Builders with a rule of their own.

/// "assetsRes/res/material/material63.png".
std::string getDefaultIconUrl();
/// The default icon for a missing `val`, else ".../package/itemicon/" + val +
/// ".png" (0 and "" are ids).
std::string getIconUrl(std::optional<PathId> val = std::nullopt);
/// By sex (the number 1 a boy, 2 a girl): ".../child/weichengnian/boy|girl/" +
/// val + ".png"; any other sex (a text, nil) gives "".
std::string getChildMinorIconUrl(PathId val, const zero::Value& sex);
/// By sex: ".../child/chengnian/boy|girl/" + val + ".png"; else "".
std::string getChildAdultIconUrl(PathId val, const zero::Value& sex);
/// The same as getChildAdultIconUrl.
std::string getChildUndefinedIconUrl(PathId val, const zero::Value& sex);
/// By sex: ".../imperialCollege/boy|girl/" + val + ".png"; else "".
std::string getChildHeadIconUrl(PathId val, const zero::Value& sex);
/// "assetsRes/res/child/baby/1.png".
std::string getChildBabyIconUrl();
/// ".../imperialCollege/box/case" + index + "_" + state + ".png": index 1 when
/// val < 1, else val - 1; state "open" for type 2, "empty" for type 3 and
/// "default" for any other type (1 or nil in the callers' domain).
std::string getRewardIcon1Url(double val, const zero::Value& type = {});
/// ".../extra/extra" + (90 + val) + ".png".
std::string getRankIconUrl(double val);
/// "assetsRes/res/disciple/statusBg/1.png" (method form in the table).
std::string getServantNormalBgUrl();
/// "assetsRes/res/exile/1.png" (method form in the table).
std::string getServantExileBgUrl();
/// "assetsRes/res/courtyard/iconbg.png".
std::string getCourtYardDefaultIconImg();
/// ".../pit/event/" + lv + "-" + id + ".jpg" (the level first).
std::string getEventBgImg(PathId id, PathId lv);
/// ".../pit/icon/" + id + "-" + lv + "l.png".
std::string getEventIconImg(PathId id, PathId lv);
/// ".../pit/" + lv + "-" + type + ".png".
std::string getEventStatusImg(PathId type, PathId lv);
/// ".../pit/title/" + id + "-" + lv + ".png".
std::string getMineTitleImg(PathId id, PathId lv);
/// ".../gravekeeper/box/" + id + "_" + sid + ".png".
std::string getBoxState(PathId id, PathId sid);
/// ".../academy/box/" + frame + ".png": frame 1 up to level 5, 2 up to 10, 3
/// up to 15, 4 above (each bound in the lower band).
std::string getAcademySkImgUrl(double val);
/// ".../homeSkin/20" + val + ".jpg" below 10, else ".../homeSkin/2" + val + ".jpg".
std::string getSkinImgUrl(double val);

namespace adapt_detail {
/// A table argument as an id: a number or a text; anything else (nil
/// included) fails the call.
template <>
struct Arg<PathId> {
  static constexpr std::string_view kind = "id";
  static PathId from(const Value& v, std::string_view h, std::size_t i) {
    if (auto t = v.asText()) return PathId(*t);
    if (auto n = v.asInteger()) return PathId(*n);
    if (auto d = v.asNumber()) return PathId(*d);
    badArgument(h, i, "a number or a text", v);
  }
};
}  // namespace adapt_detail

}  // namespace quorin::gameui
