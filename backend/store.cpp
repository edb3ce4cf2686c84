/*
 * Creates the schema and keeps the settings, the version and the seeded mark, each stored as text
 * under a key. Open() must come first: it opens the connection and runs the migrations under the
 * writer's lock. Writes and the seeded check take that same lock, while GetSettings() and
 * GetVersion() go through Db::Read(), so on a database file they see the last committed state
 * without waiting for a writer.
 */
#include "backend/store.h"

#include "backend/utc_time.h"

namespace kestrova::backend {
namespace {

constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  lid TEXT NOT NULL UNIQUE CHECK (lid <> ''),
  email TEXT NOT NULL UNIQUE CHECK (email <> ''),
  password_hash TEXT NOT NULL,
  ref_code TEXT NOT NULL UNIQUE CHECK (ref_code <> ''),
  referred_by INTEGER REFERENCES users(id),
  api_key TEXT NOT NULL UNIQUE CHECK (length(api_key) >= 32),
  balance_micro INTEGER NOT NULL DEFAULT 0,
  tickets INTEGER NOT NULL DEFAULT 0 CHECK (tickets >= 0),
  banned INTEGER NOT NULL DEFAULT 0,
  privacy_agreed INTEGER,
  terms_agreed INTEGER,
  consent_at INTEGER,
  last_login_at INTEGER,
  created_at INTEGER NOT NULL DEFAULT 0
);
-- E-mails are looked up without regard to ASCII case. Not UNIQUE: a database from before that rule
-- may hold two accounts differing only by case, and both keep working.
CREATE INDEX IF NOT EXISTS users_by_email_nocase ON users (email COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS devices (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('device_id', 'android_id')),
  value TEXT NOT NULL CHECK (value <> ''),
  user_id INTEGER REFERENCES users(id),
  banned INTEGER NOT NULL DEFAULT 0,
  UNIQUE (kind, value)
);
CREATE TABLE IF NOT EXISTS login_log (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS missions (
  id INTEGER PRIMARY KEY,
  type TEXT NOT NULL,
  sub_type TEXT NOT NULL DEFAULT '',
  title TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  target INTEGER NOT NULL CHECK (target >= 1),
  prize_usdt_micro INTEGER NOT NULL DEFAULT 0,
  prize_ticket INTEGER NOT NULL DEFAULT 0,
  is_bonus INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS user_missions (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  mission_id INTEGER NOT NULL REFERENCES missions(id),
  day TEXT NOT NULL,
  progress INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'completed', 'claimed')),
  claimed_at INTEGER,
  UNIQUE (user_id, mission_id, day)
);
CREATE TABLE IF NOT EXISTS raffles (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  start_at INTEGER NOT NULL,
  end_at INTEGER NOT NULL,
  entry_type TEXT NOT NULL DEFAULT 'ticket',
  ticket_cost INTEGER NOT NULL DEFAULT 1,
  min_ticket_required INTEGER NOT NULL DEFAULT 0,
  max_entries INTEGER NOT NULL DEFAULT 0,
  max_users INTEGER NOT NULL DEFAULT 0,
  recurrence_rule INTEGER NOT NULL DEFAULT 0,
  image TEXT NOT NULL DEFAULT '',
  drawn INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS prizes (
  id INTEGER PRIMARY KEY,
  raffle_id INTEGER NOT NULL REFERENCES raffles(id),
  prize_rank INTEGER NOT NULL,
  amount_micro INTEGER NOT NULL,
  prize_type TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS entries (
  id INTEGER PRIMARY KEY,
  raffle_id INTEGER NOT NULL REFERENCES raffles(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  entries INTEGER NOT NULL CHECK (entries >= 1),
  tickets INTEGER NOT NULL CHECK (tickets >= 0),
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS entries_by_raffle ON entries (raffle_id, user_id);
CREATE TABLE IF NOT EXISTS ticket_ledger (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  delta INTEGER NOT NULL,
  reason TEXT NOT NULL,
  ref TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
-- Credits written by the ads, the mini-game and missions, read by the wallet's history.
CREATE TABLE IF NOT EXISTS history (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, kind TEXT NOT NULL, tickets INTEGER NOT NULL DEFAULT 0, amount_micro INTEGER NOT NULL DEFAULT 0, description TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL);
)SQL";

// GetSettings() compares with exactly "true", so the two must change together.
std::string SettingText(bool b) { return b ? "true" : "false"; }

}  // namespace

// Moving the time back before taking the UTC date makes the day turn over that many seconds after
// midnight UTC. With an offset of 3600, for example, 00:30 UTC would still count as the previous
// day.
std::string MissionDay(int64_t now) { return FormatUtcDate(now - kMissionDayOffsetSeconds); }

Status Store::Open(const std::string& path) {
  Status st = db_.Open(path);
  if (!st) return st;
  // Taken only after db_.Open(), which may first close an open database and join its checkpointer;
  // that thread can itself be waiting for this mutex.
  auto lock = db_.Lock();
  return Migrate();
}

// The caller holds the lock, and the mutex is not recursive, so no step may take it again. The
// steps run in this order and stop at the first error. No transaction spans them here, and the
// next Open() starts again from the top, so each must cope with a database it has already
// migrated.
Status Store::Migrate() {
  Status st = db_.Exec(kSchema);
  if (!st) return Status::Error("cannot create schema: " + st.error);
  if (st = MigrateAccount(); !st) return st;
  if (st = MigrateAds(); !st) return st;
  if (Status m = MigrateMissions(); !m) return m;
  if (Status w = MigrateWallet(); !w) return w;
  if (st = MigrateDraws(); !st) return st;
  if (Status n = MigrateNotifications(); !n) return n;
  if (Status mg = MigrateMinigame(); !mg) return mg;
  if (st = MigrateReadPath(); !st) return st;
  return Status::Ok();
}

bool Store::IsSeeded() {
  auto lock = db_.Lock();
  // Only the row's presence counts; its value is not read. Declared after the lock, the statement
  // is reset before the mutex is released.
  Stmt s(db_, "SELECT 1 FROM meta WHERE key = 'seeded'");
  return s.Step();
}

Status Store::MarkSeeded() {
  auto lock = db_.Lock();
  return Stmt(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES ('seeded', '1')").Run();
}

ServerSettings Store::GetSettings() {
  // Must outlive the statement below: the statement goes back to this connection's cache first,
  // then the reader ends its transaction and returns the connection.
  auto reader = db_.Read();
  ServerSettings out;
  Stmt s(reader.db(), "SELECT key, value FROM settings");
  // A key without a row keeps the default from ServerSettings, and an unknown key is skipped.
  while (s.Step()) {
    std::string k = s.Text(0), v = s.Text(1);
    // Any text other than "true" reads as false, "1" and "TRUE" included.
    if (k == "deposit_enabled") out.deposit_enabled = v == "true";
    else if (k == "withdraw_enabled") out.withdraw_enabled = v == "true";
    else if (k == "maintenance_mode") out.maintenance_mode = v == "true";
    else if (k == "deposit_disabled_message") out.deposit_disabled_message = v;
    else if (k == "withdraw_disabled_message") out.withdraw_disabled_message = v;
    else if (k == "maintenance_message") out.maintenance_message = v;
  }
  return out;
}

Status Store::SetSettings(const ServerSettings& v) {
  auto lock = db_.Lock();
  // One transaction for all the rows, so a reader on its own connection sees either the old
  // settings or the new ones, never a mix. It is declared after the lock, so a rollback still runs
  // under it.
  Txn txn(db_);
  // These keys must match the names GetSettings() tests for.
  const std::pair<const char*, std::string> rows[] = {
      {"deposit_enabled", SettingText(v.deposit_enabled)},
      {"withdraw_enabled", SettingText(v.withdraw_enabled)},
      {"maintenance_mode", SettingText(v.maintenance_mode)},
      {"deposit_disabled_message", v.deposit_disabled_message},
      {"withdraw_disabled_message", v.withdraw_disabled_message},
      {"maintenance_message", v.maintenance_message},
  };
  // Each round's Stmt hands its prepared statement back to the cache when destroyed, so the next
  // round reuses it without parsing the SQL again.
  for (const auto& [k, val] : rows) {
    Status st = Stmt(db_, "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)")
                    .Bind(1, k)
                    .Bind(2, val)
                    .Run();
    // Leaving without Commit() makes the Txn destructor roll back the rows already written.
    if (!st) return st;
  }
  return txn.Commit();
}

std::string Store::GetVersion() {
  auto reader = db_.Read();
  Stmt s(reader.db(), "SELECT value FROM meta WHERE key = 'version'");
  // The fallback covers a database where no version was set; a stored empty string is returned as
  // it is.
  return s.Step() ? s.Text(0) : std::string("1.0.0");
}

Status Store::SetVersion(const std::string& version) {
  auto lock = db_.Lock();
  // The version shares the meta table with the seeded mark, but under its own key, so replacing
  // one leaves the other alone. The text is stored unchecked.
  return Stmt(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES ('version', ?)")
      .Bind(1, version)
      .Run();
}

}  // namespace kestrova::backend
