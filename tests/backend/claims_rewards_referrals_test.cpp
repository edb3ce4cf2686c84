// The day's mission list, claims, granted rewards with their marking, and the referral list.
#include <atomic>
#include <thread>

#include "tests/backend/backend_fixture.h"

namespace kestrova::backend::testing {
namespace {

// Three missions share the day: two daily ones and a bonus fed by claims of the daily ones. Tests
// put a mission in the completed state with Complete(), then claim it over HTTP and compare the
// reply with what the store holds.
class ClaimTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    user_ = AddUser("player@example.com");
    // The three numbers are the target, the USDT prize in millionths and the ticket prize: 500000
    // reads back as "0.50" in the list, with 2 tickets and a target of 3.
    watch_ = *server_->store().AddMission({"watch_ad", "", "Watch 3 Ads", "", 3, 500000, 2, false});
    raffle_ = *server_->store().AddMission({"raffle", "", "Join a Raffle", "", 1, 0, 3, false});
    bonus_ = *server_->store().AddMission(
        {"bonus_daily", "Complete 3 Daily Missions", "Complete 3 Daily Missions", "", 3, 250000, 10, true});
  }

  Reply Missions(const UserRecord& u) { return Post("get_user_missions.php", {{"lid", u.lid}, {"email", u.email}}); }
  Reply Claim(const UserRecord& u, int64_t mission) {
    return Post("claim_ad.php", {{"lid", u.lid}, {"email", u.email}, {"mission_id", std::to_string(mission)}});
  }
  // Writes the "completed" status straight into the store for the mission day of now_, so progress
  // may stay below the target. A failed ASSERT here ends only this helper, not the calling test.
  void Complete(const UserRecord& u, int64_t mission, int64_t progress) {
    ASSERT_TRUE(server_->store().SetMissionProgress(u.lid, mission, progress, "completed", now_));
  }

  UserRecord user_;
  int64_t watch_ = 0, raffle_ = 0, bonus_ = 0;
};

TEST_F(ClaimTest, TheDaysListIsABareArrayWithTheDeclaredTypes) {
  Complete(user_, raffle_, 1);
  json list = Missions(user_).Json();
  ASSERT_TRUE(list.is_array()) << list;
  ASSERT_EQ(list.size(), 3u);
  // The daily missions come in the order SetUp() added them, so the fixed indexes below depend on
  // that order.
  EXPECT_EQ(list[0]["mission_id"], watch_);
  EXPECT_EQ(list[0]["status"], "pending");
  EXPECT_EQ(list[0]["prize_usdt"], "0.50");  // text, always with a point
  EXPECT_EQ(list[0]["prize_ticket"], 2);
  EXPECT_EQ(list[0]["target_value"], 3);
  EXPECT_EQ(list[0]["progress_value"], 0);
  EXPECT_EQ(list[0]["is_bonus"], 0);
  EXPECT_EQ(list[1]["status"], "completed");
  EXPECT_EQ(list[1]["prize_usdt"], "0.00");
  EXPECT_EQ(list[2]["is_bonus"], 1);  // the bonus comes last
  EXPECT_EQ(list[2]["prize_usdt"], "0.25");
  EXPECT_EQ(list[2]["assigned_date"], "2027-03-10");
}

TEST_F(ClaimTest, UnknownOrEmptySessionsGetAnEmptyList) {
  // The four cases are an empty pair, a real lid with a foreign address, a real address with an
  // unknown lid, and no fields at all. Each gets status 200 and [], so a caller can't tell which
  // half was wrong.
  for (const Fields& f : {Fields{{"lid", ""}, {"email", ""}}, Fields{{"lid", user_.lid}, {"email", "x@y.z"}},
                          Fields{{"lid", "nope"}, {"email", user_.email}}, Fields{}}) {
    Reply r = Post("get_user_missions.php", f);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Json(), json::array());
  }
  // A wrong key is refused by status, even though the session pair is valid.
  EXPECT_EQ(Post("get_user_missions.php", {{"lid", user_.lid}, {"email", user_.email}}, Key::Wrong).status, 401);
}

