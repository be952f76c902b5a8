#pragma once
// Local storage: a persistent boolean store by text key. A key never written
// reads false.
//
//   quorin::engine::platform::SqliteLocalStorage store("/var/app/local.db");
//   store.setBool("dressOff42", true);  // committed when the call returns
//   bool off = store.getBool("dressOff42");

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorin::engine::platform {

/// The interface the helpers use; the host may supply its own.
class LocalStorage {
 public:
  virtual ~LocalStorage() = default;
  /// The value stored under `key`; false when the key was never written.
  virtual bool getBool(std::string_view key) const = 0;
  /// Stores `value` under `key`, durably before it returns.
  virtual void setBool(std::string_view key, bool value) = 0;
  /// Every stored key and value, in key order.
  virtual std::vector<std::pair<std::string, bool>> entries() const = 0;
};

/// The default store, on SQLite. With a file name the database lives in that
/// file in write-ahead-log mode, each write its own committed transaction, so
/// a crash loses no write that returned and leaves a file that opens. Without
/// one it lives in memory, opened by the first write (a store never written
/// to costs no database). Errors of the database become quorin::Error
/// naming the file.
class SqliteLocalStorage final : public LocalStorage {
 public:
  /// In memory.
  SqliteLocalStorage();
  /// In the file `path`, made when missing. Throws quorin::Error when the
  /// file cannot be opened as a database.
  explicit SqliteLocalStorage(std::string path);
  ~SqliteLocalStorage() override;
  SqliteLocalStorage(const SqliteLocalStorage&) = delete;
  SqliteLocalStorage& operator=(const SqliteLocalStorage&) = delete;

  bool getBool(std::string_view key) const override;
  void setBool(std::string_view key, bool value) override;
  std::vector<std::pair<std::string, bool>> entries() const override;

  /// The file name, or "" in memory.
  const std::string& path() const { return path_; }

 private:
  struct Db;
  Db& db();  // opens the in-memory database on first use
  std::string path_;
  std::unique_ptr<Db> db_;
};

}  // namespace quorin::engine::platform
