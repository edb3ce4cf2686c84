// The server's list of notifications that phones schedule.
#include "backend/store.h"

namespace kestrova::backend {
namespace {

// Both id and repeat_minutes stop at 2147483647, the largest 32-bit signed integer. SQLite refuses
// a row outside either range, and AddNotification turns that into its range message.
constexpr const char* kNotificationSchema = R"SQL(
CREATE TABLE IF NOT EXISTS notifications (
  id INTEGER PRIMARY KEY CHECK (id BETWEEN 0 AND 2147483647),
  title TEXT NOT NULL DEFAULT '',
  message TEXT NOT NULL DEFAULT '',
  fire_at INTEGER NOT NULL,
  repeat_minutes INTEGER NOT NULL DEFAULT 0 CHECK (repeat_minutes BETWEEN 0 AND 2147483647),
  active INTEGER NOT NULL DEFAULT 1
);
)SQL";

}  // namespace

Status Store::MigrateNotifications() {
  Status st = db_.Exec(kNotificationSchema);
  if (!st) return Status::Error("cannot create notifications schema: " + st.error);
  return Status::Ok();
}

std::optional<int64_t> Store::AddNotification(const NewNotification& n, std::string* error) {
  auto lock = db_.Lock();
  Stmt s(db_,
         "INSERT INTO notifications (id, title, message, fire_at, repeat_minutes, active) "
         "VALUES (?, ?, ?, ?, ?, ?)");
  // An id of 0 or below is bound as NULL, so SQLite picks one itself, normally the highest id in
  // the table plus one: 8 after 7.
  if (n.id > 0)
    s.Bind(1, n.id);
  else
    s.BindNull(1);
  s.Bind(2, n.title).Bind(3, n.message).Bind(4, n.fire_at).Bind(5, n.repeat_minutes).Bind(6, n.active ? 1 : 0);
  if (Status st = s.Run(); !st) {
    if (error) *error = s.constraint_failed() ? "id taken, or id or repeat_minutes out of range" : st.error;
    return std::nullopt;
  }
  return db_.LastInsertId();
}

Status Store::SetNotificationActive(int64_t id, bool active) {
  auto lock = db_.Lock();
  return Stmt(db_, "UPDATE notifications SET active = ? WHERE id = ?").Bind(1, active ? 1 : 0).Bind(2, id).Run();
}

std::optional<std::vector<NotificationRow>> Store::ActiveNotifications(int64_t now) {
  auto lock = db_.Lock();
  // A repeating notification is returned even when its fire_at has passed. A one-time one needs
  // fire_at above now: with now at 1000, 1000 is left out and 1001 is returned.
  Stmt s(db_,
         "SELECT id, title, message, fire_at, repeat_minutes FROM notifications "
         "WHERE active = 1 AND (repeat_minutes > 0 OR fire_at > ?) ORDER BY fire_at, id");
  s.Bind(1, now);
  std::vector<NotificationRow> out;
  while (s.Step()) out.push_back({s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4)});
  // Step is false both at the end and on failure; ok tells them apart, so nullopt means a failed
  // read and an empty vector means no active notifications.
  if (!s.ok()) return std::nullopt;
  return out;
}

}  // namespace kestrova::backend
