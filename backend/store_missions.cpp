/*
 * Keeps each user's missions for the day, pays out completed ones, and stores rewards and referral
 * earnings. A user's mission rows are created on demand by EnsureMissions, which the progress,
 * list and claim paths call before they read the day's rows. Progress moves a row to completed,
 * and a claim moves it to claimed while crediting the user, writing history and advancing the
 * bonus missions as one unit. Methods ending in InBatch, and EnsureMissions itself, take no lock
 * and rely on their caller for it. Many lookups need email and lid to match the same user.
 */
#include <algorithm>

#include "backend/store.h"

namespace kestrova::backend {
namespace {

// Claims write wallet history rows; the wallet's own code creates the same table.
constexpr const char* kMissionsSchema = R"SQL(
CREATE TABLE IF NOT EXISTS rewards (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  reward_type TEXT NOT NULL CHECK (reward_type IN ('usdt', 'ticket')),
  source TEXT NOT NULL DEFAULT '',
  amount_micro INTEGER NOT NULL,
  checked INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS rewards_by_user ON rewards (user_id, checked);
CREATE TABLE IF NOT EXISTS referral_earnings (
  referee_id INTEGER PRIMARY KEY REFERENCES users(id),
  tickets INTEGER NOT NULL DEFAULT 0,
  usdt_micro INTEGER NOT NULL DEFAULT 0
);
)SQL";

// Builds a fresh outcome holding nothing but the kind, so a refusal carries no title or prize even
// when the caller had already read them.
ClaimOutcome Refused(ClaimOutcome::Kind kind) {
  ClaimOutcome out;
  out.kind = kind;
  return out;
}

}  // namespace

std::string MaskEmailForList(const std::string& email) {
  auto at = email.find('@');
  if (email.empty() || at == std::string::npos) return email;
  std::string domain = email.substr(at + 1);
  if (auto second = domain.find('@'); second != std::string::npos) domain.resize(second);
  // The first byte of a multi-byte character would be cut; keep the whole character.
  size_t first = 0;
  if (at > 0) {
    first = 1;
    while (first < at && (static_cast<unsigned char>(email[first]) & 0xC0) == 0x80) ++first;
  }
  return email.substr(0, first) + "****@" + domain;
}

Status Store::MigrateMissions() {
  Status st = db_.Exec(kMissionsSchema);
  if (!st) return Status::Error("cannot create mission schema: " + st.error);
  return Status::Ok();
}

// Gives the user a row for each active mission on that day. OR IGNORE passes over rows that a
// uniqueness constraint turns down, so progress already made survives repeated calls. A mission
// activated during the day is picked up by the next call. Callers run it inside their own
// transaction.
void Store::EnsureMissions(int64_t userId, const std::string& day) {
  Stmt(db_,
       "INSERT OR IGNORE INTO user_missions (user_id, mission_id, day) "
       "SELECT ?, id, ? FROM missions WHERE active = 1")
      .Bind(1, userId)
      .Bind(2, day)
      .Run();
}

std::optional<int64_t> Store::AddMission(const NewMission& m) {
  auto lock = db_.Lock();
  Stmt s(db_,
         "INSERT INTO missions (type, sub_type, title, description, target, prize_usdt_micro, "
         "prize_ticket, is_bonus) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  s.Bind(1, m.type).Bind(2, m.sub_type).Bind(3, m.title).Bind(4, m.description).Bind(5, m.target);
  s.Bind(6, m.prize_usdt_micro).Bind(7, m.prize_ticket).Bind(8, m.is_bonus ? 1 : 0);
  if (!s.Run()) return std::nullopt;
  // The id is that of the row just inserted because the lock is held since before the insert.
  return db_.LastInsertId();
}

// Reads without assigning anything. The left join and COALESCE report a mission that has no row
// today as pending with progress 0. The result is empty only when the user or the mission does not
// exist; inactive missions are found too.
std::optional<MissionState> Store::GetMissionState(const std::string& lid, int64_t missionId,
                                                   int64_t now) {
  auto lock = db_.Lock();
  Stmt s(db_,
         "SELECT m.id, m.type, m.title, COALESCE(um.progress, 0), m.target, "
         "COALESCE(um.status, 'pending') FROM missions m JOIN users u ON u.lid = ? "
         "LEFT JOIN user_missions um ON um.mission_id = m.id AND um.user_id = u.id AND um.day = ? "
         "WHERE m.id = ?");
  s.Bind(1, lid).Bind(2, MissionDay(now)).Bind(3, missionId);
  if (!s.Step()) return std::nullopt;
  return MissionState{s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4), s.Text(5)};
}

ProgressOutcome Store::UpdateProgress(const std::string& email, const std::string& lid,
                                      const std::string& type, const std::string& subType,
                                      int64_t amount, int64_t now) {
  auto lock = db_.Lock();
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user || user->banned) return {};
  // A negative amount becomes 0, so a report can never take progress away, and the upper limit
  // bounds what one report can add.
  amount = std::clamp<int64_t>(amount, 0, kMaxProgressAmount);
  const std::string day = MissionDay(now);