TEST_F(ClaimTest, AClaimCreditsOnceAndWritesItsHistoryRow) {
  Complete(user_, watch_, 3);
  json first = Claim(user_, watch_).Json();
  EXPECT_EQ(first["status"], "success") << first;
  EXPECT_EQ(first["ticket"], 2);
  // The claim reply carries USDT as a number, unlike the mission list, where the same prize is the
  // text "0.50".
  EXPECT_DOUBLE_EQ(first["usdt"].get<double>(), 0.5);
  EXPECT_EQ(first["title"], "Watch 3 Ads");
  json second = Claim(user_, watch_).Json();
  EXPECT_EQ(second["status"], "error");
  EXPECT_EQ(second["message"], "Mission already claimed.");
  // The totals are read from the store after both claims: a second credit would show as 4 tickets
  // and 1000000 micro-units, whatever the replies said.
  auto stored = server_->store().FindUserByLid(user_.lid);
  EXPECT_EQ(stored->tickets, 2);
  EXPECT_EQ(stored->balance_micro, 500000);
  EXPECT_EQ(server_->store().HistoryRowCount(user_.lid, "mission"), 1);
  EXPECT_EQ(server_->store().GetMissionState(user_.lid, watch_, now_)->status, "claimed");
}

TEST_F(ClaimTest, RefusalsCreditNothing) {
  UserRecord banned = AddUser("banned@example.com", "pw", 0, {}, true);
  // A refusal for a well-formed request keeps HTTP 200 and speaks through the status field; a
  // mission id that is missing or not wholly a number gives 400.
  struct Case {
    const char* what;
    Fields fields;
    int http;
    const char* status;
  } cases[] = {
      {"pending mission", {{"lid", user_.lid}, {"email", user_.email}, {"mission_id", std::to_string(raffle_)}}, 200, "error"},
      {"unknown mission", {{"lid", user_.lid}, {"email", user_.email}, {"mission_id", "9999"}}, 200, "error"},
      {"wrong pair", {{"lid", user_.lid}, {"email", "other@example.com"}, {"mission_id", std::to_string(watch_)}}, 200, "error"},
      {"banned", {{"lid", banned.lid}, {"email", banned.email}, {"mission_id", std::to_string(watch_)}}, 200, "banned"},
      {"not a number", {{"lid", user_.lid}, {"email", user_.email}, {"mission_id", "1 OR 1=1"}}, 400, "error"},
      {"missing id", {{"lid", user_.lid}, {"email", user_.email}}, 400, "error"},
  };
  // The banned user's mission is completed first, so the ban is what stops the claim and not a
  // pending mission.
  Complete(banned, watch_, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = Post("claim_ad.php", c.fields);
    EXPECT_EQ(r.status, c.http);
    EXPECT_EQ(r.Json()["status"], c.status);
  }
  EXPECT_EQ(server_->store().FindUserByLid(user_.lid)->tickets, 0);
  EXPECT_EQ(server_->store().FindUserByLid(banned.lid)->tickets, 0);
  EXPECT_EQ(server_->store().HistoryRowCount(user_.lid, "mission"), 0);
}

TEST_F(ClaimTest, TwentyConcurrentClaimsOfOneMissionCreditOnce) {
  Complete(user_, watch_, 3);
  // Worker threads only count; the expectations run on the main thread after the joins. The
  // counters are atomic because all twenty threads increment them.
  std::atomic<int> successes{0}, refusals{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 20; ++i)
    threads.emplace_back([&] {
      // The is_object() check comes first because value() throws on any other JSON type, and an
      // exception leaving a thread ends the process. Such a reply counts as a refusal, so the two
      // counters add up to 20.
      json j = Claim(user_, watch_).Json();
      (j.is_object() && j.value("status", "") == "success" ? successes : refusals)++;
    });
  // The threads hold references to the local counters, so they must finish before the counters are
  // read or go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(successes.load(), 1);
  EXPECT_EQ(refusals.load(), 19);
  EXPECT_EQ(server_->store().FindUserByLid(user_.lid)->tickets, 2);
  EXPECT_EQ(server_->store().FindUserByLid(user_.lid)->balance_micro, 500000);
  EXPECT_EQ(server_->store().HistoryRowCount(user_.lid, "mission"), 1);
}

