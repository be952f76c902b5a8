#pragma once
// Number, time and text formatting, random draws, grid and label placement,
// and the literal reader as a helper. The helpers keep no state: random draws
// come from the current app's random source, times from its local time and
// texts from its language pack.
//
//   quorin::gameui::showTime(3661);          // "1" hour "1" minute, in the pack's units
//   quorin::gameui::getChineseNum(1001);     // "一千零一"
//   quorin::gameui::getFormatValue(1.15);    // 1.15
//   quorin::gameui::strToTable("{r = 255}"); // the table {r = 255}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <quorin/engine/node.hpp>
#include <quorin/gameui/adapt.hpp>
#include <quorin/gameui/literal.hpp>

namespace quorin::gameui {

/// A duration of `seconds` (0 or more; rounded up) as at most two units:
/// days and hours, hours and minutes, minutes and seconds, or seconds,
/// each number in plain decimal followed by its unit ("time.tian",
/// "time.xiaoshi", "time.fen", "time.miao" of the language pack). Below 0
/// and NaN count as 0; the duration is capped at 9e18 seconds, so anything
/// longer (up to infinity) shows as 104166666666666 days and 16 hours.
std::string showTime(double seconds);

/// `num` cut to `digits` decimals (missing or negative counts as 0, a
/// fraction is floored), by its shortest decimal form, so 1.15 cut to two
/// decimals stays 1.15. Anything but a number is returned unchanged.
Value GetPreciseDecimal(const Value& num, const Value& digits);
/// A number cut to two decimals: below 0 gives 0, above 0 and below 1
/// gives 1.
double getFormatValue(double value);

/// Places the children of `box`, in order, at the centres of a grid of
/// cells `itemWidth` by `itemHeight` centred in the box; `dirHor` true
/// fills each row from the right. A box narrower than one cell (or a null
/// box) is left unchanged.
void layoutBox(const engine::Node::Ptr& box, double itemWidth, double itemHeight, bool dirHor);

/// A whole number from 0 to 9999 in Chinese numerals ("" for 0, 十 for 10,
/// 一百十 for 110), with one 零 for each run of zeros between written
/// places (1001 gives 一千零一). Outside 0 to 9999: "".
std::string getChineseNum(std::int64_t num);

/// A new table (or record) with the same top-level entries; nested values
/// are shared. Other values are returned as they are.
Value shallow_copy(const Value& orig);

/// Fills the missing `time` (0.8), `x` (1) and `y` (1) of the table `args`
/// in place, or of a new table when `args` is nil, and returns it. Any other
/// value is returned unchanged.
Value checkValid(const Value& args);

/// The language pack's text for `key` (nil counts as "") read as a number
/// when the pack has an entry (nil when that entry is no number), else
/// `default_num`.
Value toNumber(const Value& key, const Value& default_num);

/// The most characters getCharNum makes and numbers randomx draws in one
/// call; a larger count is a wrong argument (quorin::Error).
inline constexpr std::int64_t kMaxDrawCount = 100'000;

/// A random text of `total_num` characters: min(number_num, total_num)
/// digits, the rest lower-case letters, in random order ("" for a total of 0
/// or less). Throws quorin::Error for a total above kMaxDrawCount.
std::string getCharNum(std::int64_t number_num, std::int64_t total_num);

/// A new list of the list part of the table `t` in random order; `t` is left
/// with an empty list part. Anything but a table gives nil.
Value shuffle(const Value& t);

/// `cnt` different whole numbers from m to n, in the order first drawn; the
/// empty list when cnt is 0 or less or exceeds n - m + 1. Repeated draws are
/// skipped. Throws quorin::Error for any other cnt above kMaxDrawCount.
Value randomx(std::int64_t m, std::int64_t n, std::int64_t cnt);

/// The display length of a UTF-8 text: 1 per ASCII character, 2 per other.
std::int64_t strlen(std::string_view str);

/// The epoch timestamp of the local date "YYYYMMDD" (the first eight
/// characters of `str`) at hour `h` (12 when missing), minute `m` and second
/// `s` (0 when missing) of the device's zone; out-of-range values carry
/// over. Nil when `str` does not begin with eight digits.
std::optional<std::int64_t> reallyTime(std::string_view str, std::optional<std::int64_t> h,
                                       std::optional<std::int64_t> m,
                                       std::optional<std::int64_t> s);

/// `val` wrapped at its bounds: below `min` gives `max`, above `max` gives
/// `min`, else `val`. Values that are not numbers are returned unchanged.
Value numberRound(const Value& val, const Value& min, const Value& max);

/// The literal value the text `str` holds (see literal.hpp); nil when `str`
/// is no text or holds no literal.
Value strToTable(const Value& str);

/// The hours to add to the device's local time to get the time of UTC+8:
/// 8 minus the zone's signed offset in hours (whole minutes) at the epoch
/// instant, so UTC-5 gives 13.
double setTimeOffset();

/// The node's position converted by its parent into world coordinates (a
/// node without a parent: its own position). Nothing for a null node.
Results getSit(const engine::Node::Ptr& node);
/// The world position of the node's top-most ancestor below the root (the
/// ancestor whose parent has no parent); for a node whose parent is the
/// root, the node's own world position; for a node without a parent, its own
/// position. Nothing for a null node.
Results getTopParentSit(const engine::Node::Ptr& node);

/// A new list of shallow copies of the servants of the list
/// `servantList`: those not exiling first, then those whose `isExiling` is
/// true, each group in list order. Anything but a table gives nil.
Value servantExileSort(const Value& servantList);

/// Places the node `val` right of the label `key`: anchor (0, 0.5), at the
/// key's right edge plus the gap `sp` (20 when missing), both scaled by the
/// key's x scale, at the key's y. Null nodes: nothing.
void resetPosByText(const engine::Node::Ptr& key, const engine::Node::Ptr& val,
                    std::optional<double> sp);

}  // namespace quorin::gameui
