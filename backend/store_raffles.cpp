/*
 * Stores raffles with their prizes, takes users' joins and keeps the periodic raffles going.
 * Raffle reads share one column list completed by a caller's condition, and the prizes are
 * attached by a second query. The listing calls first let an ended period rotate on the writer,
 * then read through a reader. A join runs as one unit of a write batch: it checks the user, the
 * raffle and its limits, then takes the tickets, inserts the entry and writes the ledger row. The
 * totals it checks are columns on the raffle that database triggers update when entries change.
 */
#include <algorithm>
#include <unordered_map>

#include "backend/store.h"
#include "backend/utc_time.h"

namespace kestrova::backend {
namespace {

// RaffleRowsWhere reads these columns by position, so a change of order here must be made there
// too. The text ends in an open WHERE, so a caller has to pass a condition.
constexpr const char* kRaffleSelect =
    "SELECT r.id, r.name, r.description, r.start_at, r.end_at, r.entry_type, r.ticket_cost, "
    "r.min_ticket_required, r.max_entries, r.max_users, r.recurrence_rule, r.image, r.drawn, "
    "r.total_entries, r.total_users "
    "FROM raffles r WHERE ";

}  // namespace

// Reads through db_, the writer's connection, so RotatePeriodic sees the rows of its own open
// transaction.
std::vector<RaffleView> Store::RafflesWhere(const char* where,
                                            std::initializer_list<int64_t> params) {
  return RafflesWhere(db_, where, params);
}

// Leaves prizes empty, which spares JoinInBatch the second query. The where text goes into the SQL
// as it stands, so values belong in params, which are bound in order from 1.
std::vector<RaffleView> Store::RaffleRowsWhere(Db& db, const char* where,
                                              std::initializer_list<int64_t> params) {
  std::vector<RaffleView> out;
  {
    Stmt s(db, std::string(kRaffleSelect) + where);
    int index = 0;
    for (int64_t p : params) s.Bind(++index, p);
    while (s.Step()) {
      RaffleView& r = out.emplace_back();
      r.id = s.Int(0);
      r.name = s.Text(1);
      r.description = s.Text(2);
      r.start_at = s.Int(3);
      r.end_at = s.Int(4);
      r.entry_type = s.Text(5);
      r.ticket_cost = s.Int(6);
      r.min_ticket_required = s.Int(7);
      r.max_entries = s.Int(8);
      r.max_users = s.Int(9);
      r.recurrence_rule = static_cast<int>(s.Int(10));
      r.image = s.Text(11);
      r.drawn = s.Int(12) != 0;
      r.total_entries = s.Int(13);
      r.total_users = s.Int(14);
    }
  }
  return out;
}

std::vector<RaffleView> Store::RafflesWhere(Db& db, const char* where,
                                            std::initializer_list<int64_t> params) {
  std::vector<RaffleView> out = RaffleRowsWhere(db, where, params);
  if (out.empty()) return out;
  // The prizes of every raffle found, in one pass over the prize index between the lowest and the
  // highest id found (raffles in that range that were not found are skipped).
  int64_t lo = out.front().id, hi = lo;
  // The where text may sort by end time, so the first and last rows need not hold the extreme ids:
  // 7, 3, 5 must give the range 3 to 7.
  for (const RaffleView& r : out) {
    lo = std::min(lo, r.id);
    hi = std::max(hi, r.id);
  }
  std::unordered_map<int64_t, RaffleView*> byId;
  byId.reserve(out.size());
  // The map points into out, so out must not grow or be reordered until the prizes are attached.
  for (RaffleView& r : out) byId.emplace(r.id, &r);
  Stmt p(db,
         "SELECT raffle_id, prize_rank, amount_micro, prize_type FROM prizes "
         "WHERE raffle_id BETWEEN ? AND ? ORDER BY raffle_id, prize_rank, id");
  p.Bind(1, lo).Bind(2, hi);
  while (p.Step()) {
    auto it = byId.find(p.Int(0));
    if (it != byId.end()) it->second->prizes.push_back({static_cast<int>(p.Int(1)), p.Int(2), p.Text(3)});
  }
  return out;
}

// Writes several rows without a transaction of its own. AddRaffle wraps it in one and skips Commit
// when a prize fails after the raffle row went in.
std::optional<int64_t> Store::InsertRaffle(const NewRaffle& r) {
  Stmt s(db_,
         "INSERT INTO raffles (name, description, start_at, end_at, entry_type, ticket_cost, "
         "min_ticket_required, max_entries, max_users, recurrence_rule, image, drawn) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.Bind(1, r.name).Bind(2, r.description).Bind(3, r.start_at).Bind(4, r.end_at);
  s.Bind(5, r.entry_type).Bind(6, r.ticket_cost).Bind(7, r.min_ticket_required);
  s.Bind(8, r.max_entries).Bind(9, r.max_users).Bind(10, r.recurrence_rule).Bind(11, r.image);
  s.Bind(12, r.drawn ? 1 : 0);
  if (!s.Run()) return std::nullopt;
  // Read before the prize inserts, which would replace the last insert id with a prize's.
  int64_t id = db_.LastInsertId();
  for (const NewPrize& p : r.prizes) {
    Stmt ps(db_,
            "INSERT INTO prizes (raffle_id, prize_rank, amount_micro, prize_type) VALUES (?, ?, ?, ?)");
    if (!ps.Bind(1, id).Bind(2, p.rank).Bind(3, p.amount_micro).Bind(4, p.type).Run())
      return std::nullopt;
  }
  return id;
}

std::optional<int64_t> Store::AddRaffle(const NewRaffle& r) {
  auto lock = db_.Lock();
  Txn txn(db_);
  auto id = InsertRaffle(r);
  if (!id || !txn.Commit()) return std::nullopt;
  return id;
}

std::optional<RaffleView> Store::GetRaffle(int64_t raffleId) {
  auto reader = db_.Read();
  auto v = RafflesWhere(reader.db(), "r.id = ?", {raffleId});
  if (v.empty()) return std::nullopt;
  return v.front();
}

// Adds up the entries column, while EntryRowCount counts rows: joins of 3 and 2 entries give 5
// here and 2 there. SUM over no rows is NULL, hence the COALESCE to 0.
int64_t Store::EntryCount(int64_t raffleId) {
  auto reader = db_.Read();
  return Stmt(reader.db(), "SELECT COALESCE(SUM(entries), 0) FROM entries WHERE raffle_id = ?").Bind(1, raffleId).FirstInt();
}

int64_t Store::EntryRowCount(int64_t raffleId) {
  auto reader = db_.Read();
  return Stmt(reader.db(), "SELECT COUNT(*) FROM entries WHERE raffle_id = ?").Bind(1, raffleId).FirstInt();
}

int64_t Store::TicketsSpentOn(int64_t raffleId) {
  auto reader = db_.Read();
  return Stmt(reader.db(), "SELECT COALESCE(SUM(tickets), 0) FROM entries WHERE raffle_id = ?").Bind(1, raffleId).FirstInt();
}

// A period whose latest raffle has ended gets its next raffle, copied from the ended one and
// running to the next boundary, so the periodic panel never sees an ended raffle as current.
void Store::RotatePeriodic(int64_t now) {
  Txn txn(db_);
  for (int rule = 1; rule <= 3; ++rule) {
    // Checked again on the writer because RotateIfDue looked through a reader, and another request
    // may have rotated the period in between.
    Stmt cur(db_,
             "SELECT 1 FROM raffles WHERE recurrence_rule = ? AND drawn = 0 AND start_at <= ? AND "
             "end_at > ?");
    cur.Bind(1, rule).Bind(2, now).Bind(3, now);
    if (cur.Step()) continue;
    auto latest =
        RafflesWhere("r.recurrence_rule = ? ORDER BY r.end_at DESC, r.id DESC LIMIT 1", {rule});
    // The latest raffle is the template for the next, so a rule that has had no raffle yet gets
    // none here.
    if (latest.empty() || latest.front().end_at > now) continue;
    const RaffleView& old = latest.front();
    auto end = NextPeriodBoundary(rule, now);
    if (!end) continue;
    NewRaffle next;
    next.name = old.name;
    next.description = old.description;
    // The new raffle starts where the old one ended but runs to a boundary computed from now, so
    // one raffle covers missed periods: an end of 1000 seen at 5000, with the boundary at 6000,
    // gives 1000 to 6000.
    next.start_at = old.end_at;
    next.end_at = *end;
    next.entry_type = old.entry_type;
    next.ticket_cost = old.ticket_cost;
    next.min_ticket_required = old.min_ticket_required;
    next.max_entries = old.max_entries;
    next.max_users = old.max_users;
    next.recurrence_rule = rule;
    next.image = old.image;
    for (const PrizeView& p : old.prizes) next.prizes.push_back({p.rank, p.amount_micro, p.type});
    InsertRaffle(next);
  }
  txn.Commit();
}

std::vector<RaffleView> Store::ListRaffles(int64_t now) {
  // Rotation comes before the reader is opened, so the list can include a raffle it just created.
  // The query also keeps undrawn raffles that ended less than kEndedRaffleListedSeconds ago.
  RotateIfDue(now);
  auto reader = db_.Read();
  return RafflesWhere(reader.db(), "r.drawn = 0 AND r.start_at <= ? AND r.end_at > ? ORDER BY r.id",
                      {now, now - kEndedRaffleListedSeconds});
}

std::vector<RaffleView> Store::CurrentPeriodicRaffles(int64_t now) {
  RotateIfDue(now);
  auto reader = db_.Read();
  std::vector<RaffleView> out;
  for (int rule = 1; rule <= 3; ++rule) {
    // The numbered ?2 lets now be bound once and used twice. A rule without a running raffle adds
    // nothing, so the result can hold fewer than three.
    auto v = RafflesWhere(reader.db(), 
        "r.recurrence_rule = ?1 AND r.drawn = 0 AND r.start_at <= ?2 AND r.end_at > ?2 "
        "ORDER BY r.end_at, r.id LIMIT 1",
        {rule, now});
    if (!v.empty()) out.push_back(std::move(v.front()));
  }
  return out;
}

// Joins come in bursts (a new raffle, the end of a period); written in batches, the writer keeps up.
JoinOutcome Store::Join(int64_t raffleId, int64_t tickets, const std::string& lid,
                        const std::function<int64_t()>& clock) {
  // The unit hands its outcome over through out and tells the batch by its bool whether the join
  // succeeded. When Run itself reports failure, whatever out holds is replaced by the retry
  // message.
  JoinOutcome out;
  const std::function<bool()> unit = [&] {
    out = JoinInBatch(raffleId, tickets, lid, clock);
    return out.status == "success";
  };
  if (!joins_.Run(unit)) return {"error", "Please try again later."};
  return out;
}

JoinOutcome Store::Join(int64_t raffleId, int64_t tickets, const std::string& lid, int64_t now) {
  return Join(raffleId, tickets, lid, [now] { return now; });
}

// Takes no lock and opens no transaction, relying on Join's batch for both. A failure after the
// ticket update returns a status other than success, which the batch receives as false.
JoinOutcome Store::JoinInBatch(int64_t raffleId, int64_t tickets, const std::string& lid,
                               const std::function<int64_t()>& clock) {
  // Read here, under the writer: a draw pass that took the writer earlier read its clock earlier,
  // so an end it saw pass has passed here too; a pass that takes the writer later finds this entry.
  const int64_t now = clock();
  auto user = lid.empty() ? std::nullopt : UserWhere("lid = ?", {lid});
  if (!user) return {"error", "Unknown user"};
  if (AccountOrDeviceBanned(*user)) return {"banned", "This account is banned."};
  auto found = RaffleRowsWhere(db_, "r.id = ?", {raffleId});
  if (found.empty() || found.front().drawn) return {"error", "Raffle not found."};
  const RaffleView& r = found.front();
  if (now < r.start_at) return {"error", "This raffle has not started yet."};
  // The end is exclusive: when now equals end_at the raffle is already closed.
  if (now >= r.end_at || RaffleDrawn(r.id)) return {"error", "This raffle has ended."};

  bool hasEntry = false;
  {
    Stmt e(db_, "SELECT 1 FROM entries WHERE raffle_id = ? AND user_id = ?");
    e.Bind(1, r.id).Bind(2, user->id);
    hasEntry = e.Step();
  }
  int64_t entries = 0, spend = 0;
  if (r.entry_type == "free") {
    // A free raffle gives each user one entry and spends nothing, whatever ticket amount the
    // join popup computed from the card's cost.
    if (hasEntry) return {"error", "You have already joined this free raffle."};
    entries = 1;
  } else {
    // A cost of 0 must be refused before the remainder and the division below use it as divisor.
    if (r.ticket_cost < 1) return {"error", "This raffle cannot be joined."};
    if (tickets < 1 || tickets % r.ticket_cost != 0) return {"error", "Invalid ticket amount."};
    if (r.min_ticket_required > 0 && tickets < r.min_ticket_required)
      return {"error", "At least " + std::to_string(r.min_ticket_required) + " tickets are required."};
    // With a cost of 5, 15 tickets buy 3 entries; 12 tickets were refused above because they are
    // not a multiple of 5.
    entries = tickets / r.ticket_cost;
    spend = tickets;
  }
  // A limit below 1 means no limit. With a limit of 100 and 98 entries taken, 2 more fit and 3 are
  // refused.
  if (r.max_entries >= 1 && entries > r.max_entries - r.total_entries)
    return {"error", "Entries are full."};
  // A user who already has an entry is part of total_users, so they may add entries even when the
  // user limit is reached.
  if (r.max_users >= 1 && !hasEntry && r.total_users >= r.max_users)
    return {"error", "The user limit has been reached."};
  if (spend > 0) {
    // The balance test and the subtraction are one statement, so the update cannot take tickets
    // below zero: spending 15 out of 10 matches no row and leaves Changes at 0.
    Stmt u(db_, "UPDATE users SET tickets = tickets - ? WHERE id = ? AND tickets >= ?");
    if (!u.Bind(1, spend).Bind(2, user->id).Bind(3, spend).Run())
      return {"error", "Please try again later."};
    if (db_.Changes() != 1) return {"error", "Not enough tickets."};
  }
  // The insert trigger on entries raises the raffle's totals, so they must not be raised here as
  // well.
  Stmt ins(db_,
           "INSERT INTO entries (raffle_id, user_id, entries, tickets, created_at) VALUES (?, ?, ?, ?, ?)");
  if (!ins.Bind(1, r.id).Bind(2, user->id).Bind(3, entries).Bind(4, spend).Bind(5, now).Run())
    return {"error", "Please try again later."};
  if (spend > 0) {
    // The wallet's History selects ledger rows by the reason 'raffle_join' and builds its
    // description from ref, so both have to keep this form.
    Stmt l(db_,
           "INSERT INTO ticket_ledger (user_id, delta, reason, ref, created_at) VALUES (?, ?, "
           "'raffle_join', ?, ?)");
    if (!l.Bind(1, user->id).Bind(2, -spend).Bind(3, std::to_string(r.id)).Bind(4, now).Run())
      return {"error", "Please try again later."};
  }
  return {"success", "Joined"};
}

// Inserts an entry directly: it applies none of the join's checks, takes no tickets from the user
// and writes no ledger row. The raffle's totals still follow through the trigger.
Status Store::AddEntry(int64_t raffleId, const std::string& lid, int64_t entries, int64_t tickets,
                       int64_t now) {
  auto lock = db_.Lock();
  auto user = UserWhere("lid = ?", {lid});
  if (!user) return Status::Error("no user with lid " + lid);
  return Stmt(db_,
              "INSERT INTO entries (raffle_id, user_id, entries, tickets, created_at) "
              "VALUES (?, ?, ?, ?, ?)")
      .Bind(1, raffleId)
      .Bind(2, user->id)
      .Bind(3, entries)
      .Bind(4, tickets)
      .Bind(5, now)
      .Run();
}

}  // namespace kestrova::backend