TEST_F(ClaimTest, TheBonusMissionCountsTheDaysClaimsNotTheAppsEvents) {
  int64_t extra = *server_->store().AddMission({"minigame", "Gem", "Collect 10 Gems", "", 10, 0, 5, false});
  // Reads the state anew at each call, so every check below sees the effect of the latest claim.
  auto bonus = [&] { return *server_->store().GetMissionState(user_.lid, bonus_, now_); };
  // The app reports each claim as a bonus event too; counting both would count twice.
  json event = Post("update_progress.php", {{"lid", user_.lid}, {"email", user_.email}, {"type", "bonus_daily"},
                                            {"sub_type", "Complete 3 Daily Missions"}, {"amount", "1"}})
                   .Json();
  // The event does find the bonus mission by its type and sub-type, but its amount of 1 is not
  // added: the reply still says 0.
  EXPECT_EQ(event["mission_id"], bonus_);
  EXPECT_EQ(event["progress"], 0);
  int64_t n = 0;
  // Three claims take the bonus from 0 through 1 and 2 to its target of 3. Complete() stores a
  // progress of 1 even for targets of 3 and 10, so the claim goes by the status, not by the
  // number.
  for (int64_t m : {watch_, raffle_, extra}) {
    Complete(user_, m, 1);
    ASSERT_EQ(Claim(user_, m).Json()["status"], "success");
    EXPECT_EQ(bonus().progress, ++n);
    // back() is the bonus even though the extra mission was added after it: bonus missions sort
    // behind the daily ones.
    EXPECT_EQ(Missions(user_).Json().back()["progress_value"], n);  // visible to the next read at once
  }
  EXPECT_EQ(bonus().status, "completed");
  EXPECT_EQ(Claim(user_, bonus_).Json()["ticket"], 10);
  // Claiming the bonus does not count towards itself, or the progress would now be 4.
  EXPECT_EQ(bonus().progress, 3);
  EXPECT_EQ(bonus().status, "claimed");
}

// Two bonus missions count the same daily claims; claiming one of them is no daily claim, so the
// other's progress stays, and the claimed one stays claimed while later claims count.
TEST_F(ClaimTest, ClaimingOneBonusMissionLeavesTheOtherAsItWas) {
  int64_t first = *server_->store().AddMission({"bonus_daily", "First Claim", "First Claim", "", 1, 0, 1, true});
  auto state = [&](int64_t mission) { return *server_->store().GetMissionState(user_.lid, mission, now_); };
  Complete(user_, watch_, 3);
  ASSERT_EQ(Claim(user_, watch_).Json()["status"], "success");
  // The one daily claim fills this target of 1, while the other bonus stands at 1 of 3.
  ASSERT_EQ(state(first).status, "completed");
  ASSERT_EQ(state(bonus_).progress, 1);

  ASSERT_EQ(Claim(user_, first).Json()["status"], "success");
  EXPECT_EQ(state(first).status, "claimed");
  // Counting the bonus claim as a daily one would make this 2.
  EXPECT_EQ(state(bonus_).progress, 1);
  EXPECT_EQ(state(bonus_).status, "pending");

  Complete(user_, raffle_, 1);
  ASSERT_EQ(Claim(user_, raffle_).Json()["status"], "success");
  EXPECT_EQ(state(bonus_).progress, 2);
  // A second daily claim must not recompute the claimed bonus: going back to "completed" would let
  // it be claimed again. Its progress also stays at 1, although two daily claims now exist.
  EXPECT_EQ(state(first).status, "claimed");
  EXPECT_EQ(state(first).progress, 1);
}

