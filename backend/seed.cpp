/*
 * Turns a JSON seed document into store contents. ApplySeedFile reads the text and passes it to
 * ApplySeedText, which parses it and runs the section loaders in turn; they fetch fields through a
 * shared Reader and hand the results to the Store. A loader that returns false ends the run, and
 * the Reader holds the message. Order matters, because raffle entries and mission state look up
 * users and missions stored earlier. Ended raffles are drawn and the version is set once the
 * loaders have succeeded. SeedImagesDir works out the images folder from the same file without a
 * store.
 */
#include "backend/seed.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "backend/draws.h"
#include "backend/secrets.h"
#include "backend/utc_time.h"

namespace kestrova::backend {
namespace {

using nlohmann::json;

// Typed access to optional JSON members. A missing key counts as success and leaves `out` as it
// was, so callers put the default there beforehand and check required fields afterwards. A key
// with the wrong type records an error and returns false. `where` names the entry in the message.
struct Reader {
  std::string name;
  std::string error;

  // Keeps the first message and ignores later ones, so a caller may add a general error on top of
  // a precise one without losing it. Returning false lets callers write `return Fail(...)`.
  bool Fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = name + ": " + where + ": " + what;
    return false;
  }

  bool Str(const json& obj, const char* key, std::string& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_string()) return Fail(where, std::string(key) + " must be a string");
    out = it->get<std::string>();
    return true;
  }
  bool Int(const json& obj, const char* key, int64_t& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    // A number written as 1.0 is a float to nlohmann and is refused here, even though its value is
    // whole.
    if (!it->is_number_integer()) return Fail(where, std::string(key) + " must be an integer");
    out = it->get<int64_t>();
    return true;
  }
  bool Bool(const json& obj, const char* key, bool& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return Fail(where, std::string(key) + " must be true or false");
    out = it->get<bool>();
    return true;
  }
  // Accepts a string or a number. A number is printed back to text and goes through ParseMicros
  // too, so both forms obey the same digit limits and no floating-point arithmetic touches the
  // amount. Very small numbers print with an exponent, which ParseMicros refuses: 0.000001 becomes
  // "1e-06" and fails, while the string "0.000001" is accepted.
  bool Money(const json& obj, const char* key, int64_t& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    std::optional<int64_t> v;
    if (it->is_string()) v = ParseMicros(it->get<std::string>());
    else if (it->is_number()) v = ParseMicros(it->dump());
    if (!v) return Fail(where, std::string(key) + " must be an amount such as 12.5");
    out = *v;
    return true;
  }
  // Reads a moment either as UTC text under `absKey` or as seconds from `now` under `relKey`. The
  // relative key is read second and wins when both are present. A negative offset gives a time in
  // the past: -60 is one minute before `now`.
  bool Time(const json& obj, const char* absKey, const char* relKey, int64_t now, int64_t& out,
            const std::string& where) {
    if (auto it = obj.find(absKey); it != obj.end()) {
      auto t = it->is_string() ? ParseUtc(it->get<std::string>()) : std::nullopt;
      if (!t) return Fail(where, std::string(absKey) + " must read YYYY-MM-DD HH:MM:SS");
      out = *t;
    }
    if (auto it = obj.find(relKey); it != obj.end()) {
      if (!it->is_number_integer()) return Fail(where, std::string(relKey) + " must be an integer");
      out = now + it->get<int64_t>();
    }
    return true;
  }
};

bool LoadSettings(Store& store, const json& root, Reader& rd) {
  auto it = root.find("settings");
  if (it == root.end()) return true;
  if (!it->is_object()) return rd.Fail("settings", "must be an object");
  // Starts from the struct's own defaults, not from what the store holds, so a key missing from
  // the object is passed on with its default.
  ServerSettings s;
  const std::string w = "settings";
  if (!rd.Bool(*it, "deposit_enabled", s.deposit_enabled, w) ||
      !rd.Bool(*it, "withdraw_enabled", s.withdraw_enabled, w) ||
      !rd.Bool(*it, "maintenance_mode", s.maintenance_mode, w) ||
      !rd.Str(*it, "deposit_disabled_message", s.deposit_disabled_message, w) ||
      !rd.Str(*it, "withdraw_disabled_message", s.withdraw_disabled_message, w) ||
      !rd.Str(*it, "maintenance_message", s.maintenance_message, w))
    return false;
  Status st = store.SetSettings(s);
  return st ? true : rd.Fail(w, st.error);
}