  Txn txn(db_);
  EnsureMissions(user->id, day);
  struct Row {
    int64_t um_id;
    MissionState state;
    bool bonus;
  };
  // The rows are read completely and the statement is closed before the updates begin, so
  // user_missions is not changed under an open read.
  std::vector<Row> rows;
  {
    Stmt s(db_,
           "SELECT um.id, m.id, m.type, m.title, um.progress, m.target, um.status, m.is_bonus "
           "FROM user_missions um JOIN missions m ON m.id = um.mission_id "
           "WHERE um.user_id = ? AND um.day = ? AND m.active = 1 AND m.type = ? AND m.sub_type = ? "
           "ORDER BY m.id");
    s.Bind(1, user->id).Bind(2, day).Bind(3, type).Bind(4, subType);
    while (s.Step())
      rows.push_back({s.Int(0), {s.Int(1), s.Text(2), s.Text(3), s.Int(4), s.Int(5), s.Text(6)}, s.Int(7) != 0});
  }
  if (rows.empty()) {
    txn.Commit();  // keeps today's assignment
    return {ProgressOutcome::NoMission, {}};
  }
  // Points into rows, which no longer grows from here on, so the pointer stays valid until the
  // state is copied into the outcome.
  const MissionState* reply = nullptr;
  for (Row& r : rows) {
    // Bonus missions count claims, which the claim itself records.
    if (r.state.status == "claimed" || r.bonus) continue;
    // Progress stops at the target. With target 5 and progress 3, an amount of 4 gives 5 and
    // completed; an amount of 1 gives 4 and leaves the status alone. A completed mission that is
    // reported again stays at its target.
    r.state.progress = std::min(r.state.target, r.state.progress + amount);
    if (r.state.progress >= r.state.target) r.state.status = "completed";
    Stmt(db_, "UPDATE user_missions SET progress = ?, status = ? WHERE id = ?")
        .Bind(1, r.state.progress)
        .Bind(2, r.state.status)
        .Bind(3, r.um_id)
        .Run();
    // Several missions can share type and sub type. All of them advance, but the reply describes
    // the first one updated, which is the lowest id.
    if (!reply) reply = &r.state;
  }
  if (!reply) reply = &rows.front().state;  // all claimed or bonus: report the first as it stands
  ProgressOutcome out{ProgressOutcome::Updated, *reply};
  // If the commit fails, the new progress was not stored, so it must not be reported as Updated.
  if (!txn.Commit()) return {ProgressOutcome::NoMission, {}};
  return out;
}

// An empty optional means the user was not accepted; an empty list means there are no active
// missions today. Although it is a read, it may write the day's rows first, hence the transaction.
// Ordinary missions come before bonus missions.
std::optional<std::vector<UserMissionView>> Store::UserMissions(const std::string& email,
                                                                const std::string& lid, int64_t now) {
  auto lock = db_.Lock();
  if (email.empty() || lid.empty()) return std::nullopt;
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user || user->banned) return std::nullopt;
  const std::string day = MissionDay(now);
  Txn txn(db_);
  EnsureMissions(user->id, day);
  std::vector<UserMissionView> out;
  {
    Stmt s(db_,
           "SELECT um.id, um.status, m.is_bonus, um.day, m.id, m.title, m.description, m.type, m.target, "
           "um.progress, m.prize_usdt_micro, m.prize_ticket FROM user_missions um "
           "JOIN missions m ON m.id = um.mission_id WHERE um.user_id = ? AND um.day = ? AND m.active = 1 "
           "ORDER BY m.is_bonus, m.id");
    s.Bind(1, user->id).Bind(2, day);
    while (s.Step())
      out.push_back({s.Int(0), s.Text(1), s.Int(2) != 0, s.Text(3), s.Int(4), s.Text(5), s.Text(6), s.Text(7),
                     s.Int(8), s.Int(9), s.Int(10), s.Int(11)});
  }
  txn.Commit();
  return out;
}

