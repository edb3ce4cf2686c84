// The stand-in backend's state on SQLite: users and their devices, server settings and version,
// daily missions, raffles with prizes and entries. Every public method takes the database lock for
// its whole unit of work, and every change that moves tickets happens in one transaction, so
// concurrent requests never spend the same ticket twice. The short writes of requests (joins,
// claims, rewards, mini-game credits, deposit notices, withdrawals) are written in batches, each
// unit in a savepoint of its own with its checks (nonce, claim, cooldown) inside it.
//
// E-mails match without regard to ASCII letter case (the spelling first registered is kept); lids,
// referral codes and device ids are compared exactly as given.
// Money is kept in integer micro-units (1 USDT = 1'000'000).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/group_commit.h"
#include "backend/sqlite_db.h"
#include "backend/status.h"

namespace kestrova::backend {

inline constexpr int64_t kMicrosPerUnit = 1000000;

struct ServerSettings {
  bool deposit_enabled = true;
  bool withdraw_enabled = true;
  bool maintenance_mode = false;
  std::string deposit_disabled_message;
  std::string withdraw_disabled_message;
  std::string maintenance_message;
};

// Device id kinds, as the client sends them.
inline constexpr const char* kDeviceId = "device_id";
inline constexpr const char* kAndroidId = "android_id";

struct NewUser {
  std::string email;
  std::string password_hash;     // already hashed (see secrets.h); required
  std::string lid;               // "" = a fresh random one
  std::string ref_code;          // "" = a fresh unique one
  std::string api_key;           // "" = a fresh random one
  std::string referred_by_code;  // ref_code of the referrer, "" for none
  int64_t balance_micro = 0;
  int64_t tickets = 0;
  bool banned = false;
  std::vector<std::pair<std::string, std::string>> devices;  // (kind, value) linked to the user
};

struct UserRecord {
  int64_t id = 0;
  std::string lid;
  std::string email;
  std::string ref_code;
  std::string api_key;
  int64_t balance_micro = 0;
  int64_t tickets = 0;
  bool banned = false;  // the account is banned, or a device linked to it is
  std::optional<int64_t> referred_by;  // users.id of the referrer
  std::optional<int> privacy_agreed;
  std::optional<int> terms_agreed;
};

struct NewMission {
  std::string type;
  std::string sub_type;
  std::string title;
  std::string description;
  int64_t target = 1;
  int64_t prize_usdt_micro = 0;
  int64_t prize_ticket = 0;
  bool is_bonus = false;
};

struct MissionState {
  int64_t mission_id = 0;
  std::string type;
  std::string title;
  int64_t progress = 0;
  int64_t target = 0;
  std::string status;  // "pending", "completed" or "claimed"
};

struct NewPrize {
  int rank = 1;
  int64_t amount_micro = 0;
  std::string type = "usdt";
};

struct NewRaffle {
  std::string name;
  std::string description;
  int64_t start_at = 0;  // unix seconds
  int64_t end_at = 0;    // unix seconds
  std::string entry_type = "ticket";
  int64_t ticket_cost = 1;
  int64_t min_ticket_required = 0;
  int64_t max_entries = 0;  // < 1: no limit
  int64_t max_users = 0;    // < 1: no limit
  int recurrence_rule = 0;  // 1 daily, 2 weekly, 3 monthly, else none
  std::string image;        // file name in the images folder, "" for none
  bool drawn = false;
  std::vector<NewPrize> prizes;
};

struct PrizeView {
  int rank = 0;
  int64_t amount_micro = 0;
  std::string type;
};

struct RaffleView {
  int64_t id = 0;
  std::string name;
  std::string description;
  int64_t start_at = 0;
  int64_t end_at = 0;
  std::string entry_type;
  int64_t ticket_cost = 0;
  int64_t min_ticket_required = 0;
  int64_t max_entries = 0;
  int64_t max_users = 0;
  int recurrence_rule = 0;
  std::string image;
  bool drawn = false;
  int64_t total_entries = 0;
  int64_t total_users = 0;
  std::vector<PrizeView> prizes;
};

// --- draws, periodic joins, my raffles and winners (store_draws.cpp)
// The raffles a draw pass draws, in order: ended, not withdrawn, not drawn yet (`draw_recorded`
// mirrors the draw row, for the index).
inline constexpr const char* kDueDrawsSql =
    "SELECT id FROM raffles r WHERE drawn = 0 AND draw_recorded = 0 AND end_at <= ? AND NOT EXISTS "
    "(SELECT 1 FROM raffle_draws d WHERE d.raffle_id = r.id) ORDER BY end_at, id";

struct DrawSummary {
  int64_t raffle_id = 0;
  int64_t entry_rows = 0;
  int64_t winners = 0;
};

struct PeriodicJoinOutcome {
  int http_status = 200;
  std::string status;  // "success", "banned" or "error"
  std::string message;
  int64_t entries = 0;
  int64_t tickets_spent = 0;
  int64_t tickets_left = 0;
};

struct UserRaffleRow {
  std::string title;
  int64_t date = 0;  // the raffle's end, unix seconds
  int64_t entries = 0;
  std::string result;  // "processing", "won" or "lose"
};

struct WinnerRow {
  int64_t raffle_id = 0;
  int64_t entry_id = 0;
  std::string raffle_name;
  std::string masked_email;
  int prize_rank = 0;
  int64_t amount_micro = 0;
  std::string prize_type;
  int64_t won_at = 0;
};

// --- notifications
struct NewNotification {
  int64_t id = 0;  // 0: the next free id
  std::string title;
  std::string message;
  int64_t fire_at = 0;     // unix seconds, UTC
  int64_t repeat_minutes = 0;  // 0: once
  bool active = true;
};

struct NotificationRow {
  int64_t id = 0;
  std::string title;
  std::string message;
  int64_t fire_at = 0;
  int64_t repeat_minutes = 0;
};

enum class EmailCheck { Banned, EmailExists, DeviceExists, New };
enum class BanState { Banned, Active, NotFound };

struct RegisterRequest {
  std::string email;
  std::string referral_code;
  std::string device_id;
  std::string android_id;
  std::string password_hash;  // of the password issued to the caller
};

struct RegisterOutcome {
  bool ok = false;
  std::string message;  // refusal text when !ok
  std::string lid;
};

// E-mails compare with ASCII letters folded to lower case, and nothing else folded.
std::string FoldEmailCase(std::string email);
bool SameEmail(std::string_view a, std::string_view b);

struct LoginLookup {
  std::string lid;
  std::string password_hash;
  bool banned = false;
};

struct ProgressOutcome {
  enum Kind { UnknownUser, NoMission, Updated } kind = UnknownUser;
  MissionState mission;  // when Updated
};

struct JoinOutcome {
  std::string status;  // "success", "banned" or "error"
  std::string message;
};

// --- mini-game submissions (store_minigame.cpp)

// What the server accepts of one mini-game run: the score's tickets at one per full 100 points,
// no more than kMinigameMaxScorePerSecond points for each second since the user's previous
// accepted run (at most kMinigameMaxRunSeconds), and at most kMinigameMaxRunsPerMinute runs a
// minute. An ad bonus repeats the tickets of the user's latest run, once, within
// kMinigameBonusWindowSeconds of it.
inline constexpr int64_t kMinigameMaxScorePerSecond = 30;  // a pipe, a coin and a diamond every 4 s is 28
inline constexpr int64_t kMinigameMaxRunSeconds = 1800;
inline constexpr int64_t kMinigameMaxRunsPerMinute = 4;
inline constexpr int64_t kMinigameBonusWindowSeconds = 15 * 60;
// Nonces are kept this long, well past the time window of a signature.
inline constexpr int64_t kMinigameNonceKeepSeconds = 3600;

struct MinigameOutcome {
  enum Kind { Credited, Replayed, UnknownUser, Banned, TooMany, Implausible, NoRun, EmailMismatch, Failed };
  Kind kind = Failed;
  int64_t tickets = 0;  // credited, when Credited
};

// How long an ended raffle that has not been drawn stays on the raffle list (shown closed).
inline constexpr int64_t kEndedRaffleListedSeconds = 3 * 24 * 3600;
// Missions roll over inside the client's closed window (10:46-10:47 UTC), so the list it reads
// just after the window is already the new day's.
inline constexpr int64_t kMissionDayOffsetSeconds = 10 * 3600 + 46 * 60 + 30;
// Upper bound of one progress event's amount (the client reports it and nothing else checks it).
inline constexpr int64_t kMaxProgressAmount = 10000;

std::string MissionDay(int64_t now);

// ------------------------------------------------------------------------------------------------
// Rewarded ads (store_ads.cpp)

// What one granted rewarded ad pays.
struct AdRewardConfig {
  int64_t tickets = 1;
  int64_t usdt_micro = 0;
};

enum class AdTokenCheck { Valid, ChallengeRequired, Invalid };

struct AdChallenge {
  std::string token;
  int64_t expires_at = 0;  // unix seconds
};

struct AdRewardRequest {
  std::string api_key;
  std::string device_id;
  std::string timestamp;  // the texts as sent: they are what was signed
  std::string nonce;
  std::string signature;
  std::string challenge_token;
};

struct AdRewardOutcome {
  bool granted = false;
  std::string message;  // refusal text when !granted
  int64_t tickets = 0;
  int64_t usdt_micro = 0;
};

// A signed reward request is accepted this far from the server's clock either way.
inline constexpr int64_t kAdTimestampWindowSeconds = 300;
// Least time between two grants to one user: a little under the app's 30 s cooldown, which
// follows the phone's clock.
inline constexpr int64_t kAdServerCooldownSeconds = 25;
// A challenge stays usable this long: it is fetched 20 s after a grant and may be used hours later.
inline constexpr int64_t kAdChallengeLifetimeSeconds = 24 * 3600;
// Unused challenges kept per user; issuing more drops the oldest.
inline constexpr int64_t kAdChallengesPerUser = 20;
// --- daily missions, rewards and referrals (store_missions.cpp)
struct UserMissionView {
  int64_t user_mission_id = 0;
  std::string status;
  bool is_bonus = false;
  std::string day;
  int64_t mission_id = 0;
  std::string title;
  std::string description;
  std::string type;
  int64_t target = 0;
  int64_t progress = 0;
  int64_t prize_usdt_micro = 0;
  int64_t prize_ticket = 0;
};

struct ClaimOutcome {
  enum Kind { UnknownUser, Banned, NotFound, NotCompleted, AlreadyClaimed, Failed, Claimed } kind = UnknownUser;
  int64_t mission_id = 0;
  std::string title;
  int64_t usdt_micro = 0;
  int64_t tickets = 0;
};

struct RewardView {
  int64_t id = 0;
  std::string reward_type;  // "usdt" or "ticket"
  std::string source;
  int64_t amount_micro = 0;  // tickets are whole units too (1 ticket = kMicrosPerUnit)
  bool checked = false;
};

struct ReferralView {
  std::string email;  // already masked
  int64_t tickets = 0;
  int64_t usdt_micro = 0;
  int64_t created_at = 0;
};

// Masks an address for other users' eyes: first character, "****@", the domain.
std::string MaskEmailForList(const std::string& email);
// ===== Wallet: deposit addresses, incoming transfers, deposits, withdrawals and the history =====

// A notice within this long of the previous one is answered with the seconds left.
inline constexpr int64_t kDepositNoticeCooldownSeconds = 15;
// A withdrawal request within this long of the previous accepted one is refused.
inline constexpr int64_t kWithdrawCooldownSeconds = 60;
inline constexpr int64_t kMinWithdrawMicro = 1 * kMicrosPerUnit;
// A deposit found by a notice is confirmed (and credited) this long after it was found.
inline constexpr int64_t kDepositConfirmSeconds = 60;

struct WalletTx {
  int64_t amount_micro = 0;
  std::string status;
  std::string tx_hash;
  std::string wallet_address;
  int64_t created_at = 0;
};

struct PendingTxs {
  std::optional<WalletTx> deposit;
  std::optional<WalletTx> withdraw;
};

// A row of the shared `history` table (credits written by the ads, the mini-game and missions)
// or of the raffle ticket ledger.
struct HistoryEntry {
  std::string kind;
  int64_t tickets = 0;
  int64_t amount_micro = 0;
  std::string description;
  int64_t created_at = 0;
};

struct WalletHistory {
  std::vector<WalletTx> deposits;     // newest first
  std::vector<WalletTx> withdrawals;  // newest first
  std::vector<HistoryEntry> tickets;  // rows that move tickets, newest first
  std::vector<HistoryEntry> income;   // rows that credit USDT, newest first
};

struct AddressOutcome {
  std::string status;  // "success", "banned" or "error"
  std::string address;
  std::string message;
};

struct NoticeOutcome {
  enum Kind { UnknownUser, Banned, Disabled, Wait, Found, NotFound } kind = UnknownUser;
  int64_t retry_after = 0;    // Wait
  int64_t found_micro = 0;    // Found: the sum of the transfers found
  std::string message;        // Disabled
};

struct WithdrawOutcome {
  std::string status;  // "success", "banned" or "error"
  std::string message;
};

inline constexpr size_t kHistoryRowsPerTab = 200;


class Store {
 public:
  Status Open(const std::string& path);

