// The writes that share the joins' group commit (mission claims, rewarded ads, mini-game credits,
// deposit notices, withdrawals, periodic joins): in one batch a refusal undoes only its own writes, and two racing
// copies of one request (the same nonce, the same claim, a second request inside a cooldown) are
// decided one after the other, so exactly one of them succeeds.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/store.h"
#include "backend/wallet_address.h"
#include "platform/crypto.h"

namespace kestrova::backend::testing {
namespace {

// Calls the store directly, without HTTP, and decides which writes share a batch and in what
// order. InOneBatch holds the writer, queues the calls one after another and then lets them go;
// each call leaves its outcome in a local of the test, which is read once all have finished. Tests
// usually put a refusal between two copies of a request, so they show both that the refusal's undo
// spares its neighbours and that the later copy sees what the earlier one did. The time is passed
// in with each call, so cooldowns do not depend on how long a run takes.
constexpr int64_t kNow = 1804680000;

// Yields until `ready()`; fails the test after a minute (a batch that never forms).
bool WaitFor(const std::function<bool()>& ready) {
  // A steady clock, so a change of the system time can neither shorten nor stretch the minute.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!ready()) {
    // Only reports the time-out; the ASSERT_TRUE around the call is what fails the test.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// On a database file, as the backend runs: reads outside the batches (the notice's look for due
// deposits) then go to readers of their own and never wait for the held writer.
class BatchedWritesTest : public ::testing::Test {
 protected:
  // The process id and test name keep test processes running side by side out of each other's
  // files. Clearing the directory first removes what an aborted run with the same id may have
  // left.
  BatchedWritesTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("kestrova-batched-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~BatchedWritesTest() override {
    // The store goes first so that its database is closed before the files are deleted; left to
    // itself, the member would be destroyed only after this body.
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Opening here rather than in the constructor allows a fatal assertion, which gtest does not
  // support in constructors.
  void SetUp() override { ASSERT_TRUE(store_->Open(Path())); }
  std::string Path() const { return (dir_ / "backend.sqlite").string(); }

  // Goes past the server's password handling: the hash is a mere placeholder, as nothing here logs
  // in.
  UserRecord AddUser(const std::string& email, int64_t tickets = 0, int64_t balanceMicro = 0) {
    NewUser u;
    u.email = email;
    u.password_hash = "x";
    u.tickets = tickets;
    u.balance_micro = balanceMicro;
    auto rec = store_->AddUser(u);
    EXPECT_TRUE(rec);
    return rec.value_or(UserRecord{});
  }
  int64_t Tickets(const UserRecord& u) { return store_->FindUserByLid(u.lid)->tickets; }
  int64_t Balance(const UserRecord& u) { return store_->FindUserByLid(u.lid)->balance_micro; }

  // Runs `calls` in this order as one batch: a first write, begun while the writer is held, waits
  // for it with a batch of its own, and each call queues behind it before the next is begun.
  void InOneBatch(const std::vector<std::function<void()>>& calls) {
    // Declared outside the block so that the writer is released before anything waits on these
    // futures. That also covers a failed ASSERT: `held` is destroyed first, and the futures, whose
    // destructors wait for their std::async tasks, can then finish.
    std::vector<std::future<void>> runs;
    {
      auto held = store_->HoldWriter();
      // Serves only to occupy the writer. It names no user and asks for nothing, and its outcome
      // is dropped.
      runs.push_back(std::async(std::launch::async, [this] { store_->RequestWithdraw("", "", 0, "", kNow); }));
      // Wait until this write has left the queue as a batch. Otherwise the first call could be
      // batched with it, and the queue counts below would be off by one.
      ASSERT_TRUE(WaitFor([&] { return store_->WritingBatch(); }));
      for (size_t i = 0; i < calls.size(); ++i) {
        runs.push_back(std::async(std::launch::async, calls[i]));
        // Waiting for i + 1 queued writes before starting the next call fixes the order: the first
        // call must show as 1, the second as 2. So each call must queue exactly one write; one
        // that queues none would run into the time-out.
        ASSERT_TRUE(WaitFor([&] { return store_->QueuedWrites() == i + 1; }));
      }
    }
    // Besides waiting, get() rethrows an exception from a call, so it fails the test instead of
    // being lost.
    for (auto& r : runs) r.get();
  }

  std::filesystem::path dir_;
  std::unique_ptr<Store> store_ = std::make_unique<Store>();
};

TEST_F(BatchedWritesTest, MissionClaims) {
  // Pays 500000 micro-units and 2 tickets, as the totals below show.
  const int64_t first = *store_->AddMission({"share", "", "Share", "", 1, 500000, 2, false});
  const int64_t second = *store_->AddMission({"watch", "", "Watch", "", 3, 0, 1, false});
  const UserRecord a = AddUser("a@example.com", 10), b = AddUser("b@example.com", 10);
  // Only user a's first mission is completed. The second mission for a and the first for b stay
  // unfinished and supply the refusals.
  ASSERT_TRUE(store_->SetMissionProgress(a.lid, first, 1, "completed", kNow));
  ClaimOutcome twice[2], pending, other;
  // The refused claim sits between the two copies, so undoing it must not take back the first
  // claim, which the second copy still has to find.
  InOneBatch({[&] { twice[0] = store_->ClaimMission(a.email, a.lid, first, kNow); },
              [&] { pending = store_->ClaimMission(a.email, a.lid, second, kNow); },
              [&] { twice[1] = store_->ClaimMission(a.email, a.lid, first, kNow); },
              [&] { other = store_->ClaimMission(b.email, b.lid, first, kNow); }});
  EXPECT_EQ(twice[0].kind, ClaimOutcome::Claimed);
  EXPECT_EQ(twice[1].kind, ClaimOutcome::AlreadyClaimed);
  EXPECT_EQ(pending.kind, ClaimOutcome::NotCompleted);
  EXPECT_EQ(other.kind, ClaimOutcome::NotCompleted);
  // Paid once: 10 + 2 tickets, and the balance credit a single time.
  EXPECT_EQ(Tickets(a), 12);
  EXPECT_EQ(Balance(a), 500000);
  EXPECT_EQ(store_->HistoryRowCount(a.lid, "mission"), 1);
  EXPECT_EQ(store_->GetMissionState(a.lid, first, kNow)->status, "claimed");
  EXPECT_EQ(Tickets(b), 10);
  EXPECT_EQ(store_->GetMissionState(b.lid, first, kNow)->status, "pending");
}

TEST_F(BatchedWritesTest, RewardedAds) {
  ASSERT_TRUE(store_->SetAdReward({1, 0}));
  const UserRecord a = AddUser("a@example.com"), b = AddUser("b@example.com");
  // Each call fetches a challenge of its own, so two requests with the same nonce still carry
  // different tokens. The nonce is then the only thing the copies compete for.
  auto request = [&](const UserRecord& u, const std::string& nonce) {
    AdRewardRequest r;
    r.api_key = u.api_key;
    r.device_id = "phone";
    r.timestamp = std::to_string(kNow);
    r.nonce = nonce;
    r.signature = ComputeHMACSHA256Hex(u.lid + "|" + u.email + "|" + r.timestamp + "|" + nonce, u.api_key);
    r.challenge_token = store_->IssueAdChallenge(u.api_key, "phone", kNow)->token;
    return r;
  };
  const std::string n1(32, '1'), n2(32, '2'), n3(32, '3');
  // Built before the batch, so that each queued lambda does nothing but its one RewardAd call.
  const AdRewardRequest sameNonce[2] = {request(a, n1), request(a, n1)};
  const AdRewardRequest inCooldown = request(a, n2), ofB = request(b, n3);
  AdRewardOutcome copies[2], cooled, granted;
  InOneBatch({[&] { copies[0] = store_->RewardAd(sameNonce[0], kNow); },
              [&] { copies[1] = store_->RewardAd(sameNonce[1], kNow); },
              [&] { cooled = store_->RewardAd(inCooldown, kNow); },
              [&] { granted = store_->RewardAd(ofB, kNow); }});
  EXPECT_TRUE(copies[0].granted);
  EXPECT_EQ(copies[1].message, "This request was already used.");
  EXPECT_EQ(cooled.message, "Please wait a little before the next reward.");
  EXPECT_TRUE(granted.granted);
  EXPECT_EQ(Tickets(a), 1);
  EXPECT_EQ(Tickets(b), 1);
  // The refusal in the cooldown keeps its nonce spent; the replayed copy adds none of its own.
  EXPECT_EQ(store_->AdNonceCount(), 3);
  // Sixty seconds on, the cooldown no longer applies, so the message shows that the spent nonce is
  // what refuses.
  EXPECT_EQ(store_->RewardAd(inCooldown, kNow + 60).message, "This request was already used.");
  EXPECT_EQ(store_->HistoryRowCount(a.lid, "ad_reward"), 1);
}

TEST_F(BatchedWritesTest, MinigameCredits) {
  const UserRecord a = AddUser("a@example.com"), b = AddUser("b@example.com");
  // Gives a 32-character string of one repeated digit, so session and nonce values are easy to
  // tell apart in the calls: the session comes before the nonce.
  auto hex = [](char c) { return std::string(32, c); };
  MinigameOutcome copies[2], implausible, sameSession;
  // The copies share nonce 1 but name different sessions, a and b. The last call does the reverse:
  // nonce 3 is new, but session a has already been credited, though to the other user.
  InOneBatch({[&] { copies[0] = store_->SubmitMinigameScore(a.lid, 500, hex('a'), hex('1'), kNow); },
              [&] { copies[1] = store_->SubmitMinigameScore(a.lid, 500, hex('b'), hex('1'), kNow); },
              // Refused after its nonce was written: the refusal keeps it spent.
              [&] { implausible = store_->SubmitMinigameScore(b.lid, 1000000000, hex('c'), hex('2'), kNow); },
              [&] { sameSession = store_->SubmitMinigameScore(b.lid, 300, hex('a'), hex('3'), kNow); }});
  EXPECT_EQ(copies[0].kind, MinigameOutcome::Credited);
  EXPECT_EQ(copies[1].kind, MinigameOutcome::Replayed);
  EXPECT_EQ(implausible.kind, MinigameOutcome::Implausible);
  EXPECT_EQ(sameSession.kind, MinigameOutcome::Replayed);
  // A score of 500 earned 5 tickets, and the replayed copy nothing.
  EXPECT_EQ(Tickets(a), 5);
  EXPECT_EQ(Tickets(b), 0);
  // Session d is new, so the refusal comes from nonce 2, which the implausible score used up. The
  // next call repeats it with nonce 6 and is paid.
  EXPECT_EQ(store_->SubmitMinigameScore(b.lid, 300, hex('d'), hex('2'), kNow).kind, MinigameOutcome::Replayed);
  EXPECT_EQ(store_->SubmitMinigameScore(b.lid, 300, hex('d'), hex('6'), kNow).kind, MinigameOutcome::Credited);
  // Nonce 3 works now although it was sent before: a refusal as a replay took its writes back,
  // unlike the implausible one.
  EXPECT_EQ(store_->SubmitMinigameScore(b.lid, 300, hex('e'), hex('3'), kNow + 600).kind, MinigameOutcome::Credited);
  // Two credited scores of 300 at 3 tickets each.
  EXPECT_EQ(Tickets(b), 6);

  // Two bonuses for one run, with nonces of their own: one is paid.
  MinigameOutcome bonus[2];
  InOneBatch({[&] { bonus[0] = store_->ClaimMinigameAdBonus(a.lid, a.email, 5, hex('4'), kNow + 10); },
              [&] { bonus[1] = store_->ClaimMinigameAdBonus(a.lid, a.email, 5, hex('5'), kNow + 10); }});
  EXPECT_EQ(bonus[0].kind, MinigameOutcome::Credited);
  EXPECT_EQ(bonus[1].kind, MinigameOutcome::Replayed);
  // The run's 5 tickets plus one bonus of 5. Different nonces do not help the second claim, as the
  // bonus belongs to the run.
  EXPECT_EQ(Tickets(a), 10);
  EXPECT_EQ(store_->HistoryRowCount(a.lid, "minigame_ad_bonus"), 1);
}

TEST_F(BatchedWritesTest, Withdrawals) {
  const UserRecord a = AddUser("a@example.com", 0, 10 * kMicrosPerUnit);
  // Half a unit, so b's request for a whole one must fail on the balance.
  const UserRecord b = AddUser("b@example.com", 0, kMicrosPerUnit / 2);
  // Exactly what c withdraws, so the test also covers emptying an account to 0.
  const UserRecord c = AddUser("c@example.com", 0, 5 * kMicrosPerUnit);
  const std::string address = NewWalletAddress();
  WithdrawOutcome copies[2], poor, other;
  InOneBatch({[&] { copies[0] = store_->RequestWithdraw(a.email, a.lid, 3 * kMicrosPerUnit, address, kNow); },
              [&] { poor = store_->RequestWithdraw(b.email, b.lid, kMicrosPerUnit, address, kNow); },
              [&] { copies[1] = store_->RequestWithdraw(a.email, a.lid, 3 * kMicrosPerUnit, address, kNow); },
              [&] { other = store_->RequestWithdraw(c.email, c.lid, 5 * kMicrosPerUnit, address, kNow); }});
  EXPECT_EQ(copies[0].status, "success");
  // The 7 units left would cover another 3, so it is the cooldown and not the balance that refuses
  // the second copy.
  EXPECT_EQ(copies[1].message, "Please wait 60 seconds before your next withdrawal.");
  EXPECT_EQ(poor.message, "Insufficient balance.");
  EXPECT_EQ(other.status, "success");
  EXPECT_EQ(Balance(a), 7 * kMicrosPerUnit);
  EXPECT_EQ(Balance(b), kMicrosPerUnit / 2);
  EXPECT_EQ(Balance(c), 0);
  EXPECT_EQ(store_->WithdrawalCount(a.lid, "pending"), 1);
  EXPECT_EQ(store_->WithdrawalCount(b.lid, "pending"), 0);
  EXPECT_EQ(store_->WithdrawalCount(c.lid, "pending"), 1);
}

TEST_F(BatchedWritesTest, DepositNotices) {
  const UserRecord a = AddUser("a@example.com");
  // The transfer has to go to the address the store gives this user, as that is what ties it to
  // the account.
  const std::string address = store_->WalletAddress(a.email, a.lid, kNow).address;
  ASSERT_TRUE(store_->AddIncomingTransfer(address, 2 * kMicrosPerUnit, "tx-1", kNow));
  NoticeOutcome copies[2];
  InOneBatch({[&] { copies[0] = store_->NotifyDeposit(a.email, a.lid, kNow); },
              [&] { copies[1] = store_->NotifyDeposit(a.email, a.lid, kNow); }});
  EXPECT_EQ(copies[0].kind, NoticeOutcome::Found);
  EXPECT_EQ(copies[0].found_micro, 2 * kMicrosPerUnit);
  EXPECT_EQ(copies[1].kind, NoticeOutcome::Wait);
  // Both notices carry the same time, so no part of the cooldown has passed and the full wait is
  // reported.
  EXPECT_EQ(copies[1].retry_after, kDepositNoticeCooldownSeconds);
  // The transfer shows up as one deposit, however many notices asked for it.
  EXPECT_EQ(store_->History(a.email, a.lid, kNow)->deposits.size(), 1u);
}

TEST_F(BatchedWritesTest, PeriodicJoins) {
  NewRaffle daily;
  daily.name = "Daily";
  daily.start_at = kNow - 60;
  daily.end_at = kNow + 3600;
  daily.recurrence_rule = 1;
  // At 2 tickets an entry, a join with 4 tickets buys 2 entries.
  daily.ticket_cost = 2;
  const int64_t id = *store_->AddRaffle(daily);
  // User a can pay for one join of 4 but not two, and b has 1 ticket against the 2 requested.
  const UserRecord a = AddUser("a@example.com", 5), b = AddUser("b@example.com", 1);
  PeriodicJoinOutcome first, second, poor;
  InOneBatch({[&] { first = store_->JoinPeriodic(id, a.email, a.lid, 4, [] { return kNow; }); },
              [&] { poor = store_->JoinPeriodic(id, b.email, b.lid, 2, [] { return kNow; }); },
              [&] { second = store_->JoinPeriodic(id, a.email, a.lid, 4, [] { return kNow; }); }});
  EXPECT_EQ(first.status, "success");
  // 5 - 4 = 1, which is also why the second join of 4 is refused.
  EXPECT_EQ(first.tickets_left, 1);
  EXPECT_EQ(poor.message, "Not enough tickets.");
  EXPECT_EQ(second.message, "Not enough tickets.");
  EXPECT_EQ(Tickets(a), 1);
  EXPECT_EQ(Tickets(b), 1);
  // The one successful join is stored as a single row that counts for 2 entries; the refused ones
  // leave no row.
  EXPECT_EQ(store_->EntryRowCount(id), 1);
  EXPECT_EQ(store_->EntryCount(id), 2);
  EXPECT_EQ(store_->TicketsSpentOn(id), 4);
}

// A batch that cannot be written (here another process holds the database's write lock past the
// busy time-out) fails each of its requests with the answer a failed write gives, and keeps nothing.
TEST_F(BatchedWritesTest, ABatchThatCannotBeWrittenFailsEachRequestAsAFailedWrite) {
  const int64_t mission = *store_->AddMission({"share", "", "Share", "", 1, 0, 2, false});
  NewRaffle daily;
  daily.name = "Daily";
  daily.start_at = kNow - 60;
  daily.end_at = kNow + 3600;
  daily.recurrence_rule = 1;
  const int64_t raffle = *store_->AddRaffle(daily);
  const UserRecord a = AddUser("a@example.com", 10, 10 * kMicrosPerUnit);
  // The mission is completed, the balance funded and the ad request below properly signed, so
  // these requests have no reason of their own to be refused.
  ASSERT_TRUE(store_->SetMissionProgress(a.lid, mission, 1, "completed", kNow));
  AdRewardRequest ad;
  ad.api_key = a.api_key;
  ad.device_id = "phone";
  ad.timestamp = std::to_string(kNow);
  ad.nonce = std::string(32, '1');
  ad.signature = ComputeHMACSHA256Hex(a.lid + "|" + a.email + "|" + ad.timestamp + "|" + ad.nonce, a.api_key);
  ad.challenge_token = store_->IssueAdChallenge(a.api_key, "phone", kNow)->token;
  const std::string address = NewWalletAddress();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Path().c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
  // Everything the test needs to store must therefore be stored before this line.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
  ClaimOutcome claim;
  AdRewardOutcome reward;
  MinigameOutcome score;
  NoticeOutcome notice;
  WithdrawOutcome withdraw;
  PeriodicJoinOutcome join;
  InOneBatch({[&] { claim = store_->ClaimMission(a.email, a.lid, mission, kNow); },
              [&] { reward = store_->RewardAd(ad, kNow); },
              [&] { score = store_->SubmitMinigameScore(a.lid, 500, std::string(32, 'a'), ad.nonce, kNow); },
              [&] { notice = store_->NotifyDeposit(a.email, a.lid, kNow); },
              [&] { withdraw = store_->RequestWithdraw(a.email, a.lid, kMicrosPerUnit, address, kNow); },
              [&] { join = store_->JoinPeriodic(raffle, a.email, a.lid, 2, [] { return kNow; }); }});
  // InOneBatch has returned by now, so the lock was held for the whole life of the batch.
  sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(claim.kind, ClaimOutcome::Failed);
  EXPECT_FALSE(reward.granted);
  EXPECT_EQ(reward.message, "Please try again later.");
  EXPECT_EQ(score.kind, MinigameOutcome::Failed);
  // The user does exist: for a notice, this kind is also the answer to a failed write.
  EXPECT_EQ(notice.kind, NoticeOutcome::UnknownUser);
  EXPECT_EQ(withdraw.status, "error");
  EXPECT_EQ(withdraw.message, "Please try again later.");
  EXPECT_EQ(join.http_status, 503);
  EXPECT_EQ(join.message, "Please try again later.");
  EXPECT_EQ(Tickets(a), 10);
  EXPECT_EQ(Balance(a), 10 * kMicrosPerUnit);
  // A refusal may keep its nonce spent, but a failed batch records none.
  EXPECT_EQ(store_->AdNonceCount(), 0);
  EXPECT_EQ(store_->EntryRowCount(raffle), 0);
  // The claim left no trace: the mission is still completed, not claimed.
  EXPECT_EQ(store_->GetMissionState(a.lid, mission, kNow)->status, "completed");
}

}  // namespace
}  // namespace kestrova::backend::testing
