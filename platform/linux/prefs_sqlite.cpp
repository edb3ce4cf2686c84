/*
 * Keeps preferences as rows of an SQLite table and routes secret keys to the secret store instead.
 * The constructor opens the database, prepares four statements that later calls reuse, and then
 * moves old secrets out of the file. Reads go through Lookup(), single-value writes through
 * Upsert() and RunWrite(), and a Reset guard makes the shared statement ready for its next use. A
 * row must therefore be finished with before the same statement is used again.
 */
#include "platform/linux/prefs_sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/linux/private_files.h"
#include "platform/log.h"

namespace kestrova {
namespace {

// A name added here is also cleared out of existing files at the next open, by
// MoveSecretsOutOfFile().
const char* const kSecretKeys[] = {"api_key"};

// Resets a looked-up row's statement when it goes out of scope.
struct Reset {
  // nullptr when the lookup found nothing; Holds() and the destructor both accept that.
  sqlite3_stmt* stmt;
  // Whether the row was found and is stored as `kind`.
  bool Holds(const char* kind) const {
    const char* stored = stmt ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : nullptr;
    return stored && std::strcmp(stored, kind) == 0;
  }
  ~Reset() {
    if (stmt) {
      // Resetting ends the read that a stepped SELECT keeps open. It also invalidates pointers
      // from sqlite3_column_text(), so getters copy the text before the guard goes out of scope.
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
  }
};

// The preference file holds the session; keep it private to the user from the first byte.

}  // namespace

bool IsSecretPrefKey(const std::string& key) {
  for (const char* k : kSecretKeys)
    if (key == k) return true;
  return false;
}

// An empty folder gives a relative name, hence a file in the current directory. A trailing slash
// is not doubled: "/data/" becomes "/data/prefs.sqlite".
std::string SqlitePrefStore::PathInFolder(const std::string& folder) {
  if (folder.empty()) return "prefs.sqlite";
  return folder.back() == '/' ? folder + "prefs.sqlite" : folder + "/prefs.sqlite";
}

SqlitePrefStore::SqlitePrefStore(const std::string& path, SecretStore& secrets) : secrets_(secrets) {
  // Has to precede the open: the file then already exists with private permissions, and SQLite
  // does not create it with the process's default ones.
  MakePrivateDatabase(path);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when the open fails; it carries the message and
    // still has to be closed. Without a handle, only the result code can be turned into text.
    error_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return;
  }
  db_ = db;
  // Waits up to two seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  // synchronous=FULL: a committed write is on disk before the setter returns.
  // secure_delete: a secret moved out of an old file leaves no copy in free pages.
  if (!Exec("PRAGMA synchronous=FULL") || !Exec("PRAGMA secure_delete=ON") ||
      !Exec("CREATE TABLE IF NOT EXISTS prefs ("
            "key TEXT PRIMARY KEY NOT NULL, "
            "kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')), "
            "value)")) {
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  select_ = Prepare("SELECT kind, value FROM prefs WHERE key = ?1");
  upsert_ = Prepare(
      "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  delete_ = Prepare("DELETE FROM prefs WHERE key = ?1");
  deleteAll_ = Prepare("DELETE FROM prefs");
  // All or nothing: a non-null db_ means that all four statements exist, which is why the other
  // methods test db_ alone.
  if (!select_ || !upsert_ || !delete_ || !deleteAll_) {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    select_ = upsert_ = delete_ = deleteAll_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // Comes last because it needs the prepared statements, and secure_delete must already be on when
  // the old rows are dropped.
  MoveSecretsOutOfFile();
}

SqlitePrefStore::~SqlitePrefStore() {
  // Statements go before the connection, since sqlite3_close() refuses to close while one is left.
  // Finalizing nullptr does nothing, so this also works after a failed open.
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_);
  sqlite3_finalize(deleteAll_);
  if (db_) sqlite3_close(db_);
}

bool SqlitePrefStore::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  // The message is allocated by SQLite, so it is copied into error_ before being freed.
  error_ = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

sqlite3_stmt* SqlitePrefStore::Prepare(const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return nullptr;
  }
  return stmt;
}

void SqlitePrefStore::RunWrite(sqlite3_stmt* stmt, const char* what) {
  // Runs on failure too, leaving the statement usable for the next write.
  Reset reset{stmt};
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) LogError(std::string("Preference store ") + what + " failed: " + sqlite3_errmsg(db_));
}

// On a hit, select_ stays on the row until the caller's Reset runs. A miss or a failed step is
// cleaned up here, so nullptr needs no reset.
sqlite3_stmt* SqlitePrefStore::Lookup(const std::string& key) {
  if (!db_) return nullptr;
  sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(select_) == SQLITE_ROW) return select_;
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  return nullptr;
}