TEST_F(ClaimTest, ProgressAndClaimsFollowTheMissionDay) {
  // Reported actions complete a mission that the list then shows as claimable.
  for (int i = 0; i < 3; ++i)
    Post("update_progress.php",
         {{"lid", user_.lid}, {"email", user_.email}, {"type", "watch_ad"}, {"sub_type", ""}, {"amount", "1"}});
  // Three reports of 1 reach the target of 3, so here the status comes from the progress endpoint
  // and not from Complete().
  EXPECT_EQ(Missions(user_).Json()[0]["status"], "completed");
  // Less than 24 hours pass, yet the date changes, so the day is a calendar day and not a rolling
  // window from the last action.
  now_ += 23 * 3600;  // 11:00 the next day: a new mission day, nothing completed yet
  json list = Missions(user_).Json();
  EXPECT_EQ(list[0]["status"], "pending");
  EXPECT_EQ(list[0]["assigned_date"], "2027-03-11");
  // Yesterday's completed but unclaimed mission can't be claimed today.
  EXPECT_EQ(Claim(user_, watch_).Json()["status"], "error");
}

// Two users hold separate rewards, so the tests can tell whose rows a listing or a marking
// touches.
class RewardTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ayla_ = AddUser("ayla@example.com");
    mert_ = AddUser("mert@example.com");
    a1_ = *server_->store().AddReward(ayla_.lid, "usdt", "referral", 500000, now_);
    // Amounts are in millionths for tickets too: 10000000 is listed as 10. The grant time one
    // second later puts this reward after the first.
    a2_ = *server_->store().AddReward(ayla_.lid, "ticket", "daily bonus", 10000000, now_ + 1);
    m1_ = *server_->store().AddReward(mert_.lid, "ticket", "admin", 3000000, now_);
  }
  Reply Rewards(const UserRecord& u) { return Post("get_user_rewards.php", {{"lid", u.lid}, {"email", u.email}}); }
  // The id list is passed as raw text, so a test can send malformed lists as well as proper ones.
  Reply Mark(const UserRecord& u, const std::string& ids) {
    return Post("mark_rewards_checked.php", {{"reward_ids", ids}, {"lid", u.lid}, {"email", u.email}});
  }
  UserRecord ayla_, mert_;
  int64_t a1_ = 0, a2_ = 0, m1_ = 0;
};

