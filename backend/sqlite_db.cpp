#include "backend/sqlite_db.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>

#include "platform/linux/private_files.h"

namespace kestrova::backend {

Stmt::Stmt(Db& db, std::string_view sql) : db_(db), sql_(sql) {
  stmt_ = db.TakePrepared(sql_);
  if (stmt_) return;
  if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    error_ = db.handle() ? sqlite3_errmsg(db.handle()) : "database not open";
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Stmt::~Stmt() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  db_.KeepPrepared(std::move(sql_), stmt_);
}

sqlite3_stmt* Db::TakePrepared(const std::string& sql) {
  std::lock_guard<std::mutex> lock(prepared_mu_);
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) return nullptr;
  sqlite3_stmt* s = it->second;
  prepared_.erase(it);
  return s;
}

void Db::KeepPrepared(std::string sql, sqlite3_stmt* stmt) {
  {
    std::lock_guard<std::mutex> lock(prepared_mu_);
    // Bounded: statements built with varying text (an IN list) would otherwise pile up.
    if (db_ && sqlite3_db_handle(stmt) == db_ && prepared_.size() < 256) {
      prepared_.emplace(std::move(sql), stmt);
      return;
    }
  }
  sqlite3_finalize(stmt);
}

void Db::DropPrepared() {
  std::lock_guard<std::mutex> lock(prepared_mu_);
  for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
  prepared_.clear();
}

Stmt& Stmt::Bind(int index, int64_t value) {
  if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK && error_.empty())
    error_ = sqlite3_errmsg(db_.handle());
  return *this;
}

Stmt& Stmt::Bind(int index, std::string_view text) {
  if (stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) != SQLITE_OK &&
      error_.empty())
    error_ = sqlite3_errmsg(db_.handle());
  return *this;
}

Stmt& Stmt::BindNull(int index) {
  if (stmt_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK && error_.empty())
    error_ = sqlite3_errmsg(db_.handle());
  return *this;
}

void Stmt::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  if (!error_.empty()) {
    error_.clear();
    constraint_ = false;
  }
}

bool Stmt::Step() {
  if (!stmt_ || !error_.empty()) return false;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    error_ = sqlite3_errmsg(db_.handle());
    constraint_ = (rc & 0xff) == SQLITE_CONSTRAINT;
  }
  return false;
}

Status Stmt::Run() {
  while (Step()) {
  }
  return ok() ? Status::Ok() : Status::Error(error_);
}

int64_t Stmt::Int(int col) const { return stmt_ ? sqlite3_column_int64(stmt_, col) : 0; }