  // --- seed bookkeeping
  bool IsSeeded();
  Status MarkSeeded();

  // --- settings and version
  ServerSettings GetSettings();
  Status SetSettings(const ServerSettings& s);
  std::string GetVersion();
  Status SetVersion(const std::string& version);

  // --- users and devices (direct state access for the seed and for tests)
  std::optional<UserRecord> AddUser(const NewUser& u, std::string* error = nullptr);
  std::optional<UserRecord> FindUserByEmail(const std::string& email);
  std::optional<UserRecord> FindUserByLid(const std::string& lid);
  int64_t UserCount();
  Status SetUserBanned(const std::string& lid, bool banned);
  Status SetDeviceBanned(const std::string& kind, const std::string& value, bool banned);
  Status SetTickets(const std::string& lid, int64_t tickets);
  Status SetBalanceMicro(const std::string& lid, int64_t balance);
  int64_t LoginLogCount(const std::string& kind);

  // --- missions
  std::optional<int64_t> AddMission(const NewMission& m);
  std::optional<MissionState> GetMissionState(const std::string& lid, int64_t missionId,
                                              int64_t now);

  // --- raffles
  std::optional<int64_t> AddRaffle(const NewRaffle& r);
  std::optional<RaffleView> GetRaffle(int64_t raffleId);
  int64_t EntryCount(int64_t raffleId);   // sum of entries
  int64_t EntryRowCount(int64_t raffleId);  // number of join rows
  int64_t TicketsSpentOn(int64_t raffleId);
  // Writes an entry row without spending tickets (seed data and test set-up).
  Status AddEntry(int64_t raffleId, const std::string& lid, int64_t entries, int64_t tickets,
                  int64_t now);