// A file written before a key became secret may still hold it: move it to the secret store and
// drop the row.
void SqlitePrefStore::MoveSecretsOutOfFile() {
  for (const char* key : kSecretKeys) {
    std::string value;
    bool isText = false;
    {
      // The guard's scope ends before the delete below, so the read is closed by then; `value`
      // already holds its own copy of the text.
      Reset row{Lookup(key)};
      if (!row.stmt) continue;
      isText = sqlite3_column_type(row.stmt, 1) == SQLITE_TEXT;
      if (isText)
        value.assign(reinterpret_cast<const char*>(sqlite3_column_text(row.stmt, 1)),
                     static_cast<size_t>(sqlite3_column_bytes(row.stmt, 1)));
    }
    // A value already in the secret store wins over the one in the file. The row is deleted either
    // way, and one that does not hold text is dropped without being moved.
    if (isText && !secrets_.Get(key)) secrets_.Set(key, value);
    sqlite3_bind_text(delete_, 1, key, -1, SQLITE_TRANSIENT);
    RunWrite(delete_, "delete");
  }
}

int SqlitePrefStore::GetInt(const std::string& key, int defaultValue) {
  if (IsSecretPrefKey(key)) return defaultValue;
  sqlite3_stmt* row = Lookup(key);
  Reset reset{row};
  if (!reset.Holds("int") || sqlite3_column_type(row, 1) != SQLITE_INTEGER) return defaultValue;
  sqlite3_int64 v = sqlite3_column_int64(row, 1);
  // A row edited by hand to 3000000000 gives the default instead of a truncated number.
  if (v < INT_MIN || v > INT_MAX) return defaultValue;
  return static_cast<int>(v);
}

float SqlitePrefStore::GetFloat(const std::string& key, float defaultValue) {
  if (IsSecretPrefKey(key)) return defaultValue;
  sqlite3_stmt* row = Lookup(key);
  Reset reset{row};
  if (!reset.Holds("float")) return defaultValue;
  const int type = sqlite3_column_type(row, 1);
  // The value column has no declared type, so a 2 entered with another tool stays an integer; it
  // is still a valid float.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return defaultValue;
  return static_cast<float>(sqlite3_column_double(row, 1));
}

std::string SqlitePrefStore::GetString(const std::string& key, const std::string& defaultValue) {
  if (IsSecretPrefKey(key)) return secrets_.Get(key).value_or(defaultValue);
  sqlite3_stmt* row = Lookup(key);
  Reset reset{row};
  if (!reset.Holds("string") || sqlite3_column_type(row, 1) != SQLITE_TEXT) return defaultValue;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
  // The stored byte count is used instead of the terminator, so text with embedded zero bytes
  // comes back whole.
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, 1)));
}

sqlite3_stmt* SqlitePrefStore::Upsert(const std::string& key, const char* kind) {
  // SetString() handles secret keys before coming here, so what is refused is a number under such
  // a key.
  if (std::string_view(kind) != "string" && IsSecretPrefKey(key)) {
    LogError("Preference " + key + " holds text only");
    return nullptr;
  }
  if (!db_) {
    LogError("Preference store is not open: " + error_);
    return nullptr;
  }
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  // Each caller passes a string literal, which outlives the statement, so SQLite need not copy it.
  sqlite3_bind_text(upsert_, 2, kind, -1, SQLITE_STATIC);
  return upsert_;
}

void SqlitePrefStore::SetInt(const std::string& key, int value) {
  if (sqlite3_stmt* row = Upsert(key, "int")) {
    sqlite3_bind_int64(row, 3, value);
    RunWrite(row, "write");
  }
}

void SqlitePrefStore::SetFloat(const std::string& key, float value) {
  if (sqlite3_stmt* row = Upsert(key, "float")) {
    sqlite3_bind_double(row, 3, static_cast<double>(value));
    RunWrite(row, "write");
  }
}

void SqlitePrefStore::SetString(const std::string& key, const std::string& value) {
  if (IsSecretPrefKey(key)) {
    secrets_.Set(key, value);
    return;
  }
  if (sqlite3_stmt* row = Upsert(key, "string")) {
    sqlite3_bind_text(row, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    RunWrite(row, "write");
  }
}

// The kind does not matter: a key stored as a float is present, though GetInt() would return its
// default for it.
bool SqlitePrefStore::HasKey(const std::string& key) {
  if (IsSecretPrefKey(key)) return secrets_.Get(key).has_value();
  sqlite3_stmt* row = Lookup(key);
  if (!row) return false;
  Reset reset{row};
  return true;
}

void SqlitePrefStore::DeleteKey(const std::string& key) {
  if (IsSecretPrefKey(key)) {
    secrets_.Delete(key);
    return;
  }
  if (!db_) return;
  // Deleting an absent key matches no row and still completes normally, so nothing is logged.
  sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  RunWrite(delete_, "delete");
}

void SqlitePrefStore::DeleteAll() {
  // Done before the db_ test, so secrets are cleared even when the database could not be opened.
  secrets_.Clear();
  if (!db_) return;
  RunWrite(deleteAll_, "delete");
}

void SqlitePrefStore::Save() {}

}  // namespace kestrova
