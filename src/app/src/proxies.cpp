/*
 * Answers configuration, switch and dress lookups from maps held in memory. Text and number ids
 * are first turned into one string key, so both kinds search the same maps. A miss gives an empty
 * Value, except in the kind-and-id lookup, which builds a new table.
 */
#include <quorin/app/proxies.hpp>

#include <cmath>

#include <quorin/zero/table.hpp>

namespace quorin::app {

std::optional<std::string> idKey(const Value& id) {
  if (auto t = id.asText()) return std::string(*t);
  // NaN and infinite numbers get no key, so byId treats them as a miss.
  if (auto n = id.asNumber(); n && std::isfinite(*n)) return zero::textOf(id);
  return std::nullopt;
}

namespace {

Value byId(const RowsById& rows, const Value& id) {
  auto key = idKey(id);
  if (!key) return Value();
  auto it = rows.find(*key);
  return it == rows.end() ? Value() : it->second;
}

}  // namespace

Value MemoryPlayerProxy::getUserHeadConf(const Value& id) const { return byId(headConf, id); }
Value MemoryPlayerProxy::getUserFrameConf(const Value& id) const { return byId(frameConf, id); }

Value MemoryPlayerProxy::getConf(std::string_view sheet, std::string_view key,
                                 const Value& value) const {
  auto s = conf.find(sheet);
  if (s == conf.end()) return Value();
  // Uses the map key, not the row's own "id" field; other columns need the scan below, which
  // returns the first match.
  if (key == "id") return byId(s->second, value);
  for (const auto& [id, row] : s->second)
    if (zero::Table::sameKey(zero::fieldOf(row, Value(key)), value)) return row;
  return Value();
}

Value MemorySwitchProxy::getSwitch(std::string_view name) const {
  auto it = switches.find(name);
  return it == switches.end() ? Value() : it->second;
}

Value MemoryDressProxy::getWifeDressByDid(const Value& did) const { return byId(wifeDress, did); }
Value MemoryDressProxy::getServantDressByDid(const Value& did) const {
  return byId(servantDress, did);
}
Value MemoryWifeProxy::getCurrentDressedSkin(const Value& id) const { return byId(dressed, id); }
Value MemoryServantProxy::getCurrentDressedSkin(const Value& id) const { return byId(dressed, id); }

Value MemoryUniverseProxy::getSomeByKindAndId(const Value& kind, const Value& id) {
  // A key names the pair whose kind ends at its first dash past the first
  // character: a kind with a dash beyond its sign is in no key.
  const auto k = idKey(kind);
  const auto i = idKey(id);
  // Searching from position 1 skips a sign: kind -1 with id 5 looks up "-1-5". Kind "a-b" is
  // refused, since with id "c" it would share "a-b-c" with kind "a" and id "b-c".
  if (k && i && !k->empty() && k->find('-', 1) == std::string::npos)
    if (auto it = items.find(*k + "-" + *i); it != items.end()) return it->second;
  // The new table is not stored in items, so repeated misses return separate tables.
  zero::TableRef fresh = zero::Table::make();
  fresh->set("kind", kind);
  fresh->set("id", id);
  return Value(fresh);
}

MemoryAwardProxy::MemoryAwardProxy() : list(zero::Table::make()) {}

}  // namespace quorin::app