ClaimOutcome Store::ClaimMission(const std::string& email, const std::string& lid, int64_t missionId,
                                 int64_t now) {
  // Everything a claim writes stays only if it ends as Claimed. A later step that fails therefore
  // also undoes the status change and the credit, and the mission can be claimed again.
  return Batched([&] { return ClaimMissionInBatch(email, lid, missionId, now); },
                 [](const ClaimOutcome& out) { return out.kind == ClaimOutcome::Claimed; },
                 Refused(ClaimOutcome::Failed));
}

ClaimOutcome Store::ClaimMissionInBatch(const std::string& email, const std::string& lid, int64_t missionId,
                                        int64_t now) {
  if (email.empty() || lid.empty()) return {};
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return {};
  if (AccountOrDeviceBanned(*user)) return Refused(ClaimOutcome::Banned);
  // Only the row of the current day is looked at, so a mission completed on an earlier day and not
  // claimed then is not found as completed today.
  const std::string day = MissionDay(now);
  EnsureMissions(user->id, day);
  // Filled while reading, but its kind becomes Claimed only at the very end. Each refusal after
  // this point returns a new outcome instead of this one.
  ClaimOutcome out;
  int64_t umId = 0;
  std::string status;
  {
    Stmt s(db_,
           "SELECT um.id, um.status, m.title, m.prize_usdt_micro, m.prize_ticket FROM user_missions um "
           "JOIN missions m ON m.id = um.mission_id WHERE um.user_id = ? AND um.day = ? AND m.id = ? "
           "AND m.active = 1");
    s.Bind(1, user->id).Bind(2, day).Bind(3, missionId);
    if (!s.Step()) return Refused(ClaimOutcome::NotFound);
    umId = s.Int(0);
    status = s.Text(1);
    out.mission_id = missionId;
    out.title = s.Text(2);
    out.usdt_micro = s.Int(3);
    out.tickets = s.Int(4);
  }
  if (status == "claimed") return Refused(ClaimOutcome::AlreadyClaimed);
  if (status != "completed") return Refused(ClaimOutcome::NotCompleted);
  // The status test is repeated in the update itself, so the row changes from completed to
  // claimed exactly once.
  Stmt mark(db_, "UPDATE user_missions SET status = 'claimed', claimed_at = ? WHERE id = ? AND status = 'completed'");
  if (!mark.Bind(1, now).Bind(2, umId).Run() || db_.Changes() != 1) return Refused(ClaimOutcome::AlreadyClaimed);
  // Tickets and USDT are added in one statement, relative to the stored values, so a mission may
  // pay either or both.
  Stmt credit(db_, "UPDATE users SET tickets = tickets + ?, balance_micro = balance_micro + ? WHERE id = ?");
  if (!credit.Bind(1, out.tickets).Bind(2, out.usdt_micro).Bind(3, user->id).Run()) return Refused(ClaimOutcome::Failed);
  Stmt hist(db_,
            "INSERT INTO history (user_id, kind, tickets, amount_micro, description, created_at) "
            "VALUES (?, 'mission', ?, ?, ?, ?)");
  if (!hist.Bind(1, user->id).Bind(2, out.tickets).Bind(3, out.usdt_micro).Bind(4, out.title).Bind(5, now).Run())
    return Refused(ClaimOutcome::Failed);
  // A claimed daily mission counts toward the day's bonus missions here, in the same step, so a
  // list read right after the claim already shows it (the app's own bonus event is not counted).
  bool claimedBonus = false;
  {
    Stmt b(db_, "SELECT is_bonus FROM missions WHERE id = ?");
    b.Bind(1, missionId);
    claimedBonus = b.Step() && b.Int(0) != 0;
  }
  if (!claimedBonus) {
    // SQL evaluates both assignments against the old row, so progress + 1 means the same in each.
    // With target 3 and progress 2, progress becomes 3 and the status completed; with progress 1
    // it becomes 2 and the status stays. MIN holds a bonus already completed at its target, and a
    // claimed one is left out so that it cannot become claimable again.
    Stmt bonus(db_,
               "UPDATE user_missions SET "
               "progress = MIN(progress + 1, (SELECT target FROM missions WHERE id = user_missions.mission_id)), "
               "status = CASE WHEN progress + 1 >= (SELECT target FROM missions WHERE id = user_missions.mission_id) "
               "THEN 'completed' ELSE status END "
               "WHERE user_id = ? AND day = ? AND status <> 'claimed' "
               "AND mission_id IN (SELECT id FROM missions WHERE is_bonus = 1 AND active = 1)");
    if (!bonus.Bind(1, user->id).Bind(2, day).Run()) return Refused(ClaimOutcome::Failed);
  }
  // The ledger records ticket changes only, so a mission that pays just USDT appears in history
  // but not here.
  if (out.tickets != 0) {
    Stmt l(db_,
           "INSERT INTO ticket_ledger (user_id, delta, reason, ref, created_at) VALUES (?, ?, 'mission', ?, ?)");
    if (!l.Bind(1, user->id).Bind(2, out.tickets).Bind(3, std::to_string(missionId)).Bind(4, now).Run())
      return Refused(ClaimOutcome::Failed);
  }
  out.kind = ClaimOutcome::Claimed;
  return out;
}

