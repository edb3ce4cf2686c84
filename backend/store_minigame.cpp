// Mini-game runs and ad bonuses: single-use nonces and session ids, plausibility caps, and the
// ticket credits with their history rows.
#include <algorithm>

#include "backend/store.h"

namespace kestrova::backend {

namespace {

// The index on user and time serves three reads below: the count of the last minute, the time of
// the last run and the newest run for a bonus. UNIQUE on session_id lets one session be stored as
// a run once, whatever nonce comes with it.
constexpr const char* kMinigameSchema = R"SQL(
CREATE TABLE IF NOT EXISTS minigame_runs (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  score INTEGER NOT NULL,
  tickets INTEGER NOT NULL,
  session_id TEXT NOT NULL UNIQUE,
  bonus_claimed INTEGER NOT NULL DEFAULT 0,  -- the bonus was paid, or a later refused score ended it
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS minigame_runs_user ON minigame_runs (user_id, created_at);
CREATE TABLE IF NOT EXISTS minigame_nonces (nonce TEXT PRIMARY KEY, created_at INTEGER NOT NULL);
-- Every run drops the nonces past keeping: by age, without reading them all.
CREATE INDEX IF NOT EXISTS minigame_nonces_by_age ON minigame_nonces (created_at);
)SQL";

}  // namespace

// Each statement says IF NOT EXISTS, so running this again leaves stored runs and nonces alone.
// For the same reason, a column edited in the schema text does not reach a table that already
// exists.
Status Store::MigrateMinigame() {
  Status st = db_.Exec(kMinigameSchema);
  if (!st) return Status::Error("cannot create the mini-game schema: " + st.error);
  return Status::Ok();
}

// Inside a transaction: false when the nonce was seen before.
bool Store::UseMinigameNonce(const std::string& nonce, int64_t now) {
  // Purging first keeps the table small. A nonce is recognised as a repeat only while its row is
  // kept, so lowering the constant shortens that time.
  Stmt(db_, "DELETE FROM minigame_nonces WHERE created_at < ?").Bind(1, now - kMinigameNonceKeepSeconds).Run();
  // The primary key does the test: inserting a nonce already stored fails, so check and recording
  // are one step with no gap between them.
  Stmt s(db_, "INSERT INTO minigame_nonces (nonce, created_at) VALUES (?, ?)");
  s.Bind(1, nonce).Bind(2, now);
  return static_cast<bool>(s.Run());
}

namespace {
bool Credited(const MinigameOutcome& out) { return out.kind == MinigameOutcome::Credited; }
// A score refused as too fast or too frequent keeps its writes: its nonce stays spent and the bonus
// of the runs before it stays ended.
bool CreditedOrRefused(const MinigameOutcome& out) {
  return Credited(out) || out.kind == MinigameOutcome::TooMany || out.kind == MinigameOutcome::Implausible;
}
}  // namespace

MinigameOutcome Store::SubmitMinigameScore(const std::string& lid, int64_t score, const std::string& sessionId,
                                           const std::string& nonce, int64_t now) {
  // The predicate names the outcomes whose writes stay. Any other outcome, such as a repeated
  // session, gives up its writes, including the nonce it had just stored.
  return Batched([&] { return SubmitMinigameScoreInBatch(lid, score, sessionId, nonce, now); }, CreditedOrRefused,
                 MinigameOutcome{});
}

MinigameOutcome Store::SubmitMinigameScoreInBatch(const std::string& lid, int64_t score, const std::string& sessionId,
                                                  const std::string& nonce, int64_t now) {
  auto user = UserWhere("lid = ?", {lid});
  if (!user) return {MinigameOutcome::UnknownUser};
  if (AccountOrDeviceBanned(*user)) return {MinigameOutcome::Banned};

  if (!UseMinigameNonce(nonce, now)) return {MinigameOutcome::Replayed};
  {
    // This comes before the rate and plausibility checks on purpose. A resent session must end as
    // Replayed here, because reaching refuse would end the bonus of the run it repeats.
    Stmt s(db_, "SELECT 1 FROM minigame_runs WHERE session_id = ?");
    s.Bind(1, sessionId);
    if (s.Step()) return {MinigameOutcome::Replayed};
  }
  // A run exactly 60 seconds old no longer counts. Refused scores insert no run, so they neither
  // fill this count nor move the time of the last run used below.
  const int64_t recent = Stmt(db_, "SELECT COUNT(*) FROM minigame_runs WHERE user_id = ? AND created_at > ?")
                             .Bind(1, user->id)
                             .Bind(2, now - 60)
                             .FirstInt();
  // A refused score ends the bonus of the user's runs before it: the bonus the app asks for next
  // is that of the run just refused, never one of an earlier run with the same tickets.
  const auto refuse = [&](MinigameOutcome::Kind kind) -> MinigameOutcome {
    Stmt end(db_, "UPDATE minigame_runs SET bonus_claimed = 1 WHERE user_id = ? AND bonus_claimed = 0");
    if (!end.Bind(1, user->id).Run()) return {};
    return {kind};
  };
  if (recent >= kMinigameMaxRunsPerMinute) return refuse(MinigameOutcome::TooMany);
  // A user without earlier runs gets the longest allowed play time, as there is nothing to measure
  // from.
  int64_t played = kMinigameMaxRunSeconds;
  {
    Stmt s(db_, "SELECT MAX(created_at) FROM minigame_runs WHERE user_id = ?");
    s.Bind(1, user->id);
    // MAX over no rows still yields one row holding NULL, hence the IsNull test. With a last run
    // 20 seconds ago, the score may reach 20 times the per-second cap; in the same second, or if
    // the clock went back, played is 0 and every positive score is refused.
    if (s.Step() && !s.IsNull(0)) played = std::clamp<int64_t>(now - s.Int(0), 0, kMinigameMaxRunSeconds);
  }
  if (score > kMinigameMaxScorePerSecond * played) return refuse(MinigameOutcome::Implausible);

  // Integer division drops the remainder: a score of 250 gives 2 tickets, and 99 gives none but is
  // still stored as a run with a history row.
  const int64_t tickets = score / 100;
  Stmt run(db_, "INSERT INTO minigame_runs (user_id, score, tickets, session_id, created_at) VALUES (?, ?, ?, ?, ?)");
  run.Bind(1, user->id).Bind(2, score).Bind(3, tickets).Bind(4, sessionId).Bind(5, now);
  // A constraint failure is reported as a replay, other errors as Failed.
  if (!run.Run()) return {run.constraint_failed() ? MinigameOutcome::Replayed : MinigameOutcome::Failed};
  if (tickets > 0) {
    if (!Stmt(db_, "UPDATE users SET tickets = tickets + ? WHERE id = ?").Bind(1, tickets).Bind(2, user->id).Run())
      return {};
  }
  Stmt h(db_, "INSERT INTO history (user_id, kind, tickets, description, created_at) VALUES (?, 'minigame', ?, ?, ?)");
  h.Bind(1, user->id).Bind(2, tickets).Bind(3, "Mini-game score " + std::to_string(score)).Bind(4, now);
  if (!h.Run()) return {};
  return {MinigameOutcome::Credited, tickets};
}

MinigameOutcome Store::ClaimMinigameAdBonus(const std::string& lid, const std::string& email, int64_t tickets,
                                            const std::string& nonce, int64_t now) {
  // Only a credited bonus keeps its writes, so a claim turned down for another reason leaves its
  // nonce unspent.
  return Batched([&] { return ClaimMinigameAdBonusInBatch(lid, email, tickets, nonce, now); }, Credited,
                 MinigameOutcome{});
}

MinigameOutcome Store::ClaimMinigameAdBonusInBatch(const std::string& lid, const std::string& email, int64_t tickets,
                                                   const std::string& nonce, int64_t now) {
  auto user = UserWhere("lid = ?", {lid});
  if (!user) return {MinigameOutcome::UnknownUser};
  // The email is optional here: when empty, the lid alone identifies the user.
  if (!email.empty() && !SameEmail(email, user->email)) return {MinigameOutcome::EmailMismatch};
  if (AccountOrDeviceBanned(*user)) return {MinigameOutcome::Banned};

  if (!UseMinigameNonce(nonce, now)) return {MinigameOutcome::Replayed};
  // The latest run only: a bonus belongs to the run just played, never to an older one.
  Stmt s(db_,
         "SELECT id, tickets, bonus_claimed, created_at FROM minigame_runs WHERE user_id = ? "
         "ORDER BY created_at DESC, id DESC LIMIT 1");
  s.Bind(1, user->id);
  if (!s.Step()) return {MinigameOutcome::NoRun};
  const int64_t runId = s.Int(0), runTickets = s.Int(1), claimed = s.Int(2), at = s.Int(3);
  if (claimed != 0) return {MinigameOutcome::Replayed};
  // The app must name the ticket count of its latest run. After a score of 250 it has to ask for
  // 2, which are then paid a second time. Runs that earned nothing have no bonus, and a claim
  // arriving exactly at the end of the window still counts.
  if (runTickets < 1 || runTickets != tickets || now - at > kMinigameBonusWindowSeconds) return {MinigameOutcome::NoRun};
  // The flag is set before the credit and only from 0, so one run can pay its bonus once.
  Stmt mark(db_, "UPDATE minigame_runs SET bonus_claimed = 1 WHERE id = ? AND bonus_claimed = 0");
  mark.Bind(1, runId);
  if (!mark.Run() || db_.Changes() != 1) return {MinigameOutcome::Replayed};
  if (!Stmt(db_, "UPDATE users SET tickets = tickets + ? WHERE id = ?").Bind(1, tickets).Bind(2, user->id).Run()) return {};
  Stmt h(db_, "INSERT INTO history (user_id, kind, tickets, description, created_at) VALUES (?, 'minigame_ad_bonus', ?, ?, ?)");
  h.Bind(1, user->id).Bind(2, tickets).Bind(3, "Mini-game ad bonus").Bind(4, now);
  if (!h.Run()) return {};
  return {MinigameOutcome::Credited, tickets};
}

}  // namespace kestrova::backend
