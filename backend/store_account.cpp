/*
 * Looks up, creates, bans and signs in the users of the SQLite store, and answers the device and
 * referral questions that registration asks. Most lookups pass through UserWhere, which selects
 * from the case-folding view and also marks a user banned when a linked device is, so callers can
 * test one flag. The Find functions use a reader connection, while code that writes takes the
 * writer lock and then works on db_. Helpers such as UniqueRefCode, InsertUser, DeviceBanned and
 * DeviceOwner take no lock and rely on a caller that holds it. Register joins them in one
 * transaction, so its checks still hold when its rows are written.
 */
#include <algorithm>

#include "backend/secrets.h"
#include "backend/store.h"

namespace kestrova::backend {
namespace {

// ReadUser picks these columns by position: a column added or moved here must be added or moved
// there too, and must also be selected in kUserLookup.
constexpr const char* kUserColumns =
    "id, lid, email, ref_code, api_key, balance_micro, tickets, banned, referred_by, "
    "privacy_agreed, terms_agreed";

// Users are found through this view of the table, in which the e-mail compares without regard to
// ASCII letter case: every lookup by e-mail, the (e-mail, lid) pair check of each user endpoint
// among them, folds case alike, and the NOCASE index on the e-mail serves it. Lids, keys and ids
// still match exactly; `email = ? COLLATE BINARY` asks for the exact spelling.
constexpr const char* kUserLookup =
    "(SELECT id, lid, email COLLATE NOCASE AS email, ref_code, api_key, balance_micro, tickets, "
    "banned, referred_by, privacy_agreed, terms_agreed FROM users)";

// Call this after a Step that returned a row. The indexes follow the order of kUserColumns, and a
// NULL in the last three columns leaves the field at its default instead of being read as a
// number.
UserRecord ReadUser(const Stmt& s) {
  UserRecord u;
  u.id = s.Int(0);
  u.lid = s.Text(1);
  u.email = s.Text(2);
  u.ref_code = s.Text(3);
  u.api_key = s.Text(4);
  u.balance_micro = s.Int(5);
  u.tickets = s.Int(6);
  u.banned = s.Int(7) != 0;
  if (!s.IsNull(8)) u.referred_by = s.Int(8);
  if (!s.IsNull(9)) u.privacy_agreed = static_cast<int>(s.Int(9));
  if (!s.IsNull(10)) u.terms_agreed = static_cast<int>(s.Int(10));
  return u;
}

// The other letter cases an account's e-mail was signed in with. The phone keeps the e-mail as the
// user typed it and signs its rewarded-ad requests over that spelling.
constexpr const char* kAccountSchema = R"SQL(
CREATE TABLE IF NOT EXISTS email_spellings (
  user_id INTEGER NOT NULL REFERENCES users(id),
  email TEXT NOT NULL,
  seen_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, email)
);
)SQL";

// Spellings tried for one signature, newest first: a bound on the work a request can cause.
constexpr int64_t kSpellingsTried = 8;

// Only ASCII letters fold, as SQLite's NOCASE does.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string FoldEmailCase(std::string email) {
  for (char& c : email) c = FoldAscii(c);
  return email;
}

