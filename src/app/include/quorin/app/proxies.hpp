#pragma once
// The seven game proxies the helpers reach through the facade: one interface
// each, which the host implements, and an in-memory implementation whose
// state tests and tools set.
//
// Answers are script-layer values: records, tables, numbers, texts or nil.
// Rows are found by the text form of the id a caller passes (5 and "5" find
// the same row).
//
//   quorin::app::MemorySwitchProxy sw;
//   sw.switches["isShowNewTitle"] = 1;
//   sw.getSwitch("isShowNewTitle");  // 1; an unset name gives nil

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quorin/zero/value.hpp>

namespace quorin::app {

using zero::Value;

/// The text key of an id: a text as it stands, a finite number as the script
/// layer writes it (zero::numberText: 5 and 5.0 give "5", 0.1 gives "0.1");
/// nullopt for any other value.
std::optional<std::string> idKey(const Value& id);

/// Rows by id text.
using RowsById = std::map<std::string, Value, std::less<>>;

/// Base of every proxy.
class Proxy {
 public:
  virtual ~Proxy() = default;
};

/// "game.player.PlayerProxy"
class PlayerProxy : public Proxy {
 public:
  /// The logged-in player's record; nil before login.
  virtual Value user() const = 0;
  /// The version record, or nil.
  virtual Value banben() const = 0;
  /// The head-picture row of a head id, or nil.
  virtual Value getUserHeadConf(const Value& id) const = 0;
  /// The head-frame row of a frame id, or nil.
  virtual Value getUserFrameConf(const Value& id) const = 0;
  /// The row of `sheet` whose field `key` equals `value`, or nil.
  virtual Value getConf(std::string_view sheet, std::string_view key, const Value& value) const = 0;
};

/// "game.switch.GobalSwitchProxy"
class SwitchProxy : public Proxy {
 public:
  /// The value of a server switch; nil when the server sent none.
  virtual Value getSwitch(std::string_view name) const = 0;
  /// The VIP art generation (2 selects the new badges).
  virtual Value isNewVip() const = 0;
};

/// "game.dress.DressProxy"
class DressProxy : public Proxy {
 public:
  /// The row of a dress id in the wife / servant dress sheet, or nil.
  virtual Value getWifeDressByDid(const Value& did) const = 0;
  virtual Value getServantDressByDid(const Value& did) const = 0;
};

/// "game.wife.WifeProxy" and "game.servant.ServantProxy"
class DressedSkinProxy : public Proxy {
 public:
  /// The dress worn by a wife or servant of this id: nil, or a record with
  /// `id` (nil or 0 when none is worn) and `step`.
  virtual Value getCurrentDressedSkin(const Value& id) const = 0;
};
class WifeProxy : public DressedSkinProxy {};
class ServantProxy : public DressedSkinProxy {};

/// "game.universe.UniverseProxy"
class UniverseProxy : public Proxy {
 public:
  /// An item record of that kind and id, never nil; the caller may change it.
  virtual Value getSomeByKindAndId(const Value& kind, const Value& id) = 0;
};

/// "game.popup.AwardProxy"
class AwardProxy : public Proxy {
 public:
  /// The awards waiting to be shown: a list the caller may change in place.
  virtual Value& awards() = 0;
};

// --- in-memory implementations --------------------------------------------

class MemoryPlayerProxy final : public PlayerProxy {
 public:
  Value userRecord;
  Value banbenRecord;
  RowsById headConf, frameConf;
  /// Rows of each sheet by their `id` text.
  std::map<std::string, RowsById, std::less<>> conf;

  Value user() const override { return userRecord; }
  Value banben() const override { return banbenRecord; }
  Value getUserHeadConf(const Value& id) const override;
  Value getUserFrameConf(const Value& id) const override;
  /// Key "id" finds the row by id text; another key field compares each
  /// row's field with `value` (numbers by value, texts by text).
  Value getConf(std::string_view sheet, std::string_view key, const Value& value) const override;
};

class MemorySwitchProxy final : public SwitchProxy {
 public:
  std::map<std::string, Value, std::less<>> switches;
  Value newVip;

  Value getSwitch(std::string_view name) const override;
  Value isNewVip() const override { return newVip; }
};

class MemoryDressProxy final : public DressProxy {
 public:
  RowsById wifeDress, servantDress;
  Value getWifeDressByDid(const Value& did) const override;
  Value getServantDressByDid(const Value& did) const override;
};

class MemoryWifeProxy final : public WifeProxy {
 public:
  RowsById dressed;  ///< by wife id
  Value getCurrentDressedSkin(const Value& id) const override;
};

class MemoryServantProxy final : public ServantProxy {
 public:
  RowsById dressed;  ///< by servant id
  Value getCurrentDressedSkin(const Value& id) const override;
};

class MemoryUniverseProxy final : public UniverseProxy {
 public:
  /// Records by "kind-id": the id keys of the kind and the id (see idKey)
  /// joined by a dash. A key is read as one pair, its kind ending at the
  /// first dash past its first character ("1-2-3" is kind 1, id "2-3";
  /// "-1-3" is kind -1, id 3). An unlisted pair gives a fresh record
  /// {kind, id}, as does a kind or id with no id key (nil, NaN, a boolean),
  /// an empty kind, or one with a dash past its first character.
  RowsById items;
  Value getSomeByKindAndId(const Value& kind, const Value& id) override;
};

class MemoryAwardProxy final : public AwardProxy {
 public:
  /// An empty list at first.
  MemoryAwardProxy();
  Value list;
  Value& awards() override { return list; }
};

}  // namespace quorin::app
