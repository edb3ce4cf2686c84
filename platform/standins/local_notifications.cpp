/*
 * Keeps notification channels, pending notifications and a short delivery history in an SQLite
 * database, so that a schedule kept in a file outlives the process. Schedule adds a row, and
 * DeliverDue hands the rows whose time has come to the presenter, logs them as delivered, then
 * moves or deletes them. The member nextDue_ caches the earliest pending time, so a call with
 * nothing due needs no query; code that changes the scheduled table has to keep it in step. When
 * the database cannot be opened, db_ stays null and the calls do nothing or answer empty.
 */
#include "platform/standins/local_notifications.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>

#include "platform/log.h"

namespace kestrova {
namespace {

// Runs at each open, and IF NOT EXISTS leaves stored rows alone. AUTOINCREMENT never hands out an
// id again after its row is deleted, so an id in the delivery history cannot come to mean a newer
// notification.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS channels (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL, importance INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS scheduled (
  id INTEGER PRIMARY KEY AUTOINCREMENT, channel_id TEXT NOT NULL, title TEXT NOT NULL,
  text TEXT NOT NULL, small_icon TEXT NOT NULL, fire_time_utc INTEGER NOT NULL,
  repeat_minutes INTEGER);
CREATE TABLE IF NOT EXISTS delivered (
  id INTEGER PRIMARY KEY AUTOINCREMENT, notification_id INTEGER NOT NULL, title TEXT NOT NULL,
  text TEXT NOT NULL, delivered_at_utc INTEGER NOT NULL);
)";

constexpr int kDeliveriesKept = 200;
constexpr int kMaxPending = 500;
constexpr int64_t kMicrosPerMinute = 60LL * 1000000;

