#include <quorin/engine/platform/local_storage.hpp>

#include <sqlite3.h>

#include <quorin/error.hpp>

namespace quorin::engine::platform {

struct SqliteLocalStorage::Db {
  sqlite3* handle = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* all = nullptr;
  std::string where;  // for messages

  ~Db() {
    sqlite3_finalize(get);
    sqlite3_finalize(put);
    sqlite3_finalize(all);
    sqlite3_close(handle);
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw Error("local storage " + where + ": " + what + ": " +
                (handle ? sqlite3_errmsg(handle) : "out of memory"));
  }
  void exec(const char* sql) {
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &s, nullptr) != SQLITE_OK) fail(sql);
    return s;
  }

  void open(const std::string& path) {
    where = path.empty() ? "(in memory)" : "\"" + path + "\"";
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &handle, flags, nullptr) !=
        SQLITE_OK)
      fail("cannot open");
    sqlite3_busy_timeout(handle, 2000);
    if (!path.empty()) {
      exec("PRAGMA journal_mode=WAL");
      exec("PRAGMA synchronous=FULL");
    }
    exec(
        "CREATE TABLE IF NOT EXISTS flags (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
    get = prepare("SELECT value FROM flags WHERE key = ?1");
    put = prepare(
        "INSERT INTO flags (key, value) VALUES (?1, ?2) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    all = prepare("SELECT key, value FROM flags ORDER BY key");
  }
};

namespace {

// Resets a statement when the scope ends, whatever happened.
struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};

}  // namespace

SqliteLocalStorage::SqliteLocalStorage() = default;

SqliteLocalStorage::SqliteLocalStorage(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  db_ = std::make_unique<Db>();
  db_->open(path_);
}

SqliteLocalStorage::~SqliteLocalStorage() = default;

SqliteLocalStorage::Db& SqliteLocalStorage::db() {
  if (!db_) {
    auto d = std::make_unique<Db>();
    d->open(path_);
    db_ = std::move(d);
  }
  return *db_;
}

bool SqliteLocalStorage::getBool(std::string_view key) const {
  if (!db_) return false;  // an in-memory store nothing was written to
  Reset r{db_->get};
  sqlite3_bind_text(db_->get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(db_->get);
  if (rc == SQLITE_ROW) return sqlite3_column_int(db_->get, 0) != 0;
  if (rc != SQLITE_DONE) db_->fail("cannot read \"" + std::string(key) + "\"");
  return false;
}

void SqliteLocalStorage::setBool(std::string_view key, bool value) {
  Db& d = db();
  Reset r{d.put};
  sqlite3_bind_text(d.put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(d.put, 2, value ? 1 : 0);
  if (sqlite3_step(d.put) != SQLITE_DONE) d.fail("cannot write \"" + std::string(key) + "\"");
}

std::vector<std::pair<std::string, bool>> SqliteLocalStorage::entries() const {
  std::vector<std::pair<std::string, bool>> out;
  if (!db_) return out;
  Reset r{db_->all};
  int rc;
  while ((rc = sqlite3_step(db_->all)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(db_->all, 0));
    const int n = sqlite3_column_bytes(db_->all, 0);
    out.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(n)),
                     sqlite3_column_int(db_->all, 1) != 0);
  }
  if (rc != SQLITE_DONE) db_->fail("cannot list the keys");
  return out;
}

}  // namespace quorin::engine::platform