// "ad_reward": {"tickets": 2, "usdt": 0.005}: what one granted rewarded ad pays.
bool LoadAdReward(Store& store, const json& root, Reader& rd) {
  auto it = root.find("ad_reward");
  if (it == root.end()) return true;
  if (!it->is_object()) return rd.Fail("ad_reward", "must be an object");
  // As with the settings, a missing key keeps the default of AdRewardConfig. The tickets are a
  // plain count, while usdt is converted to micros.
  AdRewardConfig r;
  const std::string w = "ad_reward";
  if (!rd.Int(*it, "tickets", r.tickets, w) || !rd.Money(*it, "usdt", r.usdt_micro, w)) return false;
  if (Status st = store.SetAdReward(r); !st) return rd.Fail(w, st.error);
  return true;
}

bool LoadUsers(Store& store, const json& root, Reader& rd, int iterations) {
  auto it = root.find("users");
  if (it == root.end()) return true;
  if (!it->is_array()) return rd.Fail("users", "must be an array");
  // Users with a referrer go after the others, so a referrer may be listed later in the file.
  std::vector<const json*> order;
  // contains() is false for a value that is not an object, so such an entry lands in this first
  // pass and is refused by the is_object check below. The pointers refer into `root`, which
  // outlives the loop. Referred users keep file order among themselves, so one who also refers
  // others belongs before them in the file.
  for (const json& u : *it) if (!u.contains("referred_by")) order.push_back(&u);
  for (const json& u : *it) if (u.contains("referred_by")) order.push_back(&u);
  for (const json* up : order) {
    const json& u = *up;
    if (!u.is_object()) return rd.Fail("users", "each user must be an object");
    NewUser nu;
    std::string password;
    std::string w = "user";
    if (!rd.Str(u, "email", nu.email, w)) return false;
    // From here on the messages name the user, which is why the email is read ahead of the other
    // fields.
    w = "user " + nu.email;
    if (!rd.Str(u, "password", password, w) || !rd.Str(u, "password_hash", nu.password_hash, w) ||
        !rd.Str(u, "lid", nu.lid, w) || !rd.Str(u, "ref_code", nu.ref_code, w) ||
        !rd.Str(u, "api_key", nu.api_key, w) || !rd.Str(u, "referred_by", nu.referred_by_code, w) ||
        !rd.Money(u, "balance", nu.balance_micro, w) || !rd.Int(u, "tickets", nu.tickets, w) ||
        !rd.Bool(u, "banned", nu.banned, w))
      return false;
    if (nu.email.empty()) return rd.Fail(w, "email is required");
    // A ready password_hash takes precedence and any plain password beside it is ignored. Hashing
    // runs the full iteration count for each user seeded with a plain password, so seeding many of
    // them takes noticeable time.
    if (nu.password_hash.empty()) {
      if (password.empty()) return rd.Fail(w, "password or password_hash is required");
      nu.password_hash = HashPassword(password, iterations);
    }
    if (auto d = u.find("devices"); d != u.end()) {
      if (!d->is_object()) return rd.Fail(w, "devices must be an object");
      // Just these two kinds are looked up. Other keys under "devices" are ignored, and an empty
      // value counts as no device.
      for (const char* kind : {kDeviceId, kAndroidId}) {
        std::string v;
        if (!rd.Str(*d, kind, v, w)) return false;
        if (!v.empty()) nu.devices.emplace_back(kind, v);
      }
    }
    std::string error;
    if (!store.AddUser(nu, &error)) return rd.Fail(w, error);
  }
  return true;
}

bool LoadBannedDevices(Store& store, const json& root, Reader& rd) {
  auto it = root.find("banned_devices");
  if (it == root.end()) return true;
  if (!it->is_array()) return rd.Fail("banned_devices", "must be an array");
  for (const json& d : *it) {
    std::string kind, value;
    // When Str has already recorded a type error, that message stays and this one is dropped; the
    // general text appears for an entry that is not an object. A missing kind or value passes here
    // as an empty string and is caught by the next check.
    if (!d.is_object() || !rd.Str(d, "kind", kind, "banned_devices") ||
        !rd.Str(d, "value", value, "banned_devices"))
      return rd.Fail("banned_devices", "each entry needs string kind and value");
    if ((kind != kDeviceId && kind != kAndroidId) || value.empty())
      return rd.Fail("banned_devices", "kind must be device_id or android_id, value non-empty");
    if (Status st = store.SetDeviceBanned(kind, value, true); !st)
      return rd.Fail("banned_devices", st.error);
  }
  return true;
}

