/*
 * Gathers the helpers of all groups into one table and calls them by name. The group list is
 * expanded twice, once to declare each group's function and once to collect its entries, so a
 * group added there needs no change here. Calls go through find, and callMethod adds the table
 * itself as first argument before it uses call.
 */
#include <quorin/gameui/helper_table.hpp>

#include <string>

#include <quorin/error.hpp>

#include "helper_groups.hpp"

namespace quorin::gameui {

#define QUORIN_DECLARE_GROUP(group) std::span<const HelperDef> helpers_##group();
QUORIN_HELPER_GROUPS(QUORIN_DECLARE_GROUP)
#undef QUORIN_DECLARE_GROUP

HelperTable::HelperTable(std::vector<HelperDef> entries) : entries_(std::move(entries)) {
  // The index stores positions in entries_. emplace refuses a name already present, so a duplicate
  // stops construction instead of hiding a helper.
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!index_.emplace(entries_[i].name, i).second)
      throw Error("UICommon: two helpers are named \"" + std::string(entries_[i].name) + "\"");
}

const std::shared_ptr<HelperTable>& HelperTable::get() {
  // Built on the first call and shared afterwards. If a duplicate name throws, the static stays
  // unset and the next call tries again.
  static const std::shared_ptr<HelperTable> table = [] {
    std::vector<HelperDef> all;
#define QUORIN_ADD_GROUP(group) \
  for (const HelperDef& d : helpers_##group()) all.push_back(d);
    QUORIN_HELPER_GROUPS(QUORIN_ADD_GROUP)
#undef QUORIN_ADD_GROUP
    return std::make_shared<HelperTable>(std::move(all));
  }();
  return table;
}

// The pointer leads into entries_, so it must not outlive the table.
const HelperDef* HelperTable::find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

Results HelperTable::call(std::string_view name, std::span<const Value> args) const {
  const HelperDef* d = find(name);
  if (!d) throw Error("UICommon has no helper \"" + std::string(name) + "\"");
  return d->call(args);
}

Results HelperTable::callMethod(std::string_view name, std::span<const Value> args) const {
  std::vector<Value> all;
  all.reserve(args.size() + 1);
  // The table itself, or nil for a table not held by a shared pointer.
  all.emplace_back(std::const_pointer_cast<HelperTable>(weak_from_this().lock()));
  all.insert(all.end(), args.begin(), args.end());
  return call(name, all);
}

// Gives, for example, "f(a, optional b) method", then a tab and the header in angle brackets.
std::string describe(const HelperDef& d) {
  std::string out(d.name);
  out += '(';
  for (std::size_t i = 0; i < d.params.size(); ++i) {
    if (i > 0) out += ", ";
    if (d.params[i].optional) out += "optional ";
    out += d.params[i].kind;
  }
  out += ')';
  if (d.method) out += " method";
  out += "\t<";
  out += d.header;
  out += '>';
  return out;
}

}  // namespace quorin::gameui