  // --- endpoint operations
  EmailCheck CheckEmail(const std::string& email, const std::string& deviceId,
                        const std::string& androidId);
  BanState CheckBan(const std::string& email, const std::string& lid);
  bool LogLogin(const std::string& email, const std::string& lid, const std::string& kind,
                int64_t now);
  std::optional<UserRecord> FindUserByPair(const std::string& email, const std::string& lid);
  std::optional<LoginLookup> FindLogin(const std::string& email);
  RegisterOutcome Register(const RegisterRequest& req, int64_t now);
  bool RefCodeValid(const std::string& code);
  std::optional<std::string> RandomRefCode();
  bool UpdateConsent(const std::string& email, const std::string& lid, int privacy, int terms,
                     int64_t now);
  // Adds `amount` (clamped to 0..kMaxProgressAmount) to each of today's missions of the user whose
  // type and sub-type match exactly, capped at the target; claimed missions are left alone, and so
  // are bonus missions, which count the day's claims (see ClaimMission).
  // Replies with the first matching mission. A banned user counts as unknown.
  ProgressOutcome UpdateProgress(const std::string& email, const std::string& lid,
                                             const std::string& type, const std::string& subType,
                                             int64_t amount, int64_t now);
  // Raffles the list shows: not drawn, and open or ended no more than kEndedRaffleListedSeconds
  // ago; in id order. Rotates ended periodic raffles first.
  std::vector<RaffleView> ListRaffles(int64_t now);
  // The current raffle of each period (1 daily, 2 weekly, 3 monthly), rotating ended ones.
  std::vector<RaffleView> CurrentPeriodicRaffles(int64_t now);
  // `clock` is read inside the write unit, under the writer: a join never lands after the draw
  // that a clock read before it would have missed.
  JoinOutcome Join(int64_t raffleId, int64_t tickets, const std::string& lid,
                   const std::function<int64_t()>& clock);
  // The same at a fixed time (set-up, tests and benchmarks).
  JoinOutcome Join(int64_t raffleId, int64_t tickets, const std::string& lid, int64_t now);

