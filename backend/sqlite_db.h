// A thin layer over the sqlite3 C API: one writer connection guarded by one mutex, reader
// connections of their own, prepared statements with bound parameters only, and transactions that
// roll back unless committed.
//
// Callers take the lock with Db::Lock() for the whole unit of work that writes (a request's reads
// and writes), so two requests never interleave inside a transaction. A unit of work that only
// reads takes a reader with Db::Read() instead: on a database file (WAL) it is a connection of its
// own that never waits for the writer and sees the last committed state; on an in-memory
// database it is the writer connection under the lock.
//
// On a database file the WAL is copied back into the database by a thread of its own once it holds
// kCheckpointPages pages, so commits seldom wait for that copy and its disk flushes, and the WAL
// stays bounded under steady writes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backend/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrova::backend {

class Db;

// One prepared statement. Bind parameters are numbered from 1. Step() returns true while a row is
// available; errors are kept in error() and make ok() false.
class Stmt {
 public:
  Stmt(Db& db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& Bind(int index, int64_t value);
  Stmt& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
  Stmt& Bind(int index, std::string_view text);
  Stmt& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Stmt& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
  Stmt& BindNull(int index);

  bool Step();   // true: a row is ready
  Status Run();  // steps to the end; for statements without rows
  // The first column of the first row; 0 when there is no row or the statement failed.
  int64_t FirstInt() { return Step() ? Int(0) : 0; }
  // Makes the statement ready to run again; bindings are kept until bound anew.
  void Reset();

  int64_t Int(int col) const;
  std::string Text(int col) const;
  bool IsNull(int col) const;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // SQLITE_CONSTRAINT family after a failed step.
  bool constraint_failed() const { return constraint_; }

 private:
  Db& db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;  // the key under which the prepared statement goes back to db_'s cache
  std::string error_;
  bool constraint_ = false;
};

class Db {
 public:
  class Reader;
  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens (creating) the file, or an in-memory database for ":memory:". Sets WAL for files, a
  // busy time-out and foreign keys.
  Status Open(const std::string& path);
  void Close();

  // Runs one or more statements without parameters (schema, BEGIN/COMMIT).
  Status Exec(std::string_view sql);
  int64_t LastInsertId() const;
  int Changes() const;
  // A transaction is open on this connection.
  bool InTransaction() const;

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mu_); }
  sqlite3* handle() { return db_; }

  // A connection for a read-only unit of work (see the top of this file). Statements are made on
  // reader.db(). Hold it only for the unit of work.
  Reader Read();

  // WAL pages after which the checkpointer runs (SQLite's own default threshold).
  static constexpr int kCheckpointPages = 1000;
  // WAL pages past which the checkpointer holds off the writer to finish (see Checkpoints()).
  static constexpr int kWalCapPages = 4 * kCheckpointPages;
  // WAL pages past which a commit copies the WAL itself, when the checkpointer cannot keep up.
  static constexpr int kWalHardCapPages = 2 * kWalCapPages;

 private:
  friend class Stmt;
  // Prepared statements are kept per connection and reused (reset, bindings cleared) by the next
  // Stmt of the same text; one in use is never handed out twice.
  sqlite3_stmt* TakePrepared(const std::string& sql);
  void KeepPrepared(std::string sql, sqlite3_stmt* stmt);
  void DropPrepared();
  // Opens a reader connection on path_; null when it cannot.
  std::unique_ptr<Db> OpenReader();
  void GiveBack(std::unique_ptr<Db> reader);
  // The checkpointer: started by Open() on a file, woken by the writer's commits.
  void StartCheckpointer();
  void StopCheckpointer();
  void Checkpoints();
  static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

  sqlite3* db_ = nullptr;
  std::mutex mu_;
  std::string path_;  // "" for an in-memory database: readers then share the writer
  std::mutex readers_mu_;
  std::vector<std::unique_ptr<Db>> readers_;  // idle reader connections
  std::mutex prepared_mu_;
  std::unordered_multimap<std::string, sqlite3_stmt*> prepared_;
  std::mutex checkpoint_mu_;
  std::condition_variable checkpoint_cv_;
  bool checkpoint_due_ = false;
  bool checkpoint_stop_ = false;
  std::thread checkpointer_;
};

class Db::Reader {
 public:
  Reader(Reader&& other) noexcept;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  Reader& operator=(Reader&&) = delete;
  ~Reader();
  Db& db() { return *db_; }

 private:
  friend class Db;
  Reader(Db& owner, std::unique_ptr<Db> own, std::unique_lock<std::mutex> lock);
  Db* owner_;
  std::unique_ptr<Db> own_;          // a reader connection, handed back when done
  std::unique_lock<std::mutex> lock_;  // the writer's lock, when sharing the writer connection
  Db* db_;
};

// BEGIN IMMEDIATE on construction; rolls back in the destructor unless Commit() succeeded.
// The caller must already hold the Db lock.
class Txn {
 public:
  explicit Txn(Db& db);
  ~Txn();
  bool ok() const { return ok_; }
  Status Commit();

 private:
  Db& db_;
  bool ok_ = false;
  bool done_ = false;
};

}  // namespace kestrova::backend