// This form of std::equal is given both ends, so strings of different length are unequal and the
// shorter one is not read past its end. It must fold as NOCASE does, or a user found by SQL could
// fail this test.
bool SameEmail(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Can be run on each start: an existing table is left as it is. A column changed in the schema
// text therefore does not reach a database that already has the table.
Status Store::MigrateAccount() {
  Status st = db_.Exec(kAccountSchema);
  if (!st) return Status::Error("cannot create the account tables: " + st.error);
  return Status::Ok();
}

// ---------------------------------------------------------------- users

std::optional<UserRecord> Store::UserWhere(const char* where,
                                           std::initializer_list<std::string_view> params) {
  // Queries the writer connection, so the caller holds db_.Lock().
  return UserWhere(db_, where, params);
}

// The `where` text becomes part of the SQL, so it must be a fixed string; anything from outside
// goes through `params`, bound to the question marks in order. At most the first matching row is
// returned, and a step that fails looks the same as no match.
std::optional<UserRecord> Store::UserWhere(Db& db, const char* where,
                                           std::initializer_list<std::string_view> params) {
  Stmt s(db, std::string("SELECT ") + kUserColumns + " FROM " + kUserLookup + " WHERE " + where);
  int index = 0;
  // SQLite numbers parameters from 1, hence the increment before use.
  for (std::string_view p : params) s.Bind(++index, p);
  if (!s.Step()) return std::nullopt;
  UserRecord u = ReadUser(s);
  // A user found here is banned when the account is or a device linked to it is, so that every
  // endpoint that identifies a user refuses both alike.
  u.banned = AccountOrDeviceBanned(db, u);
  return u;
}

std::optional<UserRecord> Store::UserByEmail(Db& db, const std::string& email) {
  // Two accounts differing only by case can exist from before e-mails were folded: the one spelt
  // exactly as given wins, else the one registered first.
  return UserWhere(db, "email = ? ORDER BY email = ? COLLATE BINARY DESC, id LIMIT 1", {email, email});
}

// Uses a reader, so a sign-in lookup does not wait for the writer. The record holds copies and
// stays valid after the reader is released.
std::optional<UserRecord> Store::FindUserByEmail(const std::string& email) {
  auto reader = db_.Read();
  return UserByEmail(reader.db(), email);
}

std::optional<UserRecord> Store::FindUserByLid(const std::string& lid) {
  auto reader = db_.Read();
  return UserWhere(reader.db(), "lid = ?", {lid});
}

// Both halves must belong to the same row: the e-mail matches in any ASCII letter case, the lid
// exactly.
std::optional<UserRecord> Store::FindUserByPair(const std::string& email, const std::string& lid) {
  auto reader = db_.Read();
  return UserWhere(reader.db(), "email = ? AND lid = ?", {email, lid});
}

int64_t Store::UserCount() {
  auto lock = db_.Lock();
  return Stmt(db_, "SELECT COUNT(*) FROM users").FirstInt();
}

// Attempts 0 to 39 draw 8 characters and 40 to 49 draw 10, which widens the choice if short codes
// keep colliding. The caller holds the writer lock until the insert, so a code found free here is
// still free then. An empty result means the generator failed or all 50 codes were taken.
std::string Store::UniqueRefCode() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::string code = RandomFromAlphabet(kRefCodeAlphabet, attempt < 40 ? 8 : 10);
    if (code.empty()) return {};
    Stmt s(db_, "SELECT 1 FROM users WHERE ref_code = ?");
    s.Bind(1, code);
    if (!s.Step()) return code;
  }
  return {};
}