  // --- mini-game (store_minigame.cpp). Each is one transaction: a nonce or a session id is
  // used once, and two copies of one request credit once.
  MinigameOutcome SubmitMinigameScore(const std::string& lid, int64_t score, const std::string& sessionId,
                                      const std::string& nonce, int64_t now);
  // `email` ("" when not sent) must be the lid's own address; it never picks the user.
  MinigameOutcome ClaimMinigameAdBonus(const std::string& lid, const std::string& email, int64_t tickets,
                                       const std::string& nonce, int64_t now);
  // --- rewarded ads (store_ads.cpp)
  AdRewardConfig GetAdReward();
  Status SetAdReward(const AdRewardConfig& reward);
  // Valid when a user holds `apiKey`, its lid and e-mail are exactly these, neither it nor a
  // device of it is banned, and it holds an unused, unexpired challenge.
  AdTokenCheck CheckAdToken(const std::string& apiKey, const std::string& lid,
                            const std::string& email, int64_t now);
  // A new single-use challenge for the user of `apiKey` on `deviceId`; nullopt for an unknown or
  // banned user.
  std::optional<AdChallenge> IssueAdChallenge(const std::string& apiKey,
                                              const std::string& deviceId, int64_t now);
  // Verifies a signed reward request and grants it, all in one transaction: the user by key,
  // the signature over its stored lid and e-mail, the timestamp window, the nonce (single use
  // per user), the challenge, the server cooldown; then tickets, USDT, a history row.
  AdRewardOutcome RewardAd(const AdRewardRequest& req, int64_t now);
  int64_t AdNonceCount();
  // --- daily missions, rewards and referrals (store_missions.cpp). Users are named by the pair
  // (email, lid); an unknown pair gives nullopt or UnknownUser.
  // The user's missions of the mission day, assigned on first use, in mission order.
  std::optional<std::vector<UserMissionView>> UserMissions(const std::string& email, const std::string& lid,
                                                           int64_t now);
  // Claims a completed mission of the current mission day once: marks it claimed, credits its
  // prize, writes the history and ledger rows and, for a mission that is no bonus, counts one
  // toward the day's bonus missions, all in one transaction.
  ClaimOutcome ClaimMission(const std::string& email, const std::string& lid, int64_t missionId, int64_t now);
  // Direct state for the seed and tests: the user's row of a mission for the current day.
  Status SetMissionProgress(const std::string& lid, int64_t missionId, int64_t progress,
                            const std::string& status, int64_t now);
  std::optional<int64_t> FindMissionByTitle(const std::string& title);
  // Rewards the server granted; unseen ones are listed until marked.
  std::optional<int64_t> AddReward(const std::string& lid, const std::string& type, const std::string& source,
                                   int64_t amountMicro, int64_t now);
  std::optional<std::vector<RewardView>> UnseenRewards(const std::string& email, const std::string& lid);
  // Marks those of `ids` that belong to the user; the number marked, or nullopt for an unknown pair.
  std::optional<int64_t> MarkRewardsChecked(const std::string& email, const std::string& lid,
                                            const std::vector<int64_t>& ids);
  std::optional<RewardView> GetReward(int64_t id);
  // What each referred user earned the referrer, oldest referral first.
  std::optional<std::vector<ReferralView>> Referrals(const std::string& email, const std::string& lid);
  Status SetReferralEarnings(const std::string& refereeLid, int64_t tickets, int64_t usdtMicro);
  int64_t HistoryRowCount(const std::string& lid, const std::string& kind);
  // --- wallet (store_wallet.cpp)
  // The user's deposit address, issued on the first call and the same on every later one.
  AddressOutcome WalletAddress(const std::string& email, const std::string& lid, int64_t now);
  std::optional<std::string> WalletAddressOfEmail(const std::string& email);
  // Records a transfer to a known deposit address (the simulated chain). Fails for an unknown
  // address, an amount below 1 micro-unit or a transaction hash seen before.
  Status AddIncomingTransfer(const std::string& address, int64_t amount_micro,
                             const std::string& tx_hash, int64_t now);
  // Turns the transfers not seen yet into pending deposits.
  NoticeOutcome NotifyDeposit(const std::string& email, const std::string& lid, int64_t now);
  // Checks the pair, the setting, the amount, the address and the cooldown, then holds the amount
  // and writes the pending withdrawal, all in one transaction.
  WithdrawOutcome RequestWithdraw(const std::string& email, const std::string& lid,
                                  int64_t amount_micro, const std::string& address, int64_t now);
  std::optional<PendingTxs> LatestPending(const std::string& email, const std::string& lid,
                                          int64_t now);
  std::optional<WalletHistory> History(const std::string& email, const std::string& lid,
                                       int64_t now);
  // A row of the shared history table (set-up and tests).
  Status AddHistoryEntry(const std::string& lid, const HistoryEntry& entry);
  int64_t WithdrawalCount(const std::string& lid, const std::string& status);