// Stores progress and status exactly as given, with no limit at the target and no check that the
// two agree, and pays nothing. A row set to completed can then be claimed through ClaimMission on
// the same day.
Status Store::SetMissionProgress(const std::string& lid, int64_t missionId, int64_t progress,
                                 const std::string& status, int64_t now) {
  auto lock = db_.Lock();
  auto user = UserWhere("lid = ?", {lid});
  if (!user) return Status::Error("unknown user " + lid);
  const std::string day = MissionDay(now);
  Txn txn(db_);
  EnsureMissions(user->id, day);
  Stmt s(db_, "UPDATE user_missions SET progress = ?, status = ? WHERE user_id = ? AND mission_id = ? AND day = ?");
  Status st = s.Bind(1, progress).Bind(2, status).Bind(3, user->id).Bind(4, missionId).Bind(5, day).Run();
  if (!st) return st;
  // No row changes when the mission is unknown, or is inactive and was not assigned today.
  // Returning here skips the commit.
  if (db_.Changes() != 1) return Status::Error("no such mission today");
  return txn.Commit();
}

std::optional<int64_t> Store::FindMissionByTitle(const std::string& title) {
  auto lock = db_.Lock();
  // Titles may repeat; the order makes the lowest id win, so the answer is stable.
  Stmt s(db_, "SELECT id FROM missions WHERE title = ? ORDER BY id");
  s.Bind(1, title);
  if (!s.Step()) return std::nullopt;
  return s.Int(0);
}

// Records a reward without touching the user's balance or tickets. The table accepts only the
// types usdt and ticket; another type fails the insert and gives an empty result. New rows start
// unchecked and so show up in UnseenRewards.
std::optional<int64_t> Store::AddReward(const std::string& lid, const std::string& type, const std::string& source,
                                        int64_t amountMicro, int64_t now) {
  auto lock = db_.Lock();
  auto user = UserWhere("lid = ?", {lid});
  if (!user) return std::nullopt;
  Stmt s(db_, "INSERT INTO rewards (user_id, reward_type, source, amount_micro, created_at) VALUES (?, ?, ?, ?, ?)");
  if (!s.Bind(1, user->id).Bind(2, type).Bind(3, source).Bind(4, amountMicro).Bind(5, now).Run()) return std::nullopt;
  return db_.LastInsertId();
}

