// The store's read path: indexes for the lookups by foreign key, entry counts kept on the raffle
// by triggers (whoever inserts entries), and the periodic rotation taken off the list's path.
#include "backend/store.h"

namespace kestrova::backend {
namespace {

constexpr const char* kReadPathSchema = R"SQL(
CREATE INDEX IF NOT EXISTS prizes_by_raffle ON prizes (raffle_id, prize_rank, id);
CREATE INDEX IF NOT EXISTS entries_by_user ON entries (user_id);
CREATE INDEX IF NOT EXISTS devices_by_user ON devices (user_id);
CREATE INDEX IF NOT EXISTS login_log_by_user ON login_log (user_id);
CREATE INDEX IF NOT EXISTS users_by_referrer ON users (referred_by);
CREATE INDEX IF NOT EXISTS user_missions_by_mission ON user_missions (mission_id);
CREATE INDEX IF NOT EXISTS ticket_ledger_by_user ON ticket_ledger (user_id);
CREATE INDEX IF NOT EXISTS raffles_by_period ON raffles (recurrence_rule, end_at);
-- The draw pass's look for ended raffles (on every request that runs one) reads the raffles still
-- to draw in end order from here, instead of sorting every raffle or passing the drawn ones.
CREATE INDEX IF NOT EXISTS raffles_awaiting_draw ON raffles (end_at) WHERE drawn = 0 AND draw_recorded = 0;
CREATE TRIGGER IF NOT EXISTS raffle_draw_recorded AFTER INSERT ON raffle_draws BEGIN
  UPDATE raffles SET draw_recorded = 1 WHERE id = NEW.raffle_id;
END;
CREATE TRIGGER IF NOT EXISTS raffle_draw_removed AFTER DELETE ON raffle_draws BEGIN
  UPDATE raffles SET draw_recorded = 0 WHERE id = OLD.raffle_id;
END;
CREATE TRIGGER IF NOT EXISTS entries_counted_on_insert AFTER INSERT ON entries BEGIN
  UPDATE raffles SET
    total_entries = total_entries + NEW.entries,
    total_users = total_users + NOT EXISTS (SELECT 1 FROM entries
        WHERE raffle_id = NEW.raffle_id AND user_id = NEW.user_id AND id <> NEW.id)
  WHERE id = NEW.raffle_id;
END;
CREATE TRIGGER IF NOT EXISTS entries_counted_on_delete AFTER DELETE ON entries BEGIN
  UPDATE raffles SET
    total_entries = total_entries - OLD.entries,
    total_users = total_users - NOT EXISTS (SELECT 1 FROM entries
        WHERE raffle_id = OLD.raffle_id AND user_id = OLD.user_id)
  WHERE id = OLD.raffle_id;
END;
CREATE TRIGGER IF NOT EXISTS entries_counted_on_update
AFTER UPDATE OF raffle_id, user_id, entries ON entries BEGIN
  UPDATE raffles SET
    total_entries = COALESCE((SELECT SUM(entries) FROM entries WHERE raffle_id = raffles.id), 0),
    total_users = (SELECT COUNT(DISTINCT user_id) FROM entries WHERE raffle_id = raffles.id)
  WHERE id IN (OLD.raffle_id, NEW.raffle_id);
END;
)SQL";

// Added to a database made before the counts were kept, and filled from its entries.
constexpr const char* kAddCounts = R"SQL(
ALTER TABLE raffles ADD COLUMN total_entries INTEGER NOT NULL DEFAULT 0;
ALTER TABLE raffles ADD COLUMN total_users INTEGER NOT NULL DEFAULT 0;
UPDATE raffles SET
  total_entries = COALESCE((SELECT SUM(entries) FROM entries WHERE raffle_id = raffles.id), 0),
  total_users = (SELECT COUNT(DISTINCT user_id) FROM entries WHERE raffle_id = raffles.id);
)SQL";

// Whether a raffle's draw row exists, kept on the raffle (by the triggers above) for the index;
// added to an older database and filled from its draw rows.
constexpr const char* kAddDrawRecorded = R"SQL(
ALTER TABLE raffles ADD COLUMN draw_recorded INTEGER NOT NULL DEFAULT 0;
UPDATE raffles SET draw_recorded = 1 WHERE id IN (SELECT raffle_id FROM raffle_draws);
)SQL";

bool HasColumn(Db& db, const char* table, const char* column) {
  return Stmt(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?").Bind(1, table).Bind(2, column).Step();
}

}  // namespace

Status Store::MigrateReadPath() {
  Txn txn(db_);
  if (!txn.ok()) return Status::Error("cannot start the read path migration");
  bool hasCounts = false;
  {
    Stmt cols(db_, "SELECT 1 FROM pragma_table_info('raffles') WHERE name = 'total_entries'");
    hasCounts = cols.Step();
  }
  if (!hasCounts) {
    if (Status st = db_.Exec(kAddCounts); !st) return Status::Error("cannot add entry counts: " + st.error);
  }
  if (!HasColumn(db_, "raffles", "draw_recorded")) {
    if (Status st = db_.Exec(kAddDrawRecorded); !st) return Status::Error("cannot add draw marks: " + st.error);
  }
  if (Status st = db_.Exec(kReadPathSchema); !st) return Status::Error("cannot create indexes: " + st.error);
  return txn.Commit();
}

std::vector<std::string> Store::QueryPlan(const std::string& sql) {
  auto reader = db_.Read();
  std::vector<std::string> out;
  Stmt s(reader.db(), "EXPLAIN QUERY PLAN " + sql);
  while (s.Step()) out.push_back(s.Text(3));
  return out;
}

void Store::RotateIfDue(int64_t now) {
  // A period rotates once its latest raffle has ended (see RotatePeriodic): three index lookups
  // on a reader decide whether the writer is needed at all.
  bool due = false;
  {
    auto reader = db_.Read();
    Stmt s(reader.db(), "SELECT MAX(end_at) FROM raffles WHERE recurrence_rule = ?");
    for (int rule = 1; rule <= 3 && !due; ++rule) {
      s.Reset();
      s.Bind(1, rule);
      due = s.Step() && !s.IsNull(0) && s.Int(0) <= now;
    }
  }
  if (!due) return;
  auto lock = db_.Lock();
  RotatePeriodic(now);
}

}  // namespace kestrova::backend
