// The rewarded-ad endpoints: the token check, challenges and the signed reward.
#include <atomic>
#include <thread>

#include "platform/crypto.h"
#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

// Drives the ad endpoints over loopback HTTP, authenticating with a user's own API key. The reward
// tests follow one path: Challenge fetches a token, Signed builds a form around it with a
// timestamp and nonce, and Reward posts that form. Outcomes are read from the JSON status and,
// where state matters, from the ticket count, balance and history rows, so a refusal must also
// leave the account unchanged. Time comes from the fixture's now_, which moves only when a test
// changes it, so limits can be hit to the second.
constexpr const char* kDevice = "dev-1";

class AdsBackendTest : public BackendTest {
 protected:
  void SetUp() override {
    // Must come first: the base creates and starts server_, which the next two lines use.
    BackendTest::SetUp();
    // A grant pays 3 tickets and 50000 micro-units. With the 10 tickets the user starts with, one
    // grant leaves 13 tickets and two leave 16.
    ASSERT_TRUE(server_->store().SetAdReward({3, 50000}).ok);
    user = AddUser("Ayla.K@example.com", "pw-Secret9", 10);
  }

  // Uses X-API-KEY instead of the fixture's X-Auth-Key. An empty key leaves the header out
  // altogether, which is how the 401 cases are made.
  Reply AdPost(const std::string& file, const Fields& fields, const std::string& apiKey) {
    httplib::Headers h;
    if (!apiKey.empty()) h.emplace("X-API-KEY", apiKey);
    return ToReply(Client()->Post(PathOf(file).c_str(), h, FormEncode(fields), "application/x-www-form-urlencoded"));
  }

  // Uses EXPECT rather than ASSERT because a fatal gtest assertion cannot be used in a function
  // that returns a value. A reply without a token yields an empty string.
  std::string Challenge(const UserRecord& u, const std::string& device = kDevice) {
    Reply r = AdPost("get_ad_challenge.php", {{"device_id", device}}, u.api_key);
    EXPECT_EQ(r.status, 200);
    json j = r.Json();
    EXPECT_EQ(j.value("status", ""), "success") << r.body;
    return j.value("token", "");
  }

  // The form the app sends, signed as the app signs it (over the lid and e-mail it holds).
  Fields Signed(const UserRecord& u, const std::string& challenge, int64_t ts, const std::string& nonce,
                const std::string& email = "", const std::string& key = "") {
    // Signed text is "lid|email|timestamp|nonce". The e-mail is not a form field, so passing
    // another one alters only the signature; likewise `key` replaces only the signing key. Leaving
    // either empty uses the user's own.
    const std::string message =
        u.lid + "|" + (email.empty() ? u.email : email) + "|" + std::to_string(ts) + "|" + nonce;
    // The order is relied on by position: tests alter f[1] (the timestamp), read first[4] (the
    // challenge token) and drop the last field with pop_back.
    return {{"device_id", kDevice},
            {"timestamp", std::to_string(ts)},
            {"nonce", nonce},
            {"signature", ComputeHMACSHA256Hex(message, key.empty() ? u.api_key : key)},
            {"challenge_token", challenge}};
  }

  Reply Reward(const Fields& f, const UserRecord& u) { return AdPost("reward_ad.php", f, u.api_key); }

  // A lid with no ticket count gives -1, which no expected total can equal.
  int64_t Tickets(const UserRecord& u) { return server_->UserTickets(u.lid).value_or(-1); }
  // The user must exist, since the lookup result is dereferenced unchecked.
  int64_t Balance(const UserRecord& u) { return server_->store().FindUserByLid(u.lid)->balance_micro; }

  UserRecord user;
};

// A reply whose JSON object has no status gives "", which matches neither "success" nor "error".
std::string Status(const Reply& r) { return r.Json().value("status", ""); }