  // --- draws, periodic joins, my raffles and winners (store_draws.cpp)
  // Draws every raffle whose end has passed and that is not drawn yet (nor withdrawn by its
  // `drawn` flag), each in its own transaction guarded by the raffle's one draw row (a second
  // pass, in this process or another, finds the row and changes nothing), records a result per
  // entry, credits the prizes, then opens the next periodic raffles.
  // `uniform` replaces the cryptographic generator (tests).
  std::vector<DrawSummary> DrawEnded(int64_t now, const std::function<uint64_t(uint64_t)>& uniform = {});
  // Ends the current raffle of a period (1 daily, 2 weekly, 3 monthly) at `now`; its id, or
  // nullopt when the period has no current raffle.
  std::optional<int64_t> EndCurrentPeriodic(int rule, int64_t now);
  // A join from the periodic panel: the (email, lid) pair must name one account, the raffle must
  // be a running periodic one; the whole entries the tickets buy are written and only their
  // tickets spent, in one transaction. `clock` is read under the writer, as for Join.
  PeriodicJoinOutcome JoinPeriodic(int64_t raffleId, const std::string& email, const std::string& lid,
                                   int64_t tickets, const std::function<int64_t()>& clock);
  // The raffles the account joined, newest end first; nullopt when the pair names no account.
  std::optional<std::vector<UserRaffleRow>> UserRaffles(const std::string& email, const std::string& lid);
  // The newest winners across raffles, newest first, e-mails masked.
  std::vector<WinnerRow> LatestWinners(int64_t limit);
  // Results per entry row of a raffle: (entry id, "won" / "lose" / "processing"), in entry order.
  std::vector<std::pair<int64_t, std::string>> EntryResults(int64_t raffleId);