TEST_F(RewardTest, UnseenRewardsAreListedUntilMarked) {
  json j = Rewards(ayla_).Json();
  EXPECT_EQ(j["status"], "success");
  ASSERT_EQ(j["rewards"].size(), 2u);
  EXPECT_EQ(j["rewards"][0]["id"], a1_);
  EXPECT_EQ(j["rewards"][0]["reward_type"], "usdt");
  EXPECT_EQ(j["rewards"][0]["source"], "referral");
  EXPECT_DOUBLE_EQ(j["rewards"][0]["amount"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(j["rewards"][1]["amount"].get<double>(), 10);
  EXPECT_EQ(Rewards(ayla_).Json()["rewards"].size(), 2u);  // listing does not mark
  json marked = Mark(ayla_, "[" + std::to_string(a1_) + "," + std::to_string(a2_) + "]").Json();
  EXPECT_EQ(marked["updated"], 2);
  EXPECT_EQ(Rewards(ayla_).Json()["rewards"], json::array());
  EXPECT_EQ(Mark(ayla_, "[" + std::to_string(a1_) + "]").Json()["updated"], 0);  // idempotent
}

TEST_F(RewardTest, OneUserCannotMarkAnothersRewards) {
  // The list mixes a foreign id with an own one. The foreign id is skipped without failing the
  // request, so only one of the two is counted as updated.
  json j = Mark(mert_, "[" + std::to_string(a1_) + "," + std::to_string(m1_) + "]").Json();
  EXPECT_EQ(j["status"], "success");
  EXPECT_EQ(j["updated"], 1);
  EXPECT_FALSE(server_->store().GetReward(a1_)->checked);
  EXPECT_TRUE(server_->store().GetReward(m1_)->checked);
  // A wrong pair, or no pair at all, marks nothing.
  UserRecord forged = mert_;
  // Mert's lid with Ayla's address: both halves exist, but they belong to different accounts.
  forged.email = ayla_.email;
  EXPECT_EQ(Mark(forged, "[" + std::to_string(a1_) + "]").Json()["status"], "error");
  EXPECT_EQ(Post("mark_rewards_checked.php", {{"reward_ids", "[" + std::to_string(a1_) + "]"}}).status, 400);
  EXPECT_FALSE(server_->store().GetReward(a1_)->checked);
}

TEST_F(RewardTest, TheIdListIsReadAsIntegersOnly) {
  // Some of these are valid JSON and still refused: a bare number, an object, and arrays holding a
  // fraction, a string or null. Others have text after a valid array.
  for (const char* bad : {"", "1", "[1,'2']", "[1.5]", "[\"1\"]", "1) OR (1=1", "[1] OR 1=1", "{\"a\":1}", "[null]"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Mark(ayla_, bad).status, 400);
  }
  // An empty array is a valid request that updates nothing, unlike the empty text above.
  EXPECT_EQ(Mark(ayla_, "[]").Json()["updated"], 0);
  EXPECT_FALSE(server_->store().GetReward(a1_)->checked);
}

TEST(ReferralMask, KeepsTheFirstCharacterAndTheDomain) {
  // Four stars stand for the rest whatever its length, and text without an @ is returned
  // unchanged. With two @ signs, what follows the second is dropped. The first character may take
  // two bytes; its literal is split because "be" after \xBC would be read as more hex digits.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"alice@x.com", "a****@x.com"}, {"@x.com", "****@x.com"}, {"a@b@c", "a****@b"},
               {"abc", "abc"},                 {"", ""},                {"\xC3\xBC" "ber@x.de", "\xC3\xBC****@x.de"}};
  for (const Case& c : cases) EXPECT_EQ(MaskEmailForList(c.in), c.out) << c.in;
}

TEST_F(BackendTest, ReferralsListWhatEachReferredUserEarnedMasked) {
  UserRecord ayla = AddUser("ayla@example.com");
  NewUser referee;
  // The referrer's code is set once and kept for both accounts, as the loop changes only the
  // address.
  referee.referred_by_code = ayla.ref_code;
  for (const char* email : {"mert@example.com", "zeynep@example.org"}) {
    referee.email = email;
    ASSERT_TRUE(server_->AddUser(referee, "pw", nullptr));
  }
  // This account carries no referral code, so it must not appear: the list has two rows, not
  // three.
  AddUser("stranger@example.com");
  // Earnings are stored under the referred user's lid: 12 tickets and 500000 micro-units, shown as
  // 0.5.
  ASSERT_TRUE(server_->store().SetReferralEarnings(server_->store().FindUserByEmail("mert@example.com")->lid, 12, 500000));
  json j = Post("get_referrals.php", {{"email", ayla.email}, {"lid", ayla.lid}}).Json();
  EXPECT_EQ(j["status"], "success");
  ASSERT_EQ(j["referrals"].size(), 2u);
  EXPECT_EQ(j["referrals"][0]["email"], "m****@example.com");
  EXPECT_EQ(j["referrals"][0]["ticket"], 12);
  EXPECT_DOUBLE_EQ(j["referrals"][0]["usdt"].get<double>(), 0.5);
  EXPECT_TRUE(j["referrals"][0]["created_at"].is_string());
  EXPECT_EQ(j["referrals"][1]["email"], "z****@example.org");
  // A referred user without earnings is still listed, with zero.
  EXPECT_EQ(j["referrals"][1]["ticket"], 0);
  EXPECT_EQ(Post("get_referrals.php", {{"email", ayla.email}, {"lid", "wrong"}}).Json()["status"], "error");
}

}  // namespace
}  // namespace kestrova::backend::testing