// Opens no transaction itself. A device link can fail after the user row is in, so the caller must
// have a Txn open and leave it uncommitted when this returns nullopt. `error` may be null.
std::optional<int64_t> Store::InsertUser(const NewUser& u, std::string* error) {
  auto fail = [&](std::string text) -> std::optional<int64_t> {
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  if (u.email.empty()) return fail("e-mail is empty");
  if (u.password_hash.empty()) return fail("password hash is empty");
  // Identifiers left empty are generated; given ones are used as they are, and a clash shows up as
  // a constraint failure of the INSERT.
  std::string lid = u.lid.empty() ? RandomHexToken(12) : u.lid;
  std::string ref = u.ref_code.empty() ? UniqueRefCode() : u.ref_code;
  std::string key = u.api_key.empty() ? RandomHexToken(32) : u.api_key;
  if (lid.empty() || ref.empty() || key.empty()) return fail("random generator failed");
  std::optional<int64_t> referrer;
  // A banned referrer is accepted here; Register turns such a code away before it calls this.
  if (!u.referred_by_code.empty()) {
    Stmt r(db_, "SELECT id FROM users WHERE ref_code = ?");
    r.Bind(1, u.referred_by_code);
    if (!r.Step()) return fail("unknown referral code " + u.referred_by_code);
    referrer = r.Int(0);
  }
  Stmt ins(db_,
           "INSERT INTO users (lid, email, password_hash, ref_code, referred_by, api_key, "
           "balance_micro, tickets, banned, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
           "strftime('%s','now'))");
  ins.Bind(1, lid).Bind(2, u.email).Bind(3, u.password_hash).Bind(4, ref);
  // No referrer is stored as NULL, which ReadUser tells apart from an id.
  if (referrer) ins.Bind(5, *referrer);
  else ins.BindNull(5);
  ins.Bind(6, key).Bind(7, u.balance_micro).Bind(8, u.tickets).Bind(9, u.banned ? 1 : 0);
  if (!ins.Run()) return fail(ins.constraint_failed() ? "duplicate or invalid user: " + ins.error()
                                                      : ins.error());
  // Read before the device inserts below, since each of those can change the last insert id.
  int64_t id = db_.LastInsertId();
  for (const auto& [kind, value] : u.devices) {
    if (value.empty()) continue;
    // The device may already have a row, for instance from SetDeviceBanned. The upsert then moves
    // its link to the new user and leaves its banned flag untouched. Register refuses owned
    // devices first, but through AddUser a device can change owner.
    Stmt d(db_,
           "INSERT INTO devices (kind, value, user_id) VALUES (?, ?, ?) "
           "ON CONFLICT (kind, value) DO UPDATE SET user_id = excluded.user_id");
    if (!d.Bind(1, kind).Bind(2, value).Bind(3, id).Run()) return fail(d.error());
  }
  return id;
}

// The lock comes before the transaction, and an early return leaves the transaction uncommitted.
// The user is read back after the commit, still under the lock, so generated values are included.
std::optional<UserRecord> Store::AddUser(const NewUser& u, std::string* error) {
  auto lock = db_.Lock();
  Txn txn(db_);
  auto id = InsertUser(u, error);
  if (!id) return std::nullopt;
  if (Status st = txn.Commit(); !st) {
    if (error) *error = st.error;
    return std::nullopt;
  }
  // The id travels as text because the parameters are string views; SQLite converts it when
  // comparing with the integer column.
  return UserWhere("id = ?", {std::to_string(*id)});
}

// SQLite counts matched rows as changed even if the value stays the same, so banning a user twice
// succeeds and zero changes means an unknown lid.
Status Store::SetUserBanned(const std::string& lid, bool banned) {
  auto lock = db_.Lock();
  Stmt s(db_, "UPDATE users SET banned = ? WHERE lid = ?");
  Status st = s.Bind(1, banned ? 1 : 0).Bind(2, lid).Run();
  if (st && db_.Changes() == 0) return Status::Error("no user with that lid");
  return st;
}

// Upserts, so a device can be banned before it was ever seen. An existing row keeps its user link.
Status Store::SetDeviceBanned(const std::string& kind, const std::string& value, bool banned) {
  auto lock = db_.Lock();
  return Stmt(db_,
              "INSERT INTO devices (kind, value, banned) VALUES (?, ?, ?) "
              "ON CONFLICT (kind, value) DO UPDATE SET banned = excluded.banned")
      .Bind(1, kind)
      .Bind(2, value)
      .Bind(3, banned ? 1 : 0)
      .Run();
}

// Replaces the count rather than adding to it, and writes no ticket_ledger row.
Status Store::SetTickets(const std::string& lid, int64_t tickets) {
  auto lock = db_.Lock();
  Status st = Stmt(db_, "UPDATE users SET tickets = ? WHERE lid = ?").Bind(1, tickets).Bind(2, lid).Run();
  if (st && db_.Changes() == 0) return Status::Error("no user with that lid");
  return st;
}

Status Store::SetBalanceMicro(const std::string& lid, int64_t balance) {
  auto lock = db_.Lock();
  Status st =
      Stmt(db_, "UPDATE users SET balance_micro = ? WHERE lid = ?").Bind(1, balance).Bind(2, lid).Run();
  if (st && db_.Changes() == 0) return Status::Error("no user with that lid");
  return st;
}

int64_t Store::LoginLogCount(const std::string& kind) {
  auto lock = db_.Lock();
  return Stmt(db_, "SELECT COUNT(*) FROM login_log WHERE kind = ?").Bind(1, kind).FirstInt();
}

// ---------------------------------------------------------------- sign-in and registration

bool Store::DeviceBanned(const std::string& kind, const std::string& value) {
  if (value.empty()) return false;  // an empty id never matches anything
  // A device is banned by itself, or through the banned account it is linked to.
  Stmt s(db_,
         "SELECT 1 FROM devices d LEFT JOIN users u ON u.id = d.user_id "
         "WHERE d.kind = ? AND d.value = ? AND (d.banned = 1 OR u.banned = 1)");
  // The LEFT JOIN keeps devices linked to nobody. Their u.banned is NULL, so their own flag
  // decides.
  s.Bind(1, kind).Bind(2, value);
  return s.Step();
}

bool Store::AccountOrDeviceBanned(const UserRecord& user) { return AccountOrDeviceBanned(db_, user); }

// Takes the connection as a parameter so that reader lookups can use it as well as writer ones.
// The account flag is tested first and saves the device query.
bool Store::AccountOrDeviceBanned(Db& db, const UserRecord& user) {
  if (user.banned) return true;
  return Stmt(db, "SELECT 1 FROM devices WHERE user_id = ? AND banned = 1").Bind(1, user.id).Step();
}

// A device row without a user, as a ban of an unknown device creates, counts as having no owner.
std::optional<int64_t> Store::DeviceOwner(const std::string& kind, const std::string& value) {
  if (value.empty()) return std::nullopt;
  Stmt s(db_, "SELECT user_id FROM devices WHERE kind = ? AND value = ? AND user_id IS NOT NULL");
  s.Bind(1, kind).Bind(2, value);
  if (!s.Step()) return std::nullopt;
  return s.Int(0);
}

// The order decides which answer wins: a ban first, then a known e-mail, then a known device. A
// registered user on their own phone gets EmailExists, not DeviceExists.
EmailCheck Store::CheckEmail(const std::string& email, const std::string& deviceId,
                             const std::string& androidId) {
  auto lock = db_.Lock();
  auto user = UserByEmail(db_, email);
  if ((user && user->banned) || DeviceBanned(kDeviceId, deviceId) ||
      DeviceBanned(kAndroidId, androidId))
    return EmailCheck::Banned;
  if (user) return EmailCheck::EmailExists;
  if (DeviceOwner(kDeviceId, deviceId) || DeviceOwner(kAndroidId, androidId))
    return EmailCheck::DeviceExists;
  return EmailCheck::New;
}

// A known e-mail with the wrong lid is NotFound, even when that account is banned.
BanState Store::CheckBan(const std::string& email, const std::string& lid) {
  auto lock = db_.Lock();
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return BanState::NotFound;
  return AccountOrDeviceBanned(*user) ? BanState::Banned : BanState::Active;
}

// Gives false for an unknown pair, a banned user or a failed commit.
bool Store::LogLogin(const std::string& email, const std::string& lid, const std::string& kind,
                     int64_t now) {
  auto lock = db_.Lock();
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user || user->banned) return false;
  Txn txn(db_);
  Stmt(db_, "INSERT INTO login_log (user_id, kind, at) VALUES (?, ?, ?)")
      .Bind(1, user->id)
      .Bind(2, kind)
      .Bind(3, now)
      .Run();
  Stmt(db_, "UPDATE users SET last_login_at = ? WHERE id = ?").Bind(1, now).Bind(2, user->id).Run();
  if (email != user->email) {
    Stmt(db_,
         "INSERT INTO email_spellings (user_id, email, seen_at) VALUES (?, ?, ?) "
         "ON CONFLICT (user_id, email) DO UPDATE SET seen_at = excluded.seen_at")
        .Bind(1, user->id)
        .Bind(2, email)
        .Bind(3, now)
        .Run();
    // Only the spellings a signature is tried with are kept: a pair that is known cannot fill the
    // table with every letter case of its e-mail.
    Stmt(db_,
         "DELETE FROM email_spellings WHERE user_id = ? AND rowid NOT IN (SELECT rowid FROM email_spellings "
         "WHERE user_id = ? ORDER BY seen_at DESC, rowid DESC LIMIT ?)")
        .Bind(1, user->id)
        .Bind(2, user->id)
        .Bind(3, kSpellingsTried)
        .Run();
  }
  return static_cast<bool>(txn.Commit());
}