  // --- notifications (store_notifications.cpp)
  // Ids and minutes must lie within 0..2147483647 (the client reads them as 32-bit numbers).
  std::optional<int64_t> AddNotification(const NewNotification& n, std::string* error = nullptr);
  Status SetNotificationActive(int64_t id, bool active);
  // What the phones schedule: active notifications that repeat or are still to come, by fire
  // time then id. nullopt when the database fails.
  std::optional<std::vector<NotificationRow>> ActiveNotifications(int64_t now);

  // --- write batches, for tests: while the writer is held, batched writes begun meanwhile queue
  // up (after one that waits for the writer with a batch of its own) and are written together.
  std::unique_lock<std::mutex> HoldWriter() { return db_.Lock(); }
  size_t QueuedWrites() { return joins_.Queued(); }
  bool WritingBatch() { return joins_.Writing(); }
  // The plan SQLite picks for `sql` (its EXPLAIN QUERY PLAN details, one a row), on a reader.
  std::vector<std::string> QueryPlan(const std::string& sql);

 private:
  Status Migrate();
  Status MigrateAds();
  Status MigrateDraws();
  bool DrawOne(int64_t raffleId, int64_t now, const std::function<uint64_t(uint64_t)>& uniform, DrawSummary& out);
  Status MigrateNotifications();
  // `where` is a fixed condition whose placeholders take `params` in order (it may end in an
  // ORDER BY). In it the e-mail compares without regard to ASCII letter case.
  std::optional<UserRecord> UserWhere(const char* where,
                                      std::initializer_list<std::string_view> params);
  Status MigrateAccount();
  // The spellings other than the registered one that the account signed in with, newest first.
  std::vector<std::string> SignedInSpellings(int64_t userId);
  // The account of an e-mail in any ASCII letter case; an exact spelling wins.
  std::optional<UserRecord> UserByEmail(Db& db, const std::string& email);
  std::string UniqueRefCode();
  bool DeviceBanned(const std::string& kind, const std::string& value);
  // The account is banned, or a device linked to it is: on the writer under its lock, or on the
  // connection `db` the user was read on.
  bool AccountOrDeviceBanned(const UserRecord& user);
  bool AccountOrDeviceBanned(Db& db, const UserRecord& user);
  std::optional<int64_t> DeviceOwner(const std::string& kind, const std::string& value);
  std::optional<int64_t> InsertUser(const NewUser& u, std::string* error);
  void RotatePeriodic(int64_t now);
  std::vector<RaffleView> RafflesWhere(const char* where, std::initializer_list<int64_t> params);