// The cases depend on their order: the first needs a user with no challenge, the second issues
// one, and the third still finds it unspent. Checking a token does not consume the challenge.
TEST_F(AdsBackendTest, TokenCheck) {
  UserRecord banned = AddUser("banned@example.com", "pw-Secret9", 0, {}, true);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string key, lid, email;
    int status;
    // An empty marker skips the body check, as for the 401 case, where only the HTTP code counts.
    const char* marker;
  } cases[] = {
      {"no challenge held yet", [] {}, user.api_key, user.lid, user.email, 200, "challenge_required"},
      {"with a challenge", [&] { Challenge(user); }, user.api_key, user.lid, user.email, 200, "valid"},
      {"the e-mail in another letter case", [] {}, user.api_key, user.lid, "ayla.k@example.com", 200, "valid"},
      {"another lid", [] {}, user.api_key, "nope", user.email, 200, "invalid"},
      {"an unknown key", [] {}, "f00d" + user.api_key, user.lid, user.email, 200, "invalid"},
      {"a banned user", [] {}, banned.api_key, banned.lid, banned.email, 200, "invalid"},
      {"no key header", [] {}, "", user.lid, user.email, 401, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs just before the request, so a challenge issued here is not yet there for earlier cases.
    c.arrange();
    Reply r = AdPost("check_token.php", {{"lid", c.lid}, {"email", c.email}}, c.key);
    EXPECT_EQ(r.status, c.status);
    if (*c.marker) { EXPECT_EQ(Status(r), c.marker) << r.body; }
  }
  // The key is good and only the e-mail is missing, so a malformed form answers 400 where a wrong
  // value answers 200 with "invalid".
  EXPECT_EQ(AdPost("check_token.php", {{"lid", user.lid}}, user.api_key).status, 400);
  // The application key is not what these endpoints take.
  EXPECT_EQ(Post("check_token.php", {{"lid", user.lid}, {"email", user.email}}).status, 401);
}

TEST_F(AdsBackendTest, ChallengesAreIssuedPerKey) {
  Reply r = AdPost("get_ad_challenge.php", {{"device_id", kDevice}}, user.api_key);
  ASSERT_EQ(r.status, 200);
  json j = r.Json();
  EXPECT_EQ(j["status"], "success");
  EXPECT_EQ(j["token"].get<std::string>().size(), 32u);
  // Exact equality works because the virtual clock still stands at kTestStart.
  EXPECT_EQ(j["expires_at"].get<int64_t>(), kTestStart + kAdChallengeLifetimeSeconds);
  // A second request for the same user and device gets a new token, not the first one again.
  EXPECT_NE(Challenge(user), j["token"].get<std::string>());

  UserRecord banned = AddUser("b@example.com", "pw-Secret9", 0, {}, true);
  // Banned and unknown keys are both answered in the JSON status, while a missing header or a
  // missing device_id is told by the HTTP code, 401 or 400.
  EXPECT_EQ(Status(AdPost("get_ad_challenge.php", {{"device_id", kDevice}}, banned.api_key)), "error");
  EXPECT_EQ(Status(AdPost("get_ad_challenge.php", {{"device_id", kDevice}}, "unknown-key")), "error");
  EXPECT_EQ(AdPost("get_ad_challenge.php", {{"device_id", kDevice}}, "").status, 401);
  EXPECT_EQ(AdPost("get_ad_challenge.php", {}, user.api_key).status, 400);
}

TEST_F(AdsBackendTest, AValidRequestIsGrantedOnceWithAHistoryRow) {
  const std::string ch = Challenge(user);
  Reply r = Reward(Signed(user, ch, now_, RandomHex(16)), user);
  ASSERT_EQ(r.status, 200);
  json j = r.Json();
  EXPECT_EQ(j["status"], "success") << r.body;
  EXPECT_EQ(j["ticket"], 3);
  EXPECT_TRUE(j["usdt"].is_number());
  // 50000 micro-units are 0.05 units, and the reply must carry them as a JSON number, not as text.
  EXPECT_DOUBLE_EQ(j["usdt"].get<double>(), 0.05);
  EXPECT_EQ(Tickets(user), 13);
  EXPECT_EQ(Balance(user), 50000);
  EXPECT_EQ(server_->store().HistoryRowCount(user.lid, "ad_reward"), 1);
  // The challenge is spent: with no other one the token check asks for a new one.
  EXPECT_EQ(Status(AdPost("check_token.php", {{"lid", user.lid}, {"email", user.email}}, user.api_key)),
            "challenge_required");
}