bool LoadMissions(Store& store, const json& root, Reader& rd) {
  auto it = root.find("missions");
  if (it == root.end()) return true;
  if (!it->is_array()) return rd.Fail("missions", "must be an array");
  for (const json& m : *it) {
    if (!m.is_object()) return rd.Fail("missions", "each mission must be an object");
    NewMission nm;
    std::string w = "mission";
    if (!rd.Str(m, "title", nm.title, w)) return false;
    w = "mission " + nm.title;
    if (!rd.Str(m, "type", nm.type, w) || !rd.Str(m, "sub_type", nm.sub_type, w) ||
        !rd.Str(m, "description", nm.description, w) || !rd.Int(m, "target", nm.target, w) ||
        !rd.Money(m, "prize_usdt", nm.prize_usdt_micro, w) ||
        !rd.Int(m, "prize_ticket", nm.prize_ticket, w) || !rd.Bool(m, "is_bonus", nm.is_bonus, w))
      return false;
    // Checked after reading, because the Reader lets missing keys through: a mission without
    // "type" arrives here with whatever NewMission holds by default.
    if (nm.type.empty() || nm.title.empty() || nm.target < 1)
      return rd.Fail(w, "type, title and a target of at least 1 are required");
    if (!store.AddMission(nm)) return rd.Fail(w, "cannot be stored");
  }
  return true;
}

// Demo state of the missions, rewards and referrals: each user's progress on the day the seed is
// applied, unseen rewards, and what each referred user earned the referrer.
bool LoadMissionState(Store& store, const json& root, Reader& rd, int64_t now) {
  // Resolves the entry's "email" to the lid under which the store keeps progress, rewards and
  // earnings. It needs the users to be loaded already. On false the error is already in `rd`, so
  // callers return without adding one.
  auto lidOf = [&](const json& obj, const std::string& w, std::string& lid) {
    std::string email;
    if (!rd.Str(obj, "email", email, w)) return false;
    auto user = store.FindUserByEmail(email);
    if (!user) return rd.Fail(w, "unknown user " + email);
    lid = user->lid;
    return true;
  };
  if (auto it = root.find("mission_progress"); it != root.end()) {
    if (!it->is_array()) return rd.Fail("mission_progress", "must be an array");
    for (const json& p : *it) {
      const std::string w = "mission_progress";
      if (!p.is_object()) return rd.Fail(w, "each entry must be an object");
      std::string lid, title, status = "pending";
      int64_t progress = 0;
      if (!lidOf(p, w, lid) || !rd.Str(p, "title", title, w) || !rd.Int(p, "progress", progress, w) ||
          !rd.Str(p, "status", status, w))
        return false;
      // Missions are referred to by title, so the title here must match one already in the store,
      // such as one added by LoadMissions.
      auto mission = store.FindMissionByTitle(title);
      if (!mission) return rd.Fail(w, "unknown mission " + title);
      if (Status st = store.SetMissionProgress(lid, *mission, progress, status, now); !st) return rd.Fail(w, st.error);
    }
  }
  if (auto it = root.find("rewards"); it != root.end()) {
    if (!it->is_array()) return rd.Fail("rewards", "must be an array");
    for (const json& r : *it) {
      const std::string w = "rewards";
      if (!r.is_object()) return rd.Fail(w, "each reward must be an object");
      std::string lid, type, source;
      int64_t amount = 0;
      if (!lidOf(r, w, lid) || !rd.Str(r, "reward_type", type, w) || !rd.Str(r, "source", source, w) ||
          !rd.Money(r, "amount", amount, w))
        return false;
      // The amount is read as money for both types, so a "ticket" reward of 3 is also passed on
      // scaled by kMicrosPerUnit, not as a bare 3.
      if (type != "usdt" && type != "ticket") return rd.Fail(w, "reward_type must be usdt or ticket");
      if (!store.AddReward(lid, type, source, amount, now)) return rd.Fail(w, "cannot be stored");
    }
  }
  if (auto it = root.find("referral_earnings"); it != root.end()) {
    if (!it->is_array()) return rd.Fail("referral_earnings", "must be an array");
    for (const json& r : *it) {
      const std::string w = "referral_earnings";
      if (!r.is_object()) return rd.Fail(w, "each entry must be an object");
      std::string lid;
      int64_t tickets = 0, usdt = 0;
      // The email in the entry is that of the referred user, not of the referrer who earned the
      // amounts.
      if (!lidOf(r, w, lid) || !rd.Int(r, "tickets", tickets, w) || !rd.Money(r, "usdt", usdt, w)) return false;
      if (Status st = store.SetReferralEarnings(lid, tickets, usdt); !st) return rd.Fail(w, st.error);
    }
  }
  return true;
}

