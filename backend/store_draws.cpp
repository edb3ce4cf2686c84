// Draws of ended raffles, joins from the periodic panel, the user's raffles and the winner lists.
#include <openssl/rand.h>

#include <unordered_map>

#include "backend/draws.h"
#include "backend/store.h"
#include "backend/utc_time.h"

namespace kestrova::backend {
namespace {

// The primary key of raffle_draws is what DrawOne's ON CONFLICT relies on to draw a raffle once.
// The other keys back this up: an entry can win once per raffle and has one result.
constexpr const char* kDrawSchema = R"SQL(
CREATE TABLE IF NOT EXISTS raffle_draws (
  raffle_id INTEGER PRIMARY KEY REFERENCES raffles(id),
  drawn_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS raffle_winners (
  id INTEGER PRIMARY KEY,
  raffle_id INTEGER NOT NULL REFERENCES raffles(id),
  entry_id INTEGER NOT NULL REFERENCES entries(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  prize_rank INTEGER NOT NULL,
  amount_micro INTEGER NOT NULL,
  prize_type TEXT NOT NULL,
  won_at INTEGER NOT NULL,
  UNIQUE (raffle_id, entry_id)
);
CREATE INDEX IF NOT EXISTS raffle_winners_by_time ON raffle_winners (won_at DESC, id DESC);
CREATE TABLE IF NOT EXISTS entry_results (
  entry_id INTEGER PRIMARY KEY REFERENCES entries(id),
  raffle_id INTEGER NOT NULL REFERENCES raffles(id),
  result TEXT NOT NULL CHECK (result IN ('won', 'lose'))
);
)SQL";

// Whole tickets of a ticket prize kept in micro-units.
int64_t PrizeTickets(int64_t amountMicro) { return amountMicro / kMicrosPerUnit; }

}  // namespace

// The match is exact and case-sensitive, so "USDT" is Unknown, and DrawOne leaves such a prize
// out.
PrizeKind KindOfPrize(std::string_view type) {
  if (type == "ticket" || type == "tickets") return PrizeKind::Tickets;
  if (type == "usdt") return PrizeKind::Usdt;
  return PrizeKind::Unknown;
}

// Returns a value from 0 to bound - 1, each equally likely. For a bound of 10, UINT64_MAX ends in
// 5, so the limit is UINT64_MAX - 5 and the top six values are redrawn; keeping them would favour
// the remainders 0 to 5.
uint64_t CryptoUniform(uint64_t bound) {
  if (bound <= 1) return 0;
  // The largest multiple of `bound` that fits: values at or above it are drawn again.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  // More than half of all values lie below the limit, so the loop rarely runs long.
  for (;;) {
    uint64_t v = 0;
    // Without random bytes the process stops, since going on would use the zero in `v` and make
    // the draw predictable.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) std::abort();
    if (v < limit) return v % bound;
  }
}

// Weighted picking without replacement; indexes come back in the order picked, which is the order
// prizes are handed out. With weights {3, 0, 2} the total is 5: ticket 3 passes slot 0, leaving 0,
// passes the empty slot 1 and lands on slot 2. The next pick is made from a total of 3. The result
// is shorter than `count` when the positive weights run out.
std::vector<size_t> PickWinners(const std::vector<int64_t>& weights, size_t count, const UniformSource& uniform) {
  std::vector<int64_t> left = weights;
  // Negative weights must go before the sum, where the cast to unsigned would turn them into huge
  // numbers.
  for (int64_t& w : left) w = w < 1 ? 0 : w;
  uint64_t total = 0;
  for (int64_t w : left) total += static_cast<uint64_t>(w);
  std::vector<size_t> out;
  while (out.size() < count && total > 0) {
    uint64_t ticket = uniform(total);
    size_t pick = 0;
    for (; pick < left.size(); ++pick) {
      const auto w = static_cast<uint64_t>(left[pick]);
      // The strict comparison keeps a slot of weight 0 from being picked, so no index comes up
      // twice.
      if (ticket < w) break;
      ticket -= w;
    }
    if (pick >= left.size()) break;  // a source that broke its contract
    out.push_back(pick);
    // The total must shrink before the weight is cleared. The other way round it would keep
    // counting the winner, and a later ticket could run past the last slot.
    total -= static_cast<uint64_t>(left[pick]);
    left[pick] = 0;
  }
  return out;
}

std::string MaskEmail(const std::string& email) {
  // Counted in UTF-8 characters: cutting a letter such as "Ö" in two would show a broken one.
  const auto isStart = [&](size_t i) { return (static_cast<unsigned char>(email[i]) & 0xC0) != 0x80; };
  const auto at = email.find('@');
  const size_t local = at == std::string::npos ? email.size() : at;
  std::vector<size_t> starts;  // where each of the first three characters begins
  for (size_t i = 0; i < local && starts.size() < 3; ++i)
    if (i == 0 || isStart(i)) starts.push_back(i);
  // When the name has no more than `chars` characters there is no later start to cut at, so the
  // whole name is kept.
  const auto prefix = [&](size_t chars) { return email.substr(0, chars < starts.size() ? starts[chars] : local); };
  if (at == std::string::npos) return email.empty() ? std::string() : prefix(1) + "***";
  // Two characters are shown only if a third remains hidden, which is why three starts are
  // collected.
  const size_t keep = starts.size() >= 3 ? 2 : starts.empty() ? 0 : 1;
  return prefix(keep) + "***" + email.substr(at);
}

Status Store::MigrateDraws() {
  Status st = db_.Exec(kDrawSchema);
  if (!st) return Status::Error("cannot create draw tables: " + st.error);
  return Status::Ok();
}

// The guard row, winners, credits and entry results share one transaction, so a failure part way
// leaves the raffle due for a later pass. False means either a failure or nothing to draw, and
// `out` is filled only on success. The caller holds the writer lock.
bool Store::DrawOne(int64_t raffleId, int64_t now, const std::function<uint64_t(uint64_t)>& uniform,
                    DrawSummary& out) {
  Txn txn(db_);
  if (!txn.ok()) return false;
  // The guard: only the pass that writes the raffle's draw row draws; any other finds it there
  // and changes nothing. (A raffle withdrawn by its `drawn` flag is never drawn.)
  Stmt guard(db_,
             "INSERT INTO raffle_draws (raffle_id, drawn_at) SELECT id, ? FROM raffles "
             "WHERE id = ? AND drawn = 0 AND end_at <= ? ON CONFLICT (raffle_id) DO NOTHING");
  // The insert also selects nothing when the raffle is unknown, withdrawn or not yet over, so a
  // change count of 1 is the one sign that this pass may draw.
  if (!guard.Bind(1, now).Bind(2, raffleId).Bind(3, now).Run() || db_.Changes() != 1) return false;

  // One chance per entry, gathered per user: each prize goes to a different user, and how the
  // user's entries were split into joins changes nothing. A user's prize row names the user's
  // first entry row; every entry row of a winning user is "won".
  std::vector<int64_t> entryIds;
  std::vector<size_t> rowUser;                      // entry row -> user slot
  // For rows (11, user 5, 2 entries), (12, user 8, 1) and (13, user 5, 4), userIds is {5, 8},
  // firstEntry {11, 12}, weights {6, 1} and rowUser {0, 1, 0}.
  std::vector<int64_t> userIds, firstEntry, weights;  // per user slot, by first entry row
  {
    std::unordered_map<int64_t, size_t> slotOf;
    // Reading in id order makes the first row met for a user their lowest entry id, and gives a
    // fixed slot order, so the same source of numbers yields the same winners.
    Stmt e(db_, "SELECT id, user_id, entries FROM entries WHERE raffle_id = ? ORDER BY id");
    e.Bind(1, raffleId);
    while (e.Step()) {
      const int64_t entries = e.Int(2);
      auto [it, added] = slotOf.emplace(e.Int(1), userIds.size());
      if (added) {
        userIds.push_back(e.Int(1));
        firstEntry.push_back(e.Int(0));
        weights.push_back(0);
      }
      // A row without a positive count adds no chance, but it still gets a slot and, later, a
      // result.
      if (entries > 0) weights[it->second] += entries;
      entryIds.push_back(e.Int(0));
      rowUser.push_back(it->second);
    }
  }
  std::vector<PrizeView> prizes;
  {
    // The order matters: the first pick receives the first prize read, and the id settles equal
    // ranks.
    Stmt p(db_, "SELECT prize_rank, amount_micro, prize_type FROM prizes WHERE raffle_id = ? ORDER BY prize_rank, id");
    p.Bind(1, raffleId);
    // A prize of a type nothing pays (written by hand into the database) is not drawn: no one is
    // told they won it, and it is never paid as money.
    while (p.Step())
      if (KindOfPrize(p.Text(2)) != PrizeKind::Unknown) prizes.push_back({static_cast<int>(p.Int(0)), p.Int(1), p.Text(2)});
  }
  // An empty function selects the cryptographic source; passing one in makes a draw repeatable.
  const UniformSource source = uniform ? UniformSource(uniform) : UniformSource(CryptoUniform);
  // There are at most as many picks as prizes, so prizes[k] below stays in range. With fewer users
  // holding entries than prizes, the last prizes go to nobody.
  const std::vector<size_t> picks = PickWinners(weights, prizes.size(), source);
  std::vector<bool> won(userIds.size(), false);
  for (size_t k = 0; k < picks.size(); ++k) {
    const size_t i = picks[k];
    const PrizeView& prize = prizes[k];
    won[i] = true;
    Stmt w(db_,
           "INSERT INTO raffle_winners (raffle_id, entry_id, user_id, prize_rank, amount_micro, prize_type, won_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (!w.Bind(1, raffleId).Bind(2, firstEntry[i]).Bind(3, userIds[i]).Bind(4, prize.rank).Bind(5, prize.amount_micro)
             .Bind(6, prize.type).Bind(7, now).Run())
      return false;
    // The prize is credited with the result: money to the balance, a ticket prize to the tickets.
    if (KindOfPrize(prize.type) == PrizeKind::Tickets) {
      // Division drops any fraction: a prize of 2.5 units credits 2 tickets.
      const int64_t tickets = PrizeTickets(prize.amount_micro);
      if (!Stmt(db_, "UPDATE users SET tickets = tickets + ? WHERE id = ?").Bind(1, tickets).Bind(2, userIds[i]).Run())
        return false;
      // Records the credit with the raffle id as its reference, the counterpart of the negative
      // row JoinPeriodicInBatch writes.
      if (!Stmt(db_, "INSERT INTO ticket_ledger (user_id, delta, reason, ref, created_at) VALUES (?, ?, 'raffle_prize', ?, ?)")
               .Bind(1, userIds[i]).Bind(2, tickets).Bind(3, std::to_string(raffleId)).Bind(4, now).Run())
        return false;
    } else if (KindOfPrize(prize.type) == PrizeKind::Usdt &&
               !Stmt(db_, "UPDATE users SET balance_micro = balance_micro + ? WHERE id = ?")
                    .Bind(1, prize.amount_micro).Bind(2, userIds[i]).Run()) {
      return false;
    }
  }
  // Runs even when nobody won, so each entry row leaves the "processing" state. If user 5 of the
  // example above wins, rows 11 and 13 both become "won".
  for (size_t i = 0; i < entryIds.size(); ++i) {
    if (!Stmt(db_, "INSERT INTO entry_results (entry_id, raffle_id, result) VALUES (?, ?, ?)")
             .Bind(1, entryIds[i]).Bind(2, raffleId).Bind(3, won[rowUser[i]] ? "won" : "lose").Run())
      return false;
  }
  if (!txn.Commit()) return false;
  out = {raffleId, static_cast<int64_t>(entryIds.size()), static_cast<int64_t>(picks.size())};
  return true;
}

// Looks at the draw row, not at the raffle's `drawn` flag, which DrawOne reads but does not set. A
// caller that needs both states must test both.
bool Store::RaffleDrawn(int64_t raffleId) {
  return Stmt(db_, "SELECT 1 FROM raffle_draws WHERE raffle_id = ?").Bind(1, raffleId).Step();
}

// Works in two stages: a cheap look through a reader, then the draws under the writer lock. The
// due list is read again under the lock, because another pass may have drawn in between.
std::vector<DrawSummary> Store::DrawEnded(int64_t now, const std::function<uint64_t(uint64_t)>& uniform) {
  constexpr const char* kDueSql = kDueDrawsSql;
  // Most passes find nothing to draw: a reader says so without waiting for the writer.
  bool nothingDue = false;
  {
    auto reader = db_.Read();
    Stmt s(reader.db(), kDueSql);
    s.Bind(1, now);
    // A failed query must not pass for an empty one: the code then goes on to the locked path.
    nothingDue = !s.Step() && s.ok();
  }
  if (nothingDue) {
    // Rotation gets its turn even when there is nothing to draw.
    RotateIfDue(now);
    return {};
  }
  auto lock = db_.Lock();
  // The ids are collected first, so the query is finished before DrawOne opens its transactions
  // and changes the tables.
  std::vector<int64_t> due;
  {
    Stmt s(db_, kDueSql);
    s.Bind(1, now);
    while (s.Step()) due.push_back(s.Int(0));
  }
  std::vector<DrawSummary> out;
  // Each raffle has its own transaction, so one that fails is left out of the result and does not
  // undo the others.
  for (int64_t id : due) {
    DrawSummary d;
    if (DrawOne(id, now, uniform, d)) out.push_back(d);
  }
  RotatePeriodic(now);
  return out;
}

// Does not draw: it moves the end to `now`, which meets DrawOne's end_at <= now test on the next
// pass. If several raffles of the rule are running, the one ending soonest is chosen. nullopt
// means none is running or the update failed.
std::optional<int64_t> Store::EndCurrentPeriodic(int rule, int64_t now) {
  auto lock = db_.Lock();
  Stmt s(db_,
         "SELECT id FROM raffles WHERE recurrence_rule = ? AND drawn = 0 AND start_at <= ? AND end_at > ? "
         "ORDER BY end_at, id LIMIT 1");
  s.Bind(1, rule).Bind(2, now).Bind(3, now);
  if (!s.Step()) return std::nullopt;
  const int64_t id = s.Int(0);
  if (!Stmt(db_, "UPDATE raffles SET end_at = ? WHERE id = ?").Bind(1, now).Bind(2, id).Run()) return std::nullopt;
  return id;
}

// Only a "success" outcome asks for its changes to be kept. A refusal may come after a write, such
// as a deduction followed by a failed insert, and must not leave it behind.
PeriodicJoinOutcome Store::JoinPeriodic(int64_t raffleId, const std::string& email, const std::string& lid,
                                        int64_t tickets, const std::function<int64_t()>& clock) {
  PeriodicJoinOutcome failed;
  failed.http_status = 503;
  failed.status = "error";
  failed.message = "Please try again later.";
  return Batched([&] { return JoinPeriodicInBatch(raffleId, email, lid, tickets, clock); },
                 [](const PeriodicJoinOutcome& out) { return out.status == "success"; }, failed);
}

// Runs inside the batch, so the counts it checks cannot be changed by another writer before it
// writes. The tests go from user to raffle to amounts to limits, and the first that fails sets the
// answer.
PeriodicJoinOutcome Store::JoinPeriodicInBatch(int64_t raffleId, const std::string& email, const std::string& lid,
                                               int64_t tickets, const std::function<int64_t()>& clock) {
  auto refuse = [](int http, std::string status, std::string message) {
    PeriodicJoinOutcome o;
    o.http_status = http;
    o.status = std::move(status);
    o.message = std::move(message);
    return o;
  };
  const auto busy = [&] { return refuse(503, "error", "Please try again later."); };
  const int64_t now = clock();  // under the writer, as in JoinInBatch
  auto user = email.empty() || lid.empty() ? std::nullopt : UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return refuse(403, "error", "Unknown user.");
  if (AccountOrDeviceBanned(*user)) return refuse(403, "banned", "This account is banned.");
  auto found = RaffleRowsWhere(db_, "r.id = ?", {raffleId});
  // A raffle whose rule is outside 1 to 3 gets the same answer as a missing one.
  if (found.empty() || found.front().recurrence_rule < 1 || found.front().recurrence_rule > 3)
    return refuse(404, "error", "Raffle not found.");
  const RaffleView& r = found.front();
  if (r.drawn || now >= r.end_at || RaffleDrawn(r.id)) return refuse(409, "error", "This raffle has ended.");
  if (now < r.start_at) return refuse(409, "error", "This raffle has not started yet.");
  // Also keeps the division below from having a zero divisor.
  if (r.ticket_cost < 1) return refuse(409, "error", "This raffle cannot be joined.");
  if (tickets < 1) return refuse(400, "error", "Choose at least one ticket.");
  // Whole entries only: tickets beyond the last whole entry stay with the user.
  const int64_t entries = tickets / r.ticket_cost;
  // With a cost of 5, offering 17 tickets buys 3 entries for 15 and leaves 2 with the user.
  const int64_t spend = entries * r.ticket_cost;
  if (entries < 1)
    return refuse(409, "error", "One entry needs " + std::to_string(r.ticket_cost) + " tickets.");
  // The minimum is held against what is spent, not what was offered: with a minimum of 16, the 17
  // tickets above are refused because they spend 15.
  if (r.min_ticket_required > 0 && spend < r.min_ticket_required)
    return refuse(409, "error", "At least " + std::to_string(r.min_ticket_required) + " tickets are required.");
  bool hasEntry = false;
  {
    Stmt e(db_, "SELECT 1 FROM entries WHERE raffle_id = ? AND user_id = ?");
    hasEntry = e.Bind(1, r.id).Bind(2, user->id).Step();
  }
  // A limit below 1 means none. A request larger than the remaining room is refused whole, not cut
  // down, and subtracting avoids a sum that could overflow.
  if (r.max_entries >= 1 && entries > r.max_entries - r.total_entries) return refuse(409, "error", "Entries are full.");
  // The limit counts users, so someone who already has an entry may add more when it is reached.
  if (r.max_users >= 1 && !hasEntry && r.total_users >= r.max_users)
    return refuse(409, "error", "The user limit has been reached.");
  // The test and the deduction are one statement, so the count cannot drop below zero. No changed
  // row means the user has too few tickets.
  Stmt u(db_, "UPDATE users SET tickets = tickets - ? WHERE id = ? AND tickets >= ?");
  if (!u.Bind(1, spend).Bind(2, user->id).Bind(3, spend).Run()) return busy();
  if (db_.Changes() != 1) return refuse(409, "error", "Not enough tickets.");
  // Each join adds its own row; DrawOne later sums a user's rows into one weight.
  if (!Stmt(db_, "INSERT INTO entries (raffle_id, user_id, entries, tickets, created_at) VALUES (?, ?, ?, ?, ?)")
           .Bind(1, r.id).Bind(2, user->id).Bind(3, entries).Bind(4, spend).Bind(5, now).Run())
    return busy();
  if (!Stmt(db_, "INSERT INTO ticket_ledger (user_id, delta, reason, ref, created_at) VALUES (?, ?, 'raffle_join', ?, ?)")
           .Bind(1, user->id).Bind(2, -spend).Bind(3, std::to_string(r.id)).Bind(4, now).Run())
    return busy();
  const int64_t left = Stmt(db_, "SELECT tickets FROM users WHERE id = ?").Bind(1, user->id).FirstInt();
  PeriodicJoinOutcome o;
  o.status = "success";
  o.message = "Joined";
  o.entries = entries;
  o.tickets_spent = spend;
  o.tickets_left = left;
  return o;
}

// nullopt means the user was not recognised, while an empty list is a known user without entries.
std::optional<std::vector<UserRaffleRow>> Store::UserRaffles(const std::string& email, const std::string& lid) {
  auto lock = db_.Lock();
  auto user = email.empty() || lid.empty() ? std::nullopt : UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return std::nullopt;
  std::vector<UserRaffleRow> out;
  Stmt s(db_,
         "SELECT r.name, r.end_at, SUM(e.entries), "
         "EXISTS (SELECT 1 FROM raffle_draws d WHERE d.raffle_id = r.id), "
         "EXISTS (SELECT 1 FROM raffle_winners w WHERE w.raffle_id = r.id AND w.user_id = e.user_id) "
         "FROM entries e JOIN raffles r ON r.id = e.raffle_id WHERE e.user_id = ? "
         "GROUP BY r.id ORDER BY r.end_at DESC, r.id DESC LIMIT 500");
  s.Bind(1, user->id);
  while (s.Step()) {
    UserRaffleRow row;
    row.title = s.Text(0);
    row.date = s.Int(1);
    row.entries = s.Int(2);
    // The draw row is checked first: without it the raffle is still "processing", whatever its end
    // time. Once drawn, having no winner row means "lose".
    row.result = s.Int(3) == 0 ? "processing" : s.Int(4) != 0 ? "won" : "lose";
    out.push_back(std::move(row));
  }
  return out;
}

// Addresses are masked here, so the full e-mail does not leave in the rows. SQLite reads a
// negative LIMIT as no limit, so the caller should pass a positive one.
std::vector<WinnerRow> Store::LatestWinners(int64_t limit) {
  auto lock = db_.Lock();
  std::vector<WinnerRow> out;
  Stmt s(db_,
         "SELECT w.raffle_id, w.entry_id, r.name, u.email, w.prize_rank, w.amount_micro, w.prize_type, w.won_at "
         "FROM raffle_winners w JOIN raffles r ON r.id = w.raffle_id JOIN users u ON u.id = w.user_id "
         "ORDER BY w.won_at DESC, w.id DESC LIMIT ?");
  s.Bind(1, limit);
  while (s.Step()) {
    WinnerRow w;
    w.raffle_id = s.Int(0);
    w.entry_id = s.Int(1);
    w.raffle_name = s.Text(2);
    w.masked_email = MaskEmail(s.Text(3));
    w.prize_rank = static_cast<int>(s.Int(4));
    w.amount_micro = s.Int(5);
    w.prize_type = s.Text(6);
    w.won_at = s.Int(7);
    out.push_back(std::move(w));
  }
  return out;
}

// The LEFT JOIN keeps entries that have no result yet, and they are reported as "processing".
std::vector<std::pair<int64_t, std::string>> Store::EntryResults(int64_t raffleId) {
  auto lock = db_.Lock();
  std::vector<std::pair<int64_t, std::string>> out;
  Stmt s(db_,
         "SELECT e.id, COALESCE(x.result, 'processing') FROM entries e LEFT JOIN entry_results x ON x.entry_id = e.id "
         "WHERE e.raffle_id = ? ORDER BY e.id");
  s.Bind(1, raffleId);
  while (s.Step()) out.emplace_back(s.Int(0), s.Text(1));
  return out;
}

}  // namespace kestrova::backend
