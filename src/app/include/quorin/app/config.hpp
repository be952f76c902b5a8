#pragma once
// The app's settings table `Config` and the language pack.

#include <map>
#include <string>
#include <string_view>

#include <quorin/zero/value.hpp>

namespace quorin::app {

/// The settings table. `checkSkin` selects the skin set: nil (absent), a
/// number, a text of digits (or, as a host may leave it, false).
struct Config {
  zero::Value checkSkin;
};

/// The language pack: texts by key.
class LanguagePack {
 public:
  /// The text of `key`, or the key itself when the pack has no entry.
  std::string lang(std::string_view key) const;
  void set(std::string key, std::string text) { entries_[std::move(key)] = std::move(text); }
  void clear() { entries_.clear(); }
  const std::map<std::string, std::string, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace quorin::app