  // --- read path and kept counts
  // The raffles matching `where` read on `db` (the writer under its lock, or a reader).
  std::vector<RaffleView> RafflesWhere(Db& db, const char* where,
                                       std::initializer_list<int64_t> params);
  // The same without their prizes, for a join that needs only the raffle's own row.
  std::vector<RaffleView> RaffleRowsWhere(Db& db, const char* where,
                                          std::initializer_list<int64_t> params);
  // Rotates the periodic raffles under the writer lock only once one may have ended: the list
  // and the periodic panel otherwise read without writing.
  void RotateIfDue(int64_t now);
  Status MigrateReadPath();
  std::optional<UserRecord> UserWhere(Db& db, const char* where,
                                      std::initializer_list<std::string_view> params);
  std::optional<int64_t> InsertRaffle(const NewRaffle& r);
  void EnsureMissions(int64_t userId, const std::string& day);
  Status MigrateMinigame();  // store_minigame.cpp
  bool UseMinigameNonce(const std::string& nonce, int64_t now);
  Status MigrateMissions();  // store_missions.cpp
  Status MigrateWallet();
  // Confirms the deposits found at least kDepositConfirmSeconds ago, crediting their users.
  void ConfirmDueDeposits(int64_t now);

  // The body of Join(), inside the batch's transaction under the writer lock.
    JoinOutcome JoinInBatch(int64_t raffleId, int64_t tickets, const std::string& lid,
                          const std::function<int64_t()>& clock);
  // A draw pass has drawn the raffle (its row in raffle_draws exists); on the writer.
  bool RaffleDrawn(int64_t raffleId);
  // The bodies of the other batched writes, likewise: each checks its nonce, claim or cooldown
  // inside its own unit, so two racing copies are decided one after the other.
  PeriodicJoinOutcome JoinPeriodicInBatch(int64_t raffleId, const std::string& email, const std::string& lid,
                                          int64_t tickets, const std::function<int64_t()>& clock);
  // `keep` is set when the unit's writes stay although it refuses (a spent nonce).
  AdRewardOutcome RewardAdInBatch(const AdRewardRequest& req, int64_t now, bool& keep);
  ClaimOutcome ClaimMissionInBatch(const std::string& email, const std::string& lid, int64_t missionId, int64_t now);
  MinigameOutcome SubmitMinigameScoreInBatch(const std::string& lid, int64_t score, const std::string& sessionId,
                                             const std::string& nonce, int64_t now);
  MinigameOutcome ClaimMinigameAdBonusInBatch(const std::string& lid, const std::string& email, int64_t tickets,
                                              const std::string& nonce, int64_t now);
  NoticeOutcome NotifyDepositInBatch(const std::string& email, const std::string& lid, int64_t now);
  WithdrawOutcome RequestWithdrawInBatch(const std::string& email, const std::string& lid, int64_t amount_micro,
                                         const std::string& address, int64_t now);
  // Runs `body` as a unit of a write batch: its writes stay when `keep(outcome)`; `failed` is the
  // answer when the batch could not be written.
  template <typename Outcome, typename Body, typename Keep>
  Outcome Batched(Body body, Keep keep, Outcome failed) {
    Outcome out = failed;
    const std::function<bool()> unit = [&] {
      out = body();
      return keep(out);
    };
    if (!joins_.Run(unit)) return failed;
    return out;
  }
  // Whether a found deposit is due to be confirmed, on `db` (the writer under its lock, or a reader).
  bool DepositsDue(Db& db, int64_t now);
  // ConfirmDueDeposits() under the writer only when a reader finds one due.
  void ConfirmDueDepositsIfAny(int64_t now);

  Db db_;
  GroupCommit joins_{db_};  // joins and the other short writes, many a commit under load
};

}  // namespace kestrova::backend