// Each raffle is stored together with its prizes; its entries follow, since AddEntry needs the id
// that AddRaffle returns. Entries name users by email, so the users must be loaded first.
bool LoadRaffles(Store& store, const json& root, Reader& rd, int64_t now) {
  auto it = root.find("raffles");
  if (it == root.end()) return true;
  if (!it->is_array()) return rd.Fail("raffles", "must be an array");
  for (const json& r : *it) {
    if (!r.is_object()) return rd.Fail("raffles", "each raffle must be an object");
    NewRaffle nr;
    // Without a start time the raffle began an hour before the seeding time, so it is already
    // running.
    nr.start_at = now - 3600;
    std::string w = "raffle";
    if (!rd.Str(r, "name", nr.name, w)) return false;
    w = "raffle " + nr.name;
    int64_t rule = 0;
    bool atBoundary = false;
    // Zero marks "no end given" and is tested once the explicit times and the period boundary have
    // had their chance to set it.
    nr.end_at = 0;
    if (!rd.Str(r, "description", nr.description, w) ||
        !rd.Time(r, "start_time", "starts_in_seconds", now, nr.start_at, w) ||
        !rd.Time(r, "end_time", "ends_in_seconds", now, nr.end_at, w) ||
        !rd.Bool(r, "ends_at_period_boundary", atBoundary, w) ||
        !rd.Str(r, "entry_type", nr.entry_type, w) || !rd.Int(r, "ticket_cost", nr.ticket_cost, w) ||
        !rd.Int(r, "min_ticket_required", nr.min_ticket_required, w) ||
        !rd.Int(r, "max_entries", nr.max_entries, w) || !rd.Int(r, "max_users", nr.max_users, w) ||
        !rd.Int(r, "recurrence_rule", rule, w) || !rd.Str(r, "image", nr.image, w) ||
        !rd.Bool(r, "drawn", nr.drawn, w))
      return false;
    nr.recurrence_rule = static_cast<int>(rule);
    // The boundary replaces an end time read above, and it is computed from `now`, not from the
    // raffle's start.
    if (atBoundary) {
      auto end = NextPeriodBoundary(nr.recurrence_rule, now);
      if (!end) return rd.Fail(w, "ends_at_period_boundary needs recurrence_rule 1, 2 or 3");
      nr.end_at = *end;
    }
    if (nr.name.empty() || nr.end_at == 0) return rd.Fail(w, "name and an end time are required");
    if (auto p = r.find("prizes"); p != r.end()) {
      if (!p->is_array()) return rd.Fail(w, "prizes must be an array");
      for (const json& pz : *p) {
        NewPrize np;
        int64_t rank = 1;
        if (!pz.is_object() || !rd.Int(pz, "rank", rank, w) ||
            !rd.Money(pz, "amount", np.amount_micro, w) || !rd.Str(pz, "type", np.type, w))
          return rd.Fail(w, "each prize needs rank, amount and type");
        // Refused while loading, so that a misspelt type is reported with its raffle and rank
        // before the raffle is stored.
        if (KindOfPrize(np.type) == PrizeKind::Unknown)
          return rd.Fail(w, "prize " + std::to_string(rank) + " has type \"" + np.type +
                                "\"; a prize type is \"usdt\", \"ticket\" or \"tickets\"");
        np.rank = static_cast<int>(rank);
        nr.prizes.push_back(np);
      }
    }
    auto id = store.AddRaffle(nr);
    if (!id) return rd.Fail(w, "cannot be stored");
    if (auto e = r.find("entries"); e != r.end()) {
      if (!e->is_array()) return rd.Fail(w, "entries must be an array");
      for (const json& en : *e) {
        std::string email;
        // An entry that gives just an email counts as one entry with zero tickets.
        int64_t entries = 1, tickets = 0;
        if (!en.is_object() || !rd.Str(en, "email", email, w) || !rd.Int(en, "entries", entries, w) ||
            !rd.Int(en, "tickets", tickets, w))
          return rd.Fail(w, "each entry needs email, entries and tickets");
        auto user = store.FindUserByEmail(email);
        if (!user) return rd.Fail(w, "entry for unknown user " + email);
        if (Status st = store.AddEntry(*id, user->lid, entries, tickets, now); !st)
          return rd.Fail(w, st.error);
      }
    }
  }
  return true;
}

