// The wallet's tables and operations: one deposit address per user, the simulated incoming
// transfers, deposits, withdrawals with their held amounts, the cooldowns, and the history that
// the wallet reads from its own tables and from the shared credit table.
#include <algorithm>

#include "backend/store.h"
#include "backend/wallet_address.h"

namespace kestrova::backend {
namespace {

// Amounts are whole micro units. The unique tx_hash in incoming_transfers and in deposits keeps
// one transaction from being recorded or turned into a deposit twice. The primary key of
// wallet_cooldowns leaves one row per user and kind, which the upserts below rely on.
constexpr const char* kWalletSchema = R"SQL(
CREATE TABLE IF NOT EXISTS wallets (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  address TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS incoming_transfers (
  id INTEGER PRIMARY KEY,
  address TEXT NOT NULL,
  amount_micro INTEGER NOT NULL CHECK (amount_micro > 0),
  tx_hash TEXT NOT NULL UNIQUE,
  seen INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS incoming_by_address ON incoming_transfers (address, seen);
CREATE TABLE IF NOT EXISTS deposits (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount_micro INTEGER NOT NULL CHECK (amount_micro > 0),
  status TEXT NOT NULL CHECK (status IN ('pending', 'completed')),
  tx_hash TEXT NOT NULL UNIQUE,
  wallet_address TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS deposits_by_user ON deposits (user_id, status);
-- The pending deposits by age: whether any is due to be confirmed is one index probe.
CREATE INDEX IF NOT EXISTS deposits_pending ON deposits (created_at) WHERE status = 'pending';
CREATE TABLE IF NOT EXISTS withdrawals (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount_micro INTEGER NOT NULL CHECK (amount_micro > 0),
  wallet_address TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('pending', 'completed', 'rejected')),
  tx_hash TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS withdrawals_by_user ON withdrawals (user_id, status);
CREATE TABLE IF NOT EXISTS wallet_cooldowns (
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL CHECK (kind IN ('notify_deposit', 'withdraw')),
  until INTEGER NOT NULL,
  PRIMARY KEY (user_id, kind)
);
)SQL";

// Reads the current row by position, so the query must select amount_micro, status, tx_hash,
// wallet_address and created_at in that order, and must already be stepped onto a row.
WalletTx ReadTx(const Stmt& s) {
  return WalletTx{s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4)};
}

}  // namespace

Status Store::MigrateWallet() {
  Status st = db_.Exec(kWalletSchema);
  if (!st) return Status::Error("cannot create the wallet schema: " + st.error);
  return Status::Ok();
}

// A pending deposit is due once it is kDepositConfirmSeconds old. If that were 60, with now at
// 1000, a deposit created at 940 would be due and one created at 941 would not.
bool Store::DepositsDue(Db& db, int64_t now) {
  Stmt s(db, "SELECT 1 FROM deposits WHERE status = 'pending' AND created_at <= ? LIMIT 1");
  // A failed look says due: the writer then decides.
  return s.Bind(1, now - kDepositConfirmSeconds).Step() || !s.ok();
}

// Looks through a reader first, so a call with nothing due does not wait for the writer lock. The
// inner block ends the reader before the lock is taken.
void Store::ConfirmDueDepositsIfAny(int64_t now) {
  {
    auto reader = db_.Read();
    if (!DepositsDue(reader.db(), now)) return;
  }
  auto lock = db_.Lock();
  ConfirmDueDeposits(now);
}

void Store::ConfirmDueDeposits(int64_t now) {
  // Asked again under the lock, since another caller may have confirmed the same deposits after
  // the reader's look.
  if (!DepositsDue(db_, now)) return;
  Txn txn(db_);
  if (!txn.ok()) return;
  // A user with several due deposits is updated once, by their sum: 5 and 7 raise the balance by
  // 12. This must run before the status change, because it finds the deposits by their pending
  // status.
  Stmt credit(db_,
              "UPDATE users SET balance_micro = balance_micro + (SELECT COALESCE(SUM(amount_micro), 0) "
              "FROM deposits d WHERE d.user_id = users.id AND d.status = 'pending' AND d.created_at <= ?) "
              "WHERE id IN (SELECT user_id FROM deposits WHERE status = 'pending' AND created_at <= ?)");
  if (!credit.Bind(1, now - kDepositConfirmSeconds).Bind(2, now - kDepositConfirmSeconds).Run()) return;
  // Uses the same cutoff as the credit, so the deposits marked are the ones paid. If this update
  // fails, the method returns without committing the credit.
  Stmt done(db_, "UPDATE deposits SET status = 'completed' WHERE status = 'pending' AND created_at <= ?");
  if (!done.Bind(1, now - kDepositConfirmSeconds).Run()) return;
  txn.Commit();
}

// Returns the stored address, or creates one on the first request. The lock is held across the
// look and the insert, so two first requests of one user cannot both find no wallet.
AddressOutcome Store::WalletAddress(const std::string& email, const std::string& lid, int64_t now) {
  auto lock = db_.Lock();
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return {"error", "", "User not found."};
  if (AccountOrDeviceBanned(*user)) return {"banned", "", "Your account is banned."};
  {
    Stmt s(db_, "SELECT address FROM wallets WHERE user_id = ?");
    if (s.Bind(1, user->id).Step()) return {"success", s.Text(0), ""};
  }
  // A fresh address; a clash with another user's (2^-128) just draws again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::string address = NewWalletAddress();
    Stmt ins(db_, "INSERT INTO wallets (user_id, address, created_at) VALUES (?, ?, ?)");
    if (ins.Bind(1, user->id).Bind(2, address).Bind(3, now).Run()) return {"success", address, ""};
    // A constraint failure is taken as an address clash and draws again. For another kind of
    // failure a new address would not help, so the loop stops.
    if (!ins.constraint_failed()) break;
  }
  return {"error", "", "No deposit address is available right now. Please try again later."};
}

// Creates nothing: nullopt covers an unknown email as well as a user who has no address yet.
std::optional<std::string> Store::WalletAddressOfEmail(const std::string& email) {
  auto lock = db_.Lock();
  auto user = UserByEmail(db_, email);
  if (!user) return std::nullopt;
  Stmt s(db_, "SELECT address FROM wallets WHERE user_id = ?");
  if (!s.Bind(1, user->id).Step()) return std::nullopt;
  return s.Text(0);
}

// Records a transfer without touching a balance. NotifyDeposit later turns it into a pending
// deposit, and ConfirmDueDeposits credits that after the wait.
Status Store::AddIncomingTransfer(const std::string& address, int64_t amount_micro, const std::string& tx_hash,
                                  int64_t now) {
  auto lock = db_.Lock();
  if (amount_micro < 1) return Status::Error("the amount must be above 0");
  if (tx_hash.empty()) return Status::Error("the transaction hash is empty");
  if (!Stmt(db_, "SELECT 1 FROM wallets WHERE address = ?").Bind(1, address).Step())
    return Status::Error("no user has the deposit address " + address);
  Stmt ins(db_, "INSERT INTO incoming_transfers (address, amount_micro, tx_hash, created_at) VALUES (?, ?, ?, ?)");
  Status st = ins.Bind(1, address).Bind(2, amount_micro).Bind(3, tx_hash).Bind(4, now).Run();
  // The amount was checked above and the other bound values are present, so a constraint failure
  // here is read as a repeated tx_hash.
  if (!st && ins.constraint_failed()) return Status::Error("the transaction hash " + tx_hash + " was recorded before");
  return st;
}

NoticeOutcome Store::NotifyDeposit(const std::string& email, const std::string& lid, int64_t now) {
  // Settles deposits that have come due before the new notice is handled. It stays outside the
  // batched unit because it takes the writer lock itself.
  ConfirmDueDepositsIfAny(now);
  return Batched([&] { return NotifyDepositInBatch(email, lid, now); },
                 [](const NoticeOutcome& out) {
                   // NotFound counts as done just like Found, because it also wrote a cooldown row
                   // that has to be kept. Other kinds are passed to the batch as false.
                   return out.kind == NoticeOutcome::Found || out.kind == NoticeOutcome::NotFound;
                 },
                 NoticeOutcome{});
}

// The kind keeps its default for an unknown user and for a failed write, so a failure after some
// deposits were inserted is not reported as Found.
NoticeOutcome Store::NotifyDepositInBatch(const std::string& email, const std::string& lid, int64_t now) {
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  NoticeOutcome out;
  if (!user) return out;
  if (AccountOrDeviceBanned(*user)) {
    out.kind = NoticeOutcome::Banned;
    return out;
  }
  {
    Stmt s(db_, "SELECT key, value FROM settings WHERE key IN ('deposit_enabled', 'deposit_disabled_message')");
    // Deposits are open when the setting has no row. Once it has one, a value other than the exact
    // text "true" closes them.
    bool enabled = true;
    std::string message;
    while (s.Step()) {
      if (s.Text(0) == "deposit_enabled") enabled = s.Text(1) == "true";
      else message = s.Text(1);
    }
    if (!enabled) {
      out.kind = NoticeOutcome::Disabled;
      out.message = message.empty() ? "Deposits are temporarily disabled." : message;
      return out;
    }
  }
  {
    Stmt s(db_, "SELECT until FROM wallet_cooldowns WHERE user_id = ? AND kind = 'notify_deposit'");
    // The cooldown is over at until itself: an until of 1060 gives a wait of 60 at 1000 and lets
    // the notice through at 1060.
    if (s.Bind(1, user->id).Step() && s.Int(0) > now) {
      out.kind = NoticeOutcome::Wait;
      out.retry_after = s.Int(0) - now;
      return out;
    }
  }
  // Written before the search, so a notice that finds no transfer starts the cooldown too. The
  // upsert replaces the time in the user's earlier row instead of failing on the primary key.
  Stmt cd(db_,
          "INSERT INTO wallet_cooldowns (user_id, kind, until) VALUES (?, 'notify_deposit', ?) "
          "ON CONFLICT (user_id, kind) DO UPDATE SET until = excluded.until");
  if (!cd.Bind(1, user->id).Bind(2, now + kDepositNoticeCooldownSeconds).Run()) return out;
  // A transfer carries no user id; it reaches its user through the wallet address. The seen = 0
  // filter leaves out transfers that already became deposits.
  Stmt found(db_,
             "SELECT t.id, t.amount_micro, t.tx_hash, t.address FROM incoming_transfers t "
             "JOIN wallets w ON w.address = t.address WHERE w.user_id = ? AND t.seen = 0 ORDER BY t.id");
  found.Bind(1, user->id);
  struct Transfer {
    int64_t id, amount;
    std::string hash, address;
  };
  // Copied out before the loop below writes, because that loop changes seen, the column the
  // running query filters on.
  std::vector<Transfer> transfers;
  while (found.Step()) transfers.push_back({found.Int(0), found.Int(1), found.Text(2), found.Text(3)});
  for (const Transfer& t : transfers) {
    Stmt dep(db_,
             "INSERT INTO deposits (user_id, amount_micro, status, tx_hash, wallet_address, created_at) "
             "VALUES (?, ?, 'pending', ?, ?, ?)");
    // The deposit gets the time of this notice, not that of the transfer, so the confirmation wait
    // starts now.
    if (!dep.Bind(1, user->id).Bind(2, t.amount).Bind(3, t.hash).Bind(4, t.address).Bind(5, now).Run()) return out;
    // Belongs in the same unit as the deposit insert. Left at 0, the transfer would be picked up
    // by the next notice, whose insert would then fail on the unique tx_hash.
    if (!Stmt(db_, "UPDATE incoming_transfers SET seen = 1 WHERE id = ?").Bind(1, t.id).Run()) return out;
    out.found_micro += t.amount;
  }
  out.kind = transfers.empty() ? NoticeOutcome::NotFound : NoticeOutcome::Found;
  return out;
}

// Only success is passed to the batch as true, since the other outcomes either wrote nothing or
// stopped partway through the writes.
WithdrawOutcome Store::RequestWithdraw(const std::string& email, const std::string& lid, int64_t amount_micro,
                                       const std::string& address, int64_t now) {
  return Batched([&] { return RequestWithdrawInBatch(email, lid, amount_micro, address, now); },
                 [](const WithdrawOutcome& out) { return out.status == "success"; },
                 WithdrawOutcome{"error", "Please try again later."});
}

// The checks come first and write nothing; then the amount is held, the withdrawal is added and
// the cooldown starts. The caller's batch has to keep these three writes together.
WithdrawOutcome Store::RequestWithdrawInBatch(const std::string& email, const std::string& lid,
                                              int64_t amount_micro, const std::string& address, int64_t now) {
  auto user = UserWhere("email = ? AND lid = ?", {email, lid});
  if (!user) return {"error", "User not found."};
  if (AccountOrDeviceBanned(*user)) return {"banned", "Your account is banned."};
  {
    Stmt s(db_, "SELECT key, value FROM settings WHERE key IN ('withdraw_enabled', 'withdraw_disabled_message')");
    bool enabled = true;
    std::string message;
    while (s.Step()) {
      if (s.Text(0) == "withdraw_enabled") enabled = s.Text(1) == "true";
      else message = s.Text(1);
    }
    if (!enabled) return {"error", message.empty() ? "Withdrawals are currently unavailable." : message};
  }
  // Compared in micro units; an amount equal to the minimum is accepted.
  if (amount_micro < kMinWithdrawMicro) return {"error", "The minimum withdrawal is " + MicroText(kMinWithdrawMicro) + " USDT."};
  if (!ValidWalletAddress(address)) return {"error", "Invalid wallet address."};
  {
    Stmt s(db_, "SELECT until FROM wallet_cooldowns WHERE user_id = ? AND kind = 'withdraw'");
    if (s.Bind(1, user->id).Step() && s.Int(0) > now)
      return {"error", "Please wait " + std::to_string(s.Int(0) - now) + " seconds before your next withdrawal."};
  }
  // The amount leaves the balance at the request, not at the payout, so it cannot be spent twice:
  // from a balance of 50, a request for 30 leaves 20, and a second one for 30 matches no row and
  // is answered as insufficient.
  Stmt hold(db_, "UPDATE users SET balance_micro = balance_micro - ? WHERE id = ? AND balance_micro >= ?");
  if (!hold.Bind(1, amount_micro).Bind(2, user->id).Bind(3, amount_micro).Run()) return {"error", "Please try again later."};
  if (db_.Changes() != 1) return {"error", "Insufficient balance."};
  Stmt ins(db_,
           "INSERT INTO withdrawals (user_id, amount_micro, wallet_address, status, created_at) "
           "VALUES (?, ?, ?, 'pending', ?)");
  if (!ins.Bind(1, user->id).Bind(2, amount_micro).Bind(3, address).Bind(4, now).Run())
    return {"error", "Please try again later."};
  // Reached after the hold and the withdrawal row have succeeded, so a refused request starts no
  // wait, unlike a deposit notice that finds nothing.
  Stmt cd(db_,
          "INSERT INTO wallet_cooldowns (user_id, kind, until) VALUES (?, 'withdraw', ?) "
          "ON CONFLICT (user_id, kind) DO UPDATE SET until = excluded.until");
  if (!cd.Bind(1, user->id).Bind(2, now + kWithdrawCooldownSeconds).Run()) return {"error", "Please try again later."};
  return {"success", "Withdrawal request received."};
}

std::optional<PendingTxs> Store::LatestPending(const std::string& email, const std::string& lid, int64_t now) {
  // Runs before the reader is opened, so a deposit that has just come due is read as completed and
  // not returned as pending.
  ConfirmDueDepositsIfAny(now);
  auto reader = db_.Read();
  Db& db = reader.db();
  auto user = UserWhere(db, "email = ? AND lid = ?", {email, lid});
  if (!user) return std::nullopt;
  // From here on the user is known: with nothing pending the result is present but has neither
  // part filled in, while nullopt stands for an unknown user.
  PendingTxs out;
  // The id decides between deposits with the same created_at, which happens when one notice finds
  // several transfers.
  Stmt d(db,
         "SELECT amount_micro, status, tx_hash, wallet_address, created_at FROM deposits "
         "WHERE user_id = ? AND status = 'pending' ORDER BY created_at DESC, id DESC LIMIT 1");
  if (d.Bind(1, user->id).Step()) out.deposit = ReadTx(d);
  Stmt w(db,
         "SELECT amount_micro, status, tx_hash, wallet_address, created_at FROM withdrawals "
         "WHERE user_id = ? AND status = 'pending' ORDER BY created_at DESC, id DESC LIMIT 1");
  if (w.Bind(1, user->id).Step()) out.withdraw = ReadTx(w);
  return out;
}

std::optional<WalletHistory> Store::History(const std::string& email, const std::string& lid, int64_t now) {
  ConfirmDueDepositsIfAny(now);
  auto reader = db_.Read();
  Db& db = reader.db();
  auto user = UserWhere(db, "email = ? AND lid = ?", {email, lid});
  if (!user) return std::nullopt;
  WalletHistory out;
  // Applied to each of the four lists separately. The ticket and income lists merge two tables,
  // and there the limit counts rows after the merge and sort.
  const int64_t limit = static_cast<int64_t>(kHistoryRowsPerTab);
  Stmt d(db,
         "SELECT amount_micro, status, tx_hash, wallet_address, created_at FROM deposits WHERE user_id = ? "
         "ORDER BY created_at DESC, id DESC LIMIT ?");
  d.Bind(1, user->id).Bind(2, limit);
  while (d.Step()) out.deposits.push_back(ReadTx(d));
  Stmt w(db,
         "SELECT amount_micro, status, tx_hash, wallet_address, created_at FROM withdrawals WHERE user_id = ? "
         "ORDER BY created_at DESC, id DESC LIMIT ?");
  w.Bind(1, user->id).Bind(2, limit);
  while (w.Step()) out.withdrawals.push_back(ReadTx(w));
  // Tickets: the shared credit rows that move tickets, and the raffle entries and ticket prizes
  // of the ticket ledger (the ledger's other rows repeat credit rows).
  Stmt t(db,
         "SELECT kind, tickets, description, created_at FROM ("
         "  SELECT kind, tickets, description, created_at, 0 AS src, id FROM history "
         "    WHERE user_id = ? AND tickets <> 0"
         "  UNION ALL"
         "  SELECT reason, delta, 'Raffle #' || ref, created_at, 1, id FROM ticket_ledger "
         "    WHERE user_id = ? AND delta <> 0 AND reason IN ('raffle_join', 'raffle_prize')"
         ") ORDER BY created_at DESC, src, id DESC LIMIT ?");
  // The user id is bound twice, once for each half of the union. At equal times src puts history
  // rows before ledger rows, so ids are compared only within one table.
  t.Bind(1, user->id).Bind(2, user->id).Bind(3, limit);
  while (t.Step()) out.tickets.push_back(HistoryEntry{t.Text(0), t.Int(1), 0, t.Text(2), t.Int(3)});
  // Income: the shared credit rows that pay USDT, and the money prizes of raffles.
  Stmt i(db,
         "SELECT kind, amount_micro, description, created_at FROM ("
         "  SELECT kind, amount_micro, description, created_at, 0 AS src, id FROM history "
         "    WHERE user_id = ? AND amount_micro <> 0"
         "  UNION ALL"
         "  SELECT 'raffle_prize', amount_micro, 'Raffle #' || raffle_id, won_at, 1, id FROM raffle_winners "
         "    WHERE user_id = ? AND amount_micro <> 0 AND prize_type NOT IN ('ticket', 'tickets')"
         ") ORDER BY created_at DESC, src, id DESC LIMIT ?");
  // Ticket prizes are left out of this query because the ticket list above takes raffle prizes
  // from the ledger. Tickets are set to 0 here, just as the amount is 0 in the ticket list.
  i.Bind(1, user->id).Bind(2, user->id).Bind(3, limit);
  while (i.Step()) out.income.push_back(HistoryEntry{i.Text(0), 0, i.Int(1), i.Text(2), i.Int(3)});
  return out;
}

// Only records the row, with the time carried by the entry; the user's tickets and balance stay as
// they are.
Status Store::AddHistoryEntry(const std::string& lid, const HistoryEntry& e) {
  auto lock = db_.Lock();
  auto user = UserWhere("lid = ?", {lid});
  if (!user) return Status::Error("no user with lid " + lid);
  return Stmt(db_,
              "INSERT INTO history (user_id, kind, tickets, amount_micro, description, created_at) "
              "VALUES (?, ?, ?, ?, ?, ?)")
      .Bind(1, user->id)
      .Bind(2, e.kind)
      .Bind(3, e.tickets)
      .Bind(4, e.amount_micro)
      .Bind(5, e.description)
      .Bind(6, e.created_at)
      .Run();
}

// An unknown lid joins to no rows and so gives 0, the same as a user without withdrawals in that
// status.
int64_t Store::WithdrawalCount(const std::string& lid, const std::string& status) {
  auto lock = db_.Lock();
  return Stmt(db_,
              "SELECT COUNT(*) FROM withdrawals w JOIN users u ON u.id = w.user_id WHERE u.lid = ? AND w.status = ?")
      .Bind(1, lid)
      .Bind(2, status)
      .FirstInt();
}

}  // namespace kestrova::backend