// Reading does not mark anything: the same rewards come back, oldest first, until
// MarkRewardsChecked is called with their ids. The last field is always false because the query
// selects only unchecked rows.
std::optional<std::vector<RewardView>> Store::UnseenRewards(const std::string& email, const std::string& lid) {
  auto lock = db_.Lock();
  if (email.empty() || lid.empty()) return std::nullopt;
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return std::nullopt;
  std::vector<RewardView> out;
  Stmt s(db_,
         "SELECT id, reward_type, source, amount_micro FROM rewards WHERE user_id = ? AND checked = 0 "
         "ORDER BY created_at, id");
  s.Bind(1, user->id);
  while (s.Step()) out.push_back({s.Int(0), s.Text(1), s.Text(2), s.Int(3), false});
  return out;
}

std::optional<int64_t> Store::MarkRewardsChecked(const std::string& email, const std::string& lid,
                                                 const std::vector<int64_t>& ids) {
  auto lock = db_.Lock();
  if (email.empty() || lid.empty()) return std::nullopt;
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return std::nullopt;
  Txn txn(db_);
  int64_t marked = 0;
  for (int64_t id : ids) {
    // The user and checked conditions decide what counts. For ids 4, 4 and 9, where 9 belongs to
    // someone else, the first update changes one row and the others none, so the result is 1. Ids
    // that match nothing are not an error.
    Stmt s(db_, "UPDATE rewards SET checked = 1 WHERE id = ? AND user_id = ? AND checked = 0");
    // Leaving before the commit means that a failure partway marks none of the ids.
    if (!s.Bind(1, id).Bind(2, user->id).Run()) return std::nullopt;
    marked += db_.Changes();
  }
  if (!txn.Commit()) return std::nullopt;
  return marked;
}

// Finds a reward whether or not it has been seen, and reports that in the last field.
std::optional<RewardView> Store::GetReward(int64_t id) {
  auto lock = db_.Lock();
  Stmt s(db_, "SELECT id, reward_type, source, amount_micro, checked FROM rewards WHERE id = ?");
  s.Bind(1, id);
  if (!s.Step()) return std::nullopt;
  return RewardView{s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4) != 0};
}

std::optional<std::vector<ReferralView>> Store::Referrals(const std::string& email, const std::string& lid) {
  auto lock = db_.Lock();
  if (email.empty() || lid.empty()) return std::nullopt;
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return std::nullopt;
  std::vector<ReferralView> out;
  // The left join keeps referred users who have no earnings row yet and shows them with zeros.
  // Emails are masked before they leave, since the list shows one user the addresses of others.
  Stmt s(db_,
         "SELECT u.email, COALESCE(r.tickets, 0), COALESCE(r.usdt_micro, 0), u.created_at FROM users u "
         "LEFT JOIN referral_earnings r ON r.referee_id = u.id WHERE u.referred_by = ? ORDER BY u.created_at, u.id");
  s.Bind(1, user->id);
  while (s.Step()) out.push_back({MaskEmailForList(s.Text(0)), s.Int(1), s.Int(2), s.Int(3)});
  return out;
}

Status Store::SetReferralEarnings(const std::string& refereeLid, int64_t tickets, int64_t usdtMicro) {
  auto lock = db_.Lock();
  auto user = UserWhere("lid = ?", {refereeLid});
  if (!user) return Status::Error("unknown user " + refereeLid);
  // The table has one row per referred user, and REPLACE overwrites it. The arguments are
  // therefore new totals, not additions: setting 5 tickets and then 3 leaves 3.
  return Stmt(db_, "INSERT OR REPLACE INTO referral_earnings (referee_id, tickets, usdt_micro) VALUES (?, ?, ?)")
      .Bind(1, user->id)
      .Bind(2, tickets)
      .Bind(3, usdtMicro)
      .Run();
}

// Kind must match exactly what the writers store, such as mission, minigame or minigame_ad_bonus.
// An unknown user gives 0, just like a user without such rows.
int64_t Store::HistoryRowCount(const std::string& lid, const std::string& kind) {
  auto lock = db_.Lock();
  Stmt s(db_, "SELECT COUNT(*) FROM history h JOIN users u ON u.id = h.user_id WHERE u.lid = ? AND h.kind = ?");
  s.Bind(1, lid).Bind(2, kind);
  return s.FirstInt();
}

}  // namespace kestrova::backend