// UserRecord carries no password hash, so it is fetched separately, by the id of the account
// UserByEmail chose. A ban is reported in the result, not refused: acting on it is up to the
// caller.
std::optional<LoginLookup> Store::FindLogin(const std::string& email) {
  auto lock = db_.Lock();
  auto user = UserByEmail(db_, email);
  if (!user) return std::nullopt;
  Stmt s(db_, "SELECT password_hash FROM users WHERE id = ?");
  if (!s.Bind(1, user->id).Step()) return std::nullopt;
  return LoginLookup{user->lid, s.Text(0), user->banned};
}

// The checks and the insert share one lock and one transaction, so two requests for the same
// e-mail or device cannot both pass. Each refusal returns without a commit.
RegisterOutcome Store::Register(const RegisterRequest& req, int64_t now) {
  auto lock = db_.Lock();
  Txn txn(db_);
  if (!txn.ok()) return {false, "Registration failed. Try again later.", {}};
  if (DeviceBanned(kDeviceId, req.device_id) || DeviceBanned(kAndroidId, req.android_id))
    return {false, "This device is banned.", {}};
  if (UserByEmail(db_, req.email))
    return {false, "This email is already registered.", {}};
  if (DeviceOwner(kDeviceId, req.device_id) || DeviceOwner(kAndroidId, req.android_id))
    return {false, "This device is already linked to an account.", {}};
  if (!req.referral_code.empty()) {
    Stmt r(db_, "SELECT 1 FROM users WHERE ref_code = ? AND banned = 0");
    r.Bind(1, req.referral_code);
    if (!r.Step()) return {false, "Invalid referral code.", {}};
  }
  NewUser u;
  u.email = req.email;
  u.password_hash = req.password_hash;
  u.referred_by_code = req.referral_code;
  // Ids may be empty; InsertUser skips those.
  u.devices = {{kDeviceId, req.device_id}, {kAndroidId, req.android_id}};
  std::string error;
  auto id = InsertUser(u, &error);
  if (!id) return {false, "Registration failed. Try again later.", {}};
  // InsertUser stamps the database's clock; this replaces it with the caller's `now`.
  Stmt(db_, "UPDATE users SET created_at = ? WHERE id = ?").Bind(1, now).Bind(2, *id).Run();
  // Read before the commit to learn the generated lid, so a failed read leaves the account
  // uncommitted too.
  auto created = UserWhere("id = ?", {std::to_string(*id)});
  if (!created || !txn.Commit()) return {false, "Registration failed. Try again later.", {}};
  return {true, {}, created->lid};
}