// images_dir relative to the seed file's folder; "" means the default, "images".
bool LoadNotifications(Store& store, const json& root, Reader& rd, int64_t now) {
  auto it = root.find("notifications");
  if (it == root.end()) return true;
  if (!it->is_array()) return rd.Fail("notifications", "must be an array");
  for (const json& n : *it) {
    if (!n.is_object()) return rd.Fail("notifications", "each notification must be an object");
    NewNotification nn;
    // Without a fire time the notification is due at the seeding time itself.
    nn.fire_at = now;
    const std::string w = "notification";
    if (!rd.Int(n, "id", nn.id, w) || !rd.Str(n, "title", nn.title, w) || !rd.Str(n, "message", nn.message, w) ||
        !rd.Time(n, "fire_time", "fires_in_seconds", now, nn.fire_at, w) ||
        !rd.Int(n, "repeat_minutes", nn.repeat_minutes, w) || !rd.Bool(n, "active", nn.active, w))
      return false;
    std::string error;
    if (!store.AddNotification(nn, &error)) return rd.Fail(w + " " + nn.message, error);
  }
  return true;
}

// An absolute path is kept, and so is a relative one when there is no base folder. Otherwise the
// two are joined: "pics" with base "/srv/demo" gives "/srv/demo/pics". The default is filled in
// first, so reading imagesDir[0] finds a character.
std::string ResolveImagesDir(std::string imagesDir, const std::string& baseDir) {
  if (imagesDir.empty()) imagesDir = "images";
  return (imagesDir[0] == '/' || baseDir.empty()) ? imagesDir : baseDir + "/" + imagesDir;
}

// The file's folder, always, and its text when it can be read.
bool ReadSeedFile(const std::string& path, std::string& text, std::string& dir) {
  // Set before the file is opened, because SeedImagesDir uses the folder even when reading fails.
  // "seed.json" gives ".", "demo/seed.json" gives "demo", and "/seed.json" first gives an empty
  // string, which becomes "/".
  dir = ".";
  if (auto slash = path.rfind('/'); slash != std::string::npos) dir = path.substr(0, slash);
  if (dir.empty()) dir = "/";
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

// "community_users": N accounts nobody signs in to (one random password hash for all of them),
// so that a demo backend has the user count that unlocks the periodic raffles.
bool LoadCommunityUsers(Store& store, const json& root, Reader& rd, int iterations) {
  int64_t count = 0;
  if (!rd.Int(root, "community_users", count, "community_users")) return false;
  // Checked before hashing, so a count out of range costs nothing. A missing key leaves 0, which
  // adds no accounts.
  if (count < 0 || count > 10000) return rd.Fail("community_users", "must be between 0 and 10000");
  if (count == 0) return true;
  // Hashed once outside the loop: with up to 10000 accounts, a derivation for each would multiply
  // the seeding time. The random password is not kept anywhere, only its hash.
  const std::string hash = HashPassword(RandomHexToken(16), iterations);
  if (hash.empty()) return rd.Fail("community_users", "password hashing failed");
  for (int64_t i = 1; i <= count; ++i) {
    NewUser u;
    u.email = "player" + std::to_string(i) + "@community.demo.kestrova.test";
    u.password_hash = hash;
    std::string error;
    if (!store.AddUser(u, &error)) return rd.Fail("community_users", error);
  }
  return true;
}

}  // namespace


