// The preference store on SQLite. One row per key in table `prefs`:
//   key TEXT PRIMARY KEY, kind TEXT ('int', 'float' or 'string'), value (INTEGER, REAL or TEXT)
// so the file can be read with the sqlite3 tool. Every setter is its own committed transaction,
// so a value survives a crash of the app as soon as the setter returns; Save() has nothing left
// to do.
//
// Secret keys (IsSecretPrefKey) never touch the file: they are kept in the SecretStore given to
// the constructor, behind the same getters and setters. DeleteAll() clears both.
#pragma once

#include <string>

#include "platform/linux/secret_memory.h"
#include "platform/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrova {

class SqlitePrefStore final : public PrefStore {
 public:
  // `path` is the database file (conventionally <data folder>/prefs.sqlite), or ":memory:".
  // The folder must exist. `secrets` must outlive the store. On failure ok() is false, error()
  // says why, getters return their defaults and setters do nothing (each logs an error).
  SqlitePrefStore(const std::string& path, SecretStore& secrets);
  ~SqlitePrefStore() override;
  SqlitePrefStore(const SqlitePrefStore&) = delete;
  SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

  // "<folder>/prefs.sqlite".
  static std::string PathInFolder(const std::string& folder);

  bool ok() const { return db_ != nullptr; }
  const std::string& error() const { return error_; }

  int GetInt(const std::string& key, int defaultValue = 0) override;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) override;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") override;
  void SetInt(const std::string& key, int value) override;
  void SetFloat(const std::string& key, float value) override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Save() override;

 private:
  bool Exec(const char* sql);
  sqlite3_stmt* Prepare(const char* sql);
  // Runs a write statement; logs (without values) when it fails.
  void RunWrite(sqlite3_stmt* stmt, const char* what);
  // Looks up the row for `key`; returns the statement positioned on it, or nullptr. The caller
  // resets it.
  sqlite3_stmt* Lookup(const std::string& key);
  // The upsert statement with `key` and `kind` bound, ready for its value; nullptr (logged) when
  // the row cannot be written (store not open, or a number under a text-only key).
  sqlite3_stmt* Upsert(const std::string& key, const char* kind);
  void MoveSecretsOutOfFile();

  SecretStore& secrets_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  std::string error_;
};

}  // namespace kestrova