std::string Stmt::Text(int col) const {
  if (!stmt_) return {};
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool Stmt::IsNull(int col) const {
  return !stmt_ || sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

Db::~Db() { Close(); }

Status Db::Open(const std::string& path) {
  // SQLite's memory statistics take one process-wide mutex on every allocation, which
  // serialises readers on separate connections. Only possible before SQLite starts; a later call
  // is refused harmlessly.
  static std::once_flag noMemoryStatistics;
  std::call_once(noMemoryStatistics, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  Close();
  MakePrivateDatabase(path);
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string err = db_ ? sqlite3_errmsg(db_) : "out of memory";
    Close();
    return Status::Error("cannot open database " + path + ": " + err);
  }
  sqlite3_busy_timeout(db_, 5000);
  Status st = Exec("PRAGMA foreign_keys = ON;");
  if (st && path != ":memory:" && !path.empty()) st = Exec("PRAGMA journal_mode = WAL;");
  if (st) st = Exec("PRAGMA synchronous = NORMAL;");
  if (!st) {
    Close();
    return Status::Error("cannot set up database " + path + ": " + st.error);
  }
  if (path != ":memory:" && !path.empty() && path.rfind("file:", 0) != 0) {
    path_ = path;
    StartCheckpointer();
  }
  return Status::Ok();
}

void Db::StartCheckpointer() {
  Exec("PRAGMA wal_autocheckpoint = 0;");
  {
    std::lock_guard<std::mutex> lock(checkpoint_mu_);
    checkpoint_due_ = false;
    checkpoint_stop_ = false;
  }
  sqlite3_wal_hook(db_, &Db::OnWalCommit, this);
  checkpointer_ = std::thread([this] { Checkpoints(); });
}

void Db::StopCheckpointer() {
  if (!checkpointer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(checkpoint_mu_);
    checkpoint_stop_ = true;
  }
  checkpoint_cv_.notify_one();
  checkpointer_.join();
  if (db_) sqlite3_wal_hook(db_, nullptr, nullptr);
}

// Runs on the writer's thread right after a commit, with the WAL's page count.
int Db::OnWalCommit(void* self, sqlite3* conn, const char* name, int pages) {
  if (pages < kCheckpointPages) return SQLITE_OK;
  if (pages >= kWalHardCapPages) {
    // The checkpointer has fallen far behind: its flushes are slow on a busy disk, or it gets no
    // CPU. This commit copies the WAL itself, waiting out a pass of the checkpointer's that holds
    // SQLite's checkpoint lock, so the WAL cannot grow without bound.
    for (int tries = 0; tries < 2000; ++tries) {
      if (sqlite3_wal_checkpoint_v2(conn, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_BUSY) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return SQLITE_OK;
  }
  Db* db = static_cast<Db*>(self);
  {
    std::lock_guard<std::mutex> lock(db->checkpoint_mu_);
    db->checkpoint_due_ = true;
  }
  db->checkpoint_cv_.notify_one();
  return SQLITE_OK;
}

// A passive checkpoint neither takes the writer's lock nor waits for readers: it copies what no
// reader still needs, and the writer starts the WAL over once all of it is copied.
void Db::Checkpoints() {
  sqlite3* conn = nullptr;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(checkpoint_mu_);
      checkpoint_cv_.wait(lock, [this] { return checkpoint_due_ || checkpoint_stop_; });
      if (checkpoint_stop_) break;
      checkpoint_due_ = false;
    }
    if (!conn) {
      if (sqlite3_open_v2(path_.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr) != SQLITE_OK) {
        sqlite3_close_v2(conn);
        conn = nullptr;
        continue;
      }
      sqlite3_busy_timeout(conn, 5000);
      sqlite3_exec(conn, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    }
    int log = 0, copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(conn, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    // Under steady writes a pass never ends with all of the WAL copied, and the WAL only starts
    // over once it is: past kWalCapPages the rest is copied while commits wait, briefly.
    if (rc == SQLITE_OK && copied < log && log >= kWalCapPages) {
      std::lock_guard<std::mutex> writer(mu_);
      sqlite3_wal_checkpoint_v2(conn, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
  }
  if (conn) sqlite3_close_v2(conn);
}

std::unique_ptr<Db> Db::OpenReader() {
  auto r = std::make_unique<Db>();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path_.c_str(), &r->db_, flags, nullptr) != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(r->db_, 5000);
  if (!r->Exec("PRAGMA query_only = ON;")) return nullptr;
  return r;
}

Db::Reader Db::Read() {
  if (!path_.empty()) {
    std::unique_ptr<Db> r;
    {
      std::lock_guard<std::mutex> lock(readers_mu_);
      if (!readers_.empty()) {
        r = std::move(readers_.back());
        readers_.pop_back();
      }
    }
    if (!r) r = OpenReader();
    // One read transaction for the unit of work: one snapshot, and the WAL's shared-memory lock
    // taken once rather than for every statement.
    if (r && r->Exec("BEGIN;")) return Reader(*this, std::move(r), {});
  }
  return Reader(*this, nullptr, Lock());
}

void Db::GiveBack(std::unique_ptr<Db> reader) {
  // A reader left inside a transaction would pin an old snapshot; it is dropped instead.
  if (!reader || !sqlite3_get_autocommit(reader->db_)) return;
  std::lock_guard<std::mutex> lock(readers_mu_);
  if (readers_.size() < 64) readers_.push_back(std::move(reader));
}

Db::Reader::Reader(Db& owner, std::unique_ptr<Db> own, std::unique_lock<std::mutex> lock)
    : owner_(&owner), own_(std::move(own)), lock_(std::move(lock)), db_(own_ ? own_.get() : &owner) {}

Db::Reader::Reader(Reader&& other) noexcept
    : owner_(other.owner_), own_(std::move(other.own_)), lock_(std::move(other.lock_)), db_(other.db_) {}

Db::Reader::~Reader() {
  if (!own_) return;
  if (!sqlite3_get_autocommit(own_->db_)) own_->Exec("COMMIT;");
  owner_->GiveBack(std::move(own_));
}

void Db::Close() {
  StopCheckpointer();
  {
    std::lock_guard<std::mutex> lock(readers_mu_);
    readers_.clear();
  }
  DropPrepared();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  path_.clear();
}

Status Db::Exec(std::string_view sql) {
  if (!db_) return Status::Error("database not open");
  std::string text(sql);
  char* err = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    return Status::Error(msg);
  }
  return Status::Ok();
}

int64_t Db::LastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Db::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }
bool Db::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

Txn::Txn(Db& db) : db_(db) { ok_ = static_cast<bool>(db_.Exec("BEGIN IMMEDIATE;")); }

Txn::~Txn() {
  if (ok_ && !done_) db_.Exec("ROLLBACK;");
}

Status Txn::Commit() {
  if (!ok_) return Status::Error("transaction not started");
  Status st = db_.Exec("COMMIT;");
  if (st) done_ = true;
  return st;
}

}  // namespace kestrova::backend