// Reads a plain decimal amount into an integer count of micros. It takes an optional minus, 1 to
// 12 whole digits and, after a point, 1 to 6 fractional digits. So "5", "-0.5" and "12.500000" are
// accepted, while "", "-", ".5", "5.", "+5" and "1e3" give nullopt.
std::optional<int64_t> ParseMicros(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool neg = false;
  size_t i = 0;
  if (text[0] == '-') {
    neg = true;
    i = 1;
  }
  int64_t whole = 0, frac = 0;
  int fracDigits = 0, wholeDigits = 0;
  for (; i < text.size() && text[i] != '.'; ++i) {
    // The digit limits keep the result inside int64_t: twelve whole and six fractional digits stay
    // below 10^18, and the type holds about 9.2 * 10^18. Leading zeros count towards the twelve.
    if (text[i] < '0' || text[i] > '9' || ++wholeDigits > 12) return std::nullopt;
    whole = whole * 10 + (text[i] - '0');
  }
  if (i < text.size()) {
    ++i;  // the point
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9' || ++fracDigits > 6) return std::nullopt;
      frac = frac * 10 + (text[i] - '0');
    }
    if (fracDigits == 0) return std::nullopt;
  }
  if (wholeDigits == 0) return std::nullopt;
  // Pads the fraction to six digits, so its weight depends on how many were written: "12.5" has
  // frac 5 and one digit and becomes 500000, while "0.005" has frac 5 and three digits and becomes
  // 5000.
  for (int d = fracDigits; d < 6; ++d) frac *= 10;
  int64_t v = whole * kMicrosPerUnit + frac;
  // The sign is applied to the finished sum. Applied to the whole part alone it would be lost for
  // "-0.5", where that part is 0.
  return neg ? -v : v;
}

SeedResult ApplySeedText(Store& store, std::string_view text, const std::string& baseDir,
                         const std::string& name, int passwordIterations, int64_t now) {
  SeedResult out;
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // is reported through the status.
  json root = json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    out.status = Status::Error(name + ": not a JSON object");
    return out;
  }
  Reader rd{name, {}};
  std::string version, imagesDir = "images";
  // The chain stops at the first false, and its order carries dependencies: LoadRaffles and
  // LoadMissionState look up users by email, and LoadMissionState also finds missions by title. A
  // new loader that refers to stored records has to come after the one that creates them.
  if (!rd.Str(root, "version", version, "version") ||
      !rd.Str(root, "images_dir", imagesDir, "images_dir") || !LoadSettings(store, root, rd) ||
      !LoadUsers(store, root, rd, passwordIterations) || !LoadBannedDevices(store, root, rd) ||
      !LoadMissions(store, root, rd) || !LoadRaffles(store, root, rd, now) ||
      !LoadAdReward(store, root, rd) || !LoadMissionState(store, root, rd, now) ||
      !LoadCommunityUsers(store, root, rd, passwordIterations) ||
      !LoadNotifications(store, root, rd, now)) {
    out.status = Status::Error(rd.error);
    return out;
  }
  // Raffles that ended before the seeding time are drawn now, so the first screens show their
  // results and prizes rather than changing at the first request that runs a draw pass.
  store.DrawEnded(now);
  // Written after everything else, so a seed that fails in a loader does not set its version.
  // Without a "version" key the store's version is left alone.
  if (!version.empty()) {
    if (Status st = store.SetVersion(version); !st) {
      out.status = Status::Error(name + ": " + st.error);
      return out;
    }
  }
  out.images_dir = ResolveImagesDir(imagesDir, baseDir);
  return out;
}

// The path doubles as the name that prefixes error messages, and its folder becomes the base for a
// relative images_dir.
SeedResult ApplySeedFile(Store& store, const std::string& path, int passwordIterations, int64_t now) {
  std::string text, dir;
  if (!ReadSeedFile(path, text, dir)) return {Status::Error("cannot read seed file " + path), {}};
  return ApplySeedText(store, text, dir, path, passwordIterations, now);
}

// Has no error result: a file that cannot be read, malformed JSON, or an images_dir that is
// missing or not a string all lead to "images" in the file's folder. For a seed that ApplySeedFile
// accepts, both arrive at the same folder.
std::string SeedImagesDir(const std::string& path) {
  std::string text, dir;
  bool read = ReadSeedFile(path, text, dir);
  json root = read ? json::parse(text, nullptr, false) : json();
  std::string imagesDir;
  if (root.is_object()) {
    if (auto it = root.find("images_dir"); it != root.end() && it->is_string())
      imagesDir = it->get<std::string>();
  }
  return ResolveImagesDir(imagesDir, dir);
}

}  // namespace kestrova::backend
