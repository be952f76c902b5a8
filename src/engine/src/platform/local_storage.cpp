/*
 * Keeps boolean flags by string key in one SQLite table, through three statements prepared once
 * per connection and reused. A store with a path opens its database in the constructor; one with
 * an empty path waits for the first write, and until then reads answer false and listings are
 * empty. Each operation resets its statement through a scope guard, so the next one finds it
 * ready. Failures are thrown as Error.
 */
#include <quorin/engine/platform/local_storage.hpp>

#include <sqlite3.h>

#include <string_view>

#include <quorin/error.hpp>
#include <quorin/quote_text.hpp>

namespace quorin::engine::platform {

namespace {

// A key as messages quote it: whole when short, else its first bytes and its length.
std::string quoted(std::string_view key) { return quoteText(key, '"', 32); }

}  // namespace

struct SqliteLocalStorage::Db {
  sqlite3* handle = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* all = nullptr;
  std::string where;  // for messages

  ~Db() {
    // Statements go before the connection: sqlite3_close refuses while any is left. Null is a
    // no-op for both calls, so a Db whose open threw halfway is cleaned up too.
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
  // Binds `key` to the first parameter of `s` whole, or throws before the
  // statement runs: a key longer than the connection takes is refused.
  void bindKey(sqlite3_stmt* s, std::string_view key, const char* doing) {
    const auto limit = static_cast<std::size_t>(sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, -1));
    if (key.size() > limit)
      throw Error("local storage " + where + ": cannot " + doing + " " + quoted(key) +
                  ": a key is at most " + std::to_string(limit) + " bytes");
    // A view's data may be null when it is empty; null would bind SQL NULL.
    if (sqlite3_bind_text64(s, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
      fail(std::string("cannot ") + doing + " " + quoted(key));
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &s, nullptr) != SQLITE_OK) fail(sql);
    return s;
  }

  void open(const std::string& path) {
    where = path.empty() ? "(in memory)" : "\"" + path + "\"";
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // A failed open usually still sets the handle, which is how fail can read its message and the
    // destructor can close it.
    if (sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &handle, flags, nullptr) !=
        SQLITE_OK)
      fail("cannot open");
    // A lock held by another connection is waited for up to 2000 ms before the call fails as busy.
    sqlite3_busy_timeout(handle, 2000);
    if (!path.empty()) {
      exec("PRAGMA journal_mode=WAL");
      exec("PRAGMA synchronous=FULL");
    }
    // The table must exist before the statements below are prepared, since preparing resolves its
    // name and columns.
    exec(
        "CREATE TABLE IF NOT EXISTS flags (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
    get = prepare("SELECT value FROM flags WHERE key = ?1");
    // A key already present has its value replaced instead of violating the primary key.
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
    // A SELECT left on a row would keep its read transaction open. Resetting keeps the bindings,
    // so they are cleared separately.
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
    // Stored only once open has succeeded; after a throw db_ stays null and the next write tries
    // again.
    db_ = std::move(d);
  }
  return *db_;
}

bool SqliteLocalStorage::getBool(std::string_view key) const {
  if (!db_) return false;  // an in-memory store nothing was written to
  Reset r{db_->get};
  db_->bindKey(db_->get, key, "read");
  const int rc = sqlite3_step(db_->get);
  // The key is unique, so one step is enough. A missing key ends in SQLITE_DONE and reads as
  // false, just like a stored 0.
  if (rc == SQLITE_ROW) return sqlite3_column_int(db_->get, 0) != 0;
  if (rc != SQLITE_DONE) db_->fail("cannot read " + quoted(key));
  return false;
}

void SqliteLocalStorage::setBool(std::string_view key, bool value) {
  Db& d = db();
  Reset r{d.put};
  d.bindKey(d.put, key, "write");
  if (sqlite3_bind_int(d.put, 2, value ? 1 : 0) != SQLITE_OK) d.fail("cannot write " + quoted(key));
  if (sqlite3_step(d.put) != SQLITE_DONE) d.fail("cannot write " + quoted(key));
}

std::vector<std::pair<std::string, bool>> SqliteLocalStorage::entries() const {
  std::vector<std::pair<std::string, bool>> out;
  if (!db_) return out;
  Reset r{db_->all};
  int rc;
  while ((rc = sqlite3_step(db_->all)) == SQLITE_ROW) {
    // The text is fetched before its byte count, and copied because the next step invalidates the
    // pointer. Using the count keeps keys with embedded zero bytes whole.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(db_->all, 0));
    const int n = sqlite3_column_bytes(db_->all, 0);
    out.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(n)),
                     sqlite3_column_int(db_->all, 1) != 0);
  }
  if (rc != SQLITE_DONE) db_->fail("cannot list the keys");
  return out;
}

}  // namespace quorin::engine::platform