// A prepared statement that finalises itself.
class Statement {
 public:
  // With a null db, or SQL that fails to prepare, stmt_ stays null; Bind then does nothing and
  // Step and Run return false. The list methods rely on this to answer empty without a database.
  Statement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      LogError(std::string("Notifications store: ") + sqlite3_errmsg(db));
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may be gone before the statement
    // runs. Parameters count from 1, while the columns read below count from 0.
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& BindNull(int i) {
    if (stmt_) sqlite3_bind_null(stmt_, i);
    return *this;
  }
  // False both at the end of the rows and on an error, which is not logged here.
  bool Step() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
  // For statements that return no rows: only SQLITE_DONE is success.
  bool Run() {
    if (!stmt_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE) LogError(std::string("Notifications store: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    return rc == SQLITE_DONE;
  }
  int64_t Int(int col) { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string Text(int col) {
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    // The byte count is asked for after the text, as it measures the converted value, and it keeps
    // any zero bytes inside the text. NULL becomes an empty string.
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, col)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

void LogNotificationPresenter::Present(const std::string& title, const std::string& text, const std::string&) {
  LogInfo("Notification: " + title + ": " + text);
}

std::string StandinLocalNotifications::PathInFolder(const std::string& folder) {
  // An empty folder gives a relative path, in the working directory. Both "data" and "data/" give
  // "data/notifications.sqlite".
  if (folder.empty()) return "notifications.sqlite";
  return folder.back() == '/' ? folder + "notifications.sqlite" : folder + "/notifications.sqlite";
}

StandinLocalNotifications::StandinLocalNotifications(const std::string& path, const ClockSource& clock,
                                                     NotificationPresenter* presenter)
    : clock_(clock), presenter_(presenter) {
  if (path != ":memory:") {
    // Private to the user from the first byte, like the preference file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the open fail when the file already exists; that is the normal case on later
    // runs, so the failure is ignored and SQLite opens the existing file.
    if (fd >= 0) ::close(fd);
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually gives a handle even when opening fails. The message is read before the close
    // because it belongs to that handle.
    error_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return;
  }
  db_ = db;
  // Waits up to two seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  // A write-ahead log keeps each schedule call cheap on the main loop; it still survives a crash
  // of the app.
  if (path != ":memory:") Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  if (!Exec(kSchema)) {
    error_ = sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // Picks up notifications left pending by an earlier run; without it they would wait until
  // something else lowered nextDue_.
  RefreshNextDue();
}

StandinLocalNotifications::~StandinLocalNotifications() { sqlite3_close(db_); }

bool StandinLocalNotifications::Exec(const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) LogError(std::string("Notifications store: ") + (message ? message : sqlite3_errstr(rc)));
  // SQLite allocated the message, so it must be freed here; freeing null does nothing.
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

void StandinLocalNotifications::RegisterChannel(const NotificationChannel& channel) {
  if (!db_) return;
  // Registering an id again replaces its row. The temporary statement lives to the end of the
  // whole chain, so each Bind may return a reference to it.
  Statement(db_, "INSERT OR REPLACE INTO channels (id, name, description, importance) VALUES (?, ?, ?, ?)")
      .Bind(1, channel.id)
      .Bind(2, channel.name)
      .Bind(3, channel.description)
      .Bind(4, static_cast<int64_t>(channel.importance))
      .Run();
}

void StandinLocalNotifications::CancelAll() {
  if (!db_) return;
  Statement(db_, "DELETE FROM scheduled").Run();
  // INT64_MAX stands for "nothing pending". Channels and the delivery history are kept.
  nextDue_ = INT64_MAX;
  fullReported_ = false;
}

// Returns the row id, or -1 when nothing was stored. The channel id is stored without checking
// that such a channel is registered.
int StandinLocalNotifications::Schedule(const LocalNotification& n, const std::string& channelId) {
  if (!db_) return -1;
  // Like a phone's service, it keeps a bounded number of pending notifications per app.
  if (Statement count(db_, "SELECT COUNT(*) FROM scheduled"); count.Step() && count.Int(0) >= kMaxPending) {
    if (!fullReported_) LogWarning("Notifications: the schedule is full; further notifications are not kept");
    // Limits the warning to one until CancelAll, however many calls are turned away.
    fullReported_ = true;
    return -1;
  }
  Statement s(db_,
              "INSERT INTO scheduled (channel_id, title, text, small_icon, fire_time_utc, repeat_minutes) "
              "VALUES (?, ?, ?, ?, ?, ?)");
  s.Bind(1, channelId).Bind(2, n.title).Bind(3, n.text).Bind(4, n.smallIcon).Bind(5, n.fireTimeUtcMicros);
  if (n.repeatIntervalMinutes)
    s.Bind(6, static_cast<int64_t>(*n.repeatIntervalMinutes));
  else
    s.BindNull(6);
  if (!s.Run()) return -1;
  int64_t id = sqlite3_last_insert_rowid(db_);
  // A new row can only bring the earliest time forward: with 500 cached, a row at 300 makes it 300
  // and one at 900 changes nothing.
  if (n.fireTimeUtcMicros < nextDue_) nextDue_ = n.fireTimeUtcMicros;
  return id > INT_MAX ? -1 : static_cast<int>(id);
}

void StandinLocalNotifications::RefreshNextDue() {
  nextDue_ = INT64_MAX;
  Statement s(db_, "SELECT MIN(fire_time_utc) FROM scheduled");
  // MIN over an empty table still returns one row, holding NULL, so the null test is what detects
  // an empty schedule.
  if (s.Step() && !s.IsNull(0)) nextDue_ = s.Int(0);
}

int StandinLocalNotifications::DeliverDue() {
  // Comes before the early returns, so the presenter is polled even with no database or nothing
  // due.
  if (presenter_) presenter_->Poll();
  if (!db_) return 0;
  // Read once, so the selection, the delivery time and the next repeat all use the same moment.
  const int64_t now = clock_.UtcMicros();
  if (now < nextDue_) return 0;

  // The rows are copied out and the SELECT is finalised before the loop below changes the table it
  // reads.
  std::vector<Scheduled> due;
  {
    Statement s(db_,
                "SELECT id, channel_id, title, text, small_icon, fire_time_utc, repeat_minutes FROM scheduled "
                "WHERE fire_time_utc <= ? ORDER BY fire_time_utc, id");
    s.Bind(1, now);
    while (s.Step()) {
      Scheduled d;
      d.id = static_cast<int>(s.Int(0));
      d.channelId = s.Text(1);
      d.notification = {s.Text(2), s.Text(3), s.Text(4), s.Int(5), std::nullopt};
      // NULL leaves the interval unset, which keeps "no repeat" apart from a stored 0.
      if (!s.IsNull(6)) d.notification.repeatIntervalMinutes = static_cast<int>(s.Int(6));
      due.push_back(std::move(d));
    }
  }
  // One transaction covers the batch, which saves a commit per row. If the process dies before
  // COMMIT, SQLite drops these changes and the notifications are still due at the next start.
  Exec("BEGIN");
  for (const Scheduled& d : due) {
    const LocalNotification& n = d.notification;
    if (presenter_) presenter_->Present(n.title, n.text, n.smallIcon);
    Statement(db_, "INSERT INTO delivered (notification_id, title, text, delivered_at_utc) VALUES (?, ?, ?, ?)")
        .Bind(1, static_cast<int64_t>(d.id))
        .Bind(2, n.title)
        .Bind(3, n.text)
        .Bind(4, now)
        .Run();
    // A row is presented once per call, however many of its intervals have passed. An unset, zero
    // or negative interval means a single delivery, and the row is deleted.
    if (n.repeatIntervalMinutes && *n.repeatIntervalMinutes > 0) {
      int64_t next = NextOccurrenceAfter(n.fireTimeUtcMicros, *n.repeatIntervalMinutes * kMicrosPerMinute, now);
      // The row is updated in place, so a repeating notification keeps its id and its later
      // deliveries carry the same notification_id.
      Statement(db_, "UPDATE scheduled SET fire_time_utc = ? WHERE id = ?").Bind(1, next).Bind(2, static_cast<int64_t>(d.id)).Run();
    } else {
      Statement(db_, "DELETE FROM scheduled WHERE id = ?").Bind(1, static_cast<int64_t>(d.id)).Run();
    }
  }
  // Trims by id: when the highest is 250, ids up to 50 go and 51 to 250 stay. On an empty table
  // MAX is NULL, the comparison is never true and nothing is deleted.
  Statement(db_, "DELETE FROM delivered WHERE id <= (SELECT MAX(id) FROM delivered) - ?")
      .Bind(1, static_cast<int64_t>(kDeliveriesKept))
      .Run();
  Exec("COMMIT");
  // Needed after the moves and deletes: the old nextDue_ has passed, and keeping it would run the
  // query on every call.
  RefreshNextDue();
  return static_cast<int>(due.size());
}

std::vector<StandinLocalNotifications::Scheduled> StandinLocalNotifications::Pending() const {
  std::vector<Scheduled> out;
  // Ordered by id, so in the order of scheduling and not of firing.
  Statement s(db_, "SELECT id, channel_id, title, text, small_icon, fire_time_utc, repeat_minutes FROM scheduled ORDER BY id");
  while (s.Step()) {
    Scheduled d;
    d.id = static_cast<int>(s.Int(0));
    d.channelId = s.Text(1);
    d.notification = {s.Text(2), s.Text(3), s.Text(4), s.Int(5), std::nullopt};
    if (!s.IsNull(6)) d.notification.repeatIntervalMinutes = static_cast<int>(s.Int(6));
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<NotificationChannel> StandinLocalNotifications::Channels() const {
  std::vector<NotificationChannel> out;
  Statement s(db_, "SELECT id, name, description, importance FROM channels ORDER BY id");
  while (s.Step()) out.push_back({s.Text(0), s.Text(1), s.Text(2), static_cast<int>(s.Int(3))});
  return out;
}

std::vector<StandinLocalNotifications::Delivery> StandinLocalNotifications::Deliveries() const {
  std::vector<Delivery> out;
  // Oldest first. A repeating notification has one entry for each delivery still kept.
  Statement s(db_, "SELECT notification_id, title, text, delivered_at_utc FROM delivered ORDER BY id");
  while (s.Step()) out.push_back({static_cast<int>(s.Int(0)), s.Text(1), s.Text(2), s.Int(3)});
  return out;
}

}  // namespace kestrova