// Uses the same order and limit as the pruning in LogLogin, with rowid settling equal times. The
// caller holds the lock.
std::vector<std::string> Store::SignedInSpellings(int64_t userId) {
  std::vector<std::string> out;
  Stmt s(db_, "SELECT email FROM email_spellings WHERE user_id = ? ORDER BY seen_at DESC, rowid DESC LIMIT ?");
  s.Bind(1, userId).Bind(2, kSpellingsTried);
  while (s.Step()) out.push_back(s.Text(0));
  return out;
}

// Applies the same condition as Register, so a code accepted here is refused there only if
// something changed in between.
bool Store::RefCodeValid(const std::string& code) {
  if (code.empty()) return false;
  auto lock = db_.Lock();
  Stmt s(db_, "SELECT 1 FROM users WHERE ref_code = ? AND banned = 0");
  s.Bind(1, code);
  return s.Step();
}

// Sorting by random() visits each unbanned user, so the cost grows with the table.
std::optional<std::string> Store::RandomRefCode() {
  auto lock = db_.Lock();
  Stmt s(db_, "SELECT ref_code FROM users WHERE banned = 0 ORDER BY random() LIMIT 1");
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

// The two values are stored as given. The user test also covers banned devices, which the banned =
// 0 in the UPDATE does not see.
bool Store::UpdateConsent(const std::string& email, const std::string& lid, int privacy, int terms,
                          int64_t now) {
  auto lock = db_.Lock();
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user || user->banned) return false;
  Stmt s(db_,
         "UPDATE users SET privacy_agreed = ?, terms_agreed = ?, consent_at = ? "
         "WHERE id = ? AND banned = 0");
  s.Bind(1, privacy).Bind(2, terms).Bind(3, now).Bind(4, user->id);
  return s.Run() && db_.Changes() == 1;
}

}  // namespace kestrova::backend
