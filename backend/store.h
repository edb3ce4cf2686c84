// The stand-in backend's state on SQLite: users and their devices, server settings and version,
// daily missions, raffles with prizes and entries. Every public method takes the database lock for
// its whole unit of work, and every change that moves tickets happens in one transaction, so
// concurrent requests never spend the same ticket twice.
//
// E-mails, lids, referral codes and device ids are compared exactly as given (no case folding).
// Money is kept in integer micro-units (1 USDT = 1'000'000).
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  bool banned = false;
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

// How long an ended raffle that has not been drawn stays on the raffle list (shown closed).
inline constexpr int64_t kEndedRaffleListedSeconds = 3 * 24 * 3600;
// Missions roll over inside the client's closed window (10:46-10:47 UTC), so the list it reads
// just after the window is already the new day's.
inline constexpr int64_t kMissionDayOffsetSeconds = 10 * 3600 + 46 * 60 + 30;
// Upper bound of one progress event's amount (the client reports it and nothing else checks it).
inline constexpr int64_t kMaxProgressAmount = 10000;

std::string MissionDay(int64_t now);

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
  // type and sub-type match exactly, capped at the target; claimed missions are left alone.
  // Replies with the first matching mission. A banned user counts as unknown.
  ProgressOutcome UpdateProgress(const std::string& email, const std::string& lid,
                                             const std::string& type, const std::string& subType,
                                             int64_t amount, int64_t now);
  // Raffles the list shows: not drawn, and open or ended no more than kEndedRaffleListedSeconds
  // ago; in id order. Rotates ended periodic raffles first.
  std::vector<RaffleView> ListRaffles(int64_t now);
  // The current raffle of each period (1 daily, 2 weekly, 3 monthly), rotating ended ones.
  std::vector<RaffleView> CurrentPeriodicRaffles(int64_t now);
  JoinOutcome Join(int64_t raffleId, int64_t tickets, const std::string& lid, int64_t now);

 private:
  Status Migrate();
  // `where` is a fixed condition whose placeholders take `params` in order.
  std::optional<UserRecord> UserWhere(const char* where,
                                      std::initializer_list<std::string_view> params);
  std::string UniqueRefCode();
  bool DeviceBanned(const std::string& kind, const std::string& value);
  // The account is banned, or a device linked to it is.
  bool AccountOrDeviceBanned(const UserRecord& user);
  std::optional<int64_t> DeviceOwner(const std::string& kind, const std::string& value);
  std::optional<int64_t> InsertUser(const NewUser& u, std::string* error);
  void RotatePeriodic(int64_t now);
  std::vector<RaffleView> RafflesWhere(const char* where, std::initializer_list<int64_t> params);

  // --- read path and kept counts
  // The raffles matching `where` read on `db` (the writer under its lock, or a reader).
  std::vector<RaffleView> RafflesWhere(Db& db, const char* where,
                                       std::initializer_list<int64_t> params);
  // Rotates the periodic raffles under the writer lock only once one may have ended: the list
  // and the periodic panel otherwise read without writing.
  void RotateIfDue(int64_t now);
  Status MigrateReadPath();
  std::optional<UserRecord> UserWhere(Db& db, const char* where,
                                      std::initializer_list<std::string_view> params);
  std::atomic<int64_t> rotate_due_{0};  // unix seconds; 0: check at the next read
  std::optional<int64_t> InsertRaffle(const NewRaffle& r);
  void EnsureMissions(int64_t userId, const std::string& day);

  Db db_;
};

}  // namespace kestrova::backend