TEST_F(AdsBackendTest, RefusedRequestsGrantNothing) {
  UserRecord other = AddUser("other@example.com");
  const std::string mine = Challenge(user);
  const std::string theirs = Challenge(other);
  // Shared by the signature and timestamp cases. The challenge cases draw nonces of their own, so
  // a spent nonce cannot be what refuses them.
  const std::string fresh = RandomHex(16);
  // Each form departs from a sound one in one respect. The timestamps lie one second outside the
  // window on either side, and the capital nonce has the full 32 characters, so only its letter
  // case is wrong. The e-mail case differs from the account only in capitals: the token check
  // accepts that, but a signature covers the exact text.
  struct Case {
    const char* what;
    Fields fields;
  } cases[] = {
      {"a forged signature", Signed(user, mine, now_, fresh, "", "not-the-key")},
      {"signed over another e-mail text", Signed(user, mine, now_, fresh, "ayla.k@example.com")},
      {"a stale timestamp", Signed(user, mine, now_ - kAdTimestampWindowSeconds - 1, fresh)},
      {"a timestamp from the future", Signed(user, mine, now_ + kAdTimestampWindowSeconds + 1, fresh)},
      {"a timestamp that is not a number", [&] {
         // The signature is made over the plain number and the "x" is added afterwards, so the
         // field sent no longer parses as a number or matches the signed text.
         Fields f = Signed(user, mine, now_, fresh);
         f[1].second += "x";
         return f;
       }()},
      {"a nonce in capitals", Signed(user, mine, now_, "ABCDEF0123456789ABCDEF0123456789")},
      {"a short nonce", Signed(user, mine, now_, fresh.substr(1))},
      {"another user's challenge", Signed(user, theirs, now_, RandomHex(16))},
      {"no challenge", Signed(user, "", now_, RandomHex(16))},
      {"a made-up challenge", Signed(user, RandomHex(16), now_, RandomHex(16))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Posted with this user's key whatever the form holds, which is what makes `theirs` a
    // challenge of somebody else.
    Reply r = Reward(c.fields, user);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(Status(r), "error") << r.body;
    EXPECT_FALSE(r.Json().value("message", "").empty());
  }
  EXPECT_EQ(Tickets(user), 10);
  EXPECT_EQ(Balance(user), 0);
  EXPECT_EQ(server_->store().HistoryRowCount(user.lid, "ad_reward"), 0);
  // Nothing above spent the challenge: a sound request still goes through with it.
  EXPECT_EQ(Status(Reward(Signed(user, mine, now_, RandomHex(16)), user)), "success");

  // Broken requests are 4xx.
  EXPECT_EQ(AdPost("reward_ad.php", Signed(user, mine, now_, RandomHex(16)), "").status, 401);
  Fields missing = Signed(user, mine, now_, RandomHex(16));
  // Removes challenge_token entirely. An absent field is a 400, whereas the empty one in the table
  // above is a 200 with an error status.
  missing.pop_back();
  EXPECT_EQ(Reward(missing, user).status, 400);
}

TEST_F(AdsBackendTest, ReplaysExpiredAndUsedChallengesAndTheCooldownAreRefused) {
  const Fields first = Signed(user, Challenge(user), now_, RandomHex(16));
  ASSERT_EQ(Status(Reward(first, user)), "success");
  EXPECT_EQ(Status(Reward(first, user)), "error") << "the same request again";

  // A used challenge with a fresh nonce.
  now_ += 60;
  // first[4] is the challenge token of the granted request. The timestamp and nonce are new, so
  // the spent token is what remains to refuse.
  EXPECT_EQ(Status(Reward(Signed(user, first[4].second, now_, RandomHex(16)), user)), "error");

  // The server cooldown: inside it refused, after it granted.
  ASSERT_EQ(Status(Reward(Signed(user, Challenge(user), now_, RandomHex(16)), user)), "success");
  const std::string ch = Challenge(user);
  now_ += kAdServerCooldownSeconds - 5;
  // Sent 5 seconds before the cooldown ends; the next step of 6 seconds lands 1 second after it.
  // The refusal costs the nonce but not the challenge, so `ch` succeeds later with a new nonce.
  const Fields early = Signed(user, ch, now_, RandomHex(16));
  EXPECT_EQ(Status(Reward(early, user)), "error");
  now_ += 6;
  EXPECT_EQ(Status(Reward(early, user)), "error") << "its nonce stayed spent";
  EXPECT_EQ(Status(Reward(Signed(user, ch, now_, RandomHex(16)), user)), "success");
  // Three grants so far: 10 + 3 * 3 = 19.
  EXPECT_EQ(Tickets(user), 19);

  // A challenge past its lifetime.
  const std::string old = Challenge(user);
  now_ += kAdChallengeLifetimeSeconds + 1;
  // Signed with the moved clock, so the timestamp is current and only the challenge is too old.
  EXPECT_EQ(Status(Reward(Signed(user, old, now_, RandomHex(16)), user)), "error");
  EXPECT_EQ(Tickets(user), 19);
}

TEST_F(AdsBackendTest, APhoneWithoutAChallengeOfItsOwnFetchesOneAndEarns) {
  // The old phone's unused challenge makes the check say "valid" for the new phone, which cannot
  // hold that token: its empty one is refused, the one it then fetches for itself is granted.
  const std::string oldPhones = Challenge(user, "old-phone");
  ASSERT_EQ(Status(AdPost("check_token.php", {{"lid", user.lid}, {"email", user.email}}, user.api_key)), "valid");
  Reply refused = Reward(Signed(user, "", now_, RandomHex(16)), user);
  EXPECT_EQ(Status(refused), "error");
  EXPECT_EQ(refused.Json().value("message", ""), "Invalid or used challenge.");
  EXPECT_EQ(Status(Reward(Signed(user, Challenge(user, kDevice), now_, RandomHex(16)), user)), "success");
  // The old phone's challenge still serves the old phone.
  now_ += kAdServerCooldownSeconds;
  EXPECT_EQ(Status(Reward(Signed(user, oldPhones, now_, RandomHex(16)), user)), "success");
  // Two grants, 10 + 3 + 3; the refused request with the empty token added nothing.
  EXPECT_EQ(Tickets(user), 16);
}

TEST_F(AdsBackendTest, TheNextRewardIsGrantedFromTwentyFiveSecondsAfterTheLast) {
  ASSERT_EQ(Status(Reward(Signed(user, Challenge(user), now_, RandomHex(16)), user)), "success");
  // Both limits are measured from this moment: 24 seconds later is refused, 25 is granted.
  const int64_t granted = now_;
  const std::string ch = Challenge(user);
  now_ = granted + 24;
  Reply early = Reward(Signed(user, ch, now_, RandomHex(16)), user);
  EXPECT_EQ(Status(early), "error");
  EXPECT_EQ(early.Json().value("message", ""), "Please wait a little before the next reward.");
  now_ = granted + 25;
  // A new nonce is needed because the early attempt used up its own, but the same challenge still
  // works.
  EXPECT_EQ(Status(Reward(Signed(user, ch, now_, RandomHex(16)), user)), "success") << "the refusal left the challenge";
  EXPECT_EQ(Tickets(user), 16);
  EXPECT_EQ(server_->store().HistoryRowCount(user.lid, "ad_reward"), 2);
}

TEST_F(AdsBackendTest, UsedNoncesArePurgedAfterTheWindow) {
  ASSERT_EQ(Status(Reward(Signed(user, Challenge(user), now_, RandomHex(16)), user)), "success");
  EXPECT_EQ(server_->store().AdNonceCount(), 1);
  now_ += kAdTimestampWindowSeconds + 1;
  ASSERT_EQ(Status(Reward(Signed(user, Challenge(user), now_, RandomHex(16)), user)), "success");
  // The second reward clears out the first nonce, now one second past the window, and records its
  // own: the count stays 1 instead of reaching 2.
  EXPECT_EQ(server_->store().AdNonceCount(), 1);
}

TEST_F(AdsBackendTest, FiftyConcurrentCopiesOfOneRequestGrantOnce) {
  const Fields f = Signed(user, Challenge(user), now_, RandomHex(16));
  // The threads change these and read `f` by reference, so the counters are atomic and all threads
  // are joined before the results are read.
  std::atomic<int> granted{0}, refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 50; ++i)
    threads.emplace_back([&] {
      // AdPost opens a new client for each call, so the copies arrive on separate connections and
      // can overlap in the server.
      Reply r = Reward(f, user);
      (Status(r) == "success" ? granted : refused)++;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(granted.load(), 1);
  EXPECT_EQ(refused.load(), 49);
  EXPECT_EQ(Tickets(user), 13);
  EXPECT_EQ(server_->store().HistoryRowCount(user.lid, "ad_reward"), 1);
}

TEST_F(AdsBackendTest, ABannedUserOrDeviceEarnsNothing) {
  const Fields f = Signed(user, Challenge(user), now_, RandomHex(16));
  ASSERT_TRUE(server_->store().SetDeviceBanned("device_id", kDevice, true).ok);
  EXPECT_EQ(Status(Reward(f, user)), "error");
  // Lifted before the user is banned, so the second refusal cannot come from the device ban.
  ASSERT_TRUE(server_->store().SetDeviceBanned("device_id", kDevice, false).ok);
  ASSERT_TRUE(server_->BanUser(user.lid).ok);
  EXPECT_EQ(Status(Reward(f, user)), "error");
  EXPECT_EQ(Tickets(user), 10);
}

}  // namespace
}  // namespace kestrova::backend::testing
