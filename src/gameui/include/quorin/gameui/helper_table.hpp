#pragma once
// The helper table `UICommon`: every helper by name, for callers that work
// with script-layer values. It is made once, on first use, shared by every
// caller, and holds no data. C++ code calls the helpers themselves
// (quorin::gameui::loadExternalTexture, ...); the table holds their adapters
// (adapt.hpp).
//
// Adding helpers: write them as plain functions in a file of their concern
// (src/gameui/src/<concern>.cpp, declared in include/quorin/gameui/<concern>.hpp),
// list them at the end of that file
//
//   QUORIN_HELPERS(paths,
//       QUORIN_HELPER(getIconUrl),
//       QUORIN_METHOD(getServantNormalBgUrl))   // called in method form
//
// and name the group once in src/gameui/src/helper_groups.hpp (the build
// takes the group's source from that list). The table holds the groups in
// that list's order and each group's entries in order. An entry whose name
// is not the C++ function's is QUORIN_HELPER_AS(function, name).
//
//   const auto& ui = quorin::gameui::HelperTable::get();
//   ui->call("loadExternalTexture", {imgValue, zero::Value("a.png")});
//   ui->callMethod("showTime", {zero::Value(90)});  // the table goes first

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/gameui/adapt.hpp>

namespace quorin::gameui {

class HelperTable final : public zero::Object, public std::enable_shared_from_this<HelperTable> {
 public:
  /// The one table. Throws quorin::Error when two entries share a name.
  static const std::shared_ptr<HelperTable>& get();
  std::string_view typeName() const override { return "UICommon"; }

  /// Every entry, in table order.
  std::span<const HelperDef> entries() const { return entries_; }
  /// The entry of that name, or null.
  const HelperDef* find(std::string_view name) const;
  /// Calls a helper with the arguments as a script passes them: a helper of
  /// method form takes the table as its first argument and skips it.
  /// Throws quorin::Error for an unknown name or a bad argument.
  Results call(std::string_view name, std::span<const Value> args) const;
  Results call(std::string_view name, std::initializer_list<Value> args) const {
    return call(name, std::span<const Value>(args.begin(), args.size()));
  }
  /// Calls a helper in method form: the table goes ahead of `args`.
  Results callMethod(std::string_view name, std::span<const Value> args) const;
  Results callMethod(std::string_view name, std::initializer_list<Value> args) const {
    return callMethod(name, std::span<const Value>(args.begin(), args.size()));
  }

  /// Builds a table of the given entries; the one table uses every group.
  explicit HelperTable(std::vector<HelperDef> entries);

 private:
  std::vector<HelperDef> entries_;
  std::map<std::string_view, std::size_t> index_;
};

/// The entry as `quorin ui --list` shows it: the name, the parameters' kinds
/// in parentheses ("optional " before one that nil may stand for), " method"
/// for a helper of method form (the table's own first argument is not
/// shown), a tab and the header that declares the helper:
/// "getCharNum(number, number) method\t<quorin/gameui/formatting.hpp>".
std::string describe(const HelperDef& d);

}  // namespace quorin::gameui
