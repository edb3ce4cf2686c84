// The reward popups of the home scene: the queue, its sounds and logs, the marking of the shown
// rewards, the texts in different cultures, and the single ad-reward popup.
#include "Scripts/missions/RewardManager.h"
#include "Scripts/missions/RewardPopupController.h"
#include "tests/missions/mission_screen.h"

namespace kestrova::testing {
namespace {

constexpr const char* kPopup = "Canvas/RewardPopup";
constexpr const char* kText = "Canvas/RewardPopup/Box/PopupText";
constexpr const char* kOk = "Canvas/RewardPopup/Box/OkButton";

class RewardPopupTest : public MissionScreenTest {
 protected:
  // Adds routes without removing old ones, so a test that calls it repeatedly has to clear them
  // first. The marking route is set even when no marking is expected, which leaves the request
  // count as the evidence.
  void OpenHome(const std::string& rewardsReply) {
    server.On("POST", kRewards, Reply::Json(rewardsReply));
    server.On("POST", kMark, Reply::Json(R"({"status":"success","updated":3})"));
    LoadScene("MainScene");
    ASSERT_TRUE(Settle());
  }
  size_t WarningSounds() const {
    // The recording is never cleared here, so the result covers the whole test so far.
    size_t n = 0;
    for (const auto& p : audio.plays()) n += p.clip == "popup_warning";
    return n;
  }
};

// The third reward has a type without a text. It still takes its turn with an empty popup and is
// still marked, so an unknown type neither blocks the queue nor comes back.
TEST_F(RewardPopupTest, EachRewardShowsOnceInOrderAndTheLastOkMarksThemAll) {
  OpenHome(R"({"status":"success","rewards":[
      {"id":12,"reward_type":"usdt","source":"referral","amount":0.5},
      {"id":15,"reward_type":"ticket","source":"daily bonus","amount":10},
      {"id":20,"reward_type":"bonus","source":"x","amount":1}]})");
  auto sent = server.RequestsTo(kRewards);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].FieldNames(), (std::vector<std::string>{"lid", "email"}));
  EXPECT_TRUE(Logged(LogLevel::Info, "Gelen reward sayısı: 3"));
  EXPECT_TRUE(Logged(LogLevel::Info, "Reward eklendi: ID = 20"));

  const char* texts[] = {"0.5 USDT (Referral)!", "10 Tickets (Daily bonus)!", ""};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Shown(kPopup));
    EXPECT_EQ(TextOf(kText), texts[i]);
    EXPECT_EQ(WarningSounds(), i + 1);
    // The number logged includes the popup about to be shown: 3, 2, 1, and then 0 after the last
    // OK, when the marking starts.
    EXPECT_TRUE(Logged(LogLevel::Info, "ShowNextPopup çağrıldı. Kalan: " + std::to_string(3 - i)));
    // Marking waits for the last OK. A user who leaves halfway has marked nothing.
    EXPECT_TRUE(server.RequestsTo(kMark).empty());
    ASSERT_TRUE(Press(kOk));
  }
  EXPECT_FALSE(Shown(kPopup));
  EXPECT_TRUE(Logged(LogLevel::Info, "ShowNextPopup çağrıldı. Kalan: 0"));
  EXPECT_TRUE(Logged(LogLevel::Info, "Tüm ödüller okundu. Checked update başlıyor..."));
  EXPECT_TRUE(Logged(LogLevel::Info, "Gönderilen JSON (Checked Update): [12,15,20]"));
  ASSERT_TRUE(Settle());
  auto marks = server.RequestsTo(kMark);
  ASSERT_EQ(marks.size(), 1u);
  // The ids travel as JSON text inside a single form field, in the order in which the rewards were
  // shown.
  EXPECT_EQ(marks[0].Field("reward_ids"), "[12,15,20]");
  // The session goes along, so the server can mark only this user's rewards.
  EXPECT_EQ(marks[0].Field("lid"), "lid-ayla");
  EXPECT_EQ(marks[0].Field("email"), "ayla@example.com");
  EXPECT_TRUE(Logged(LogLevel::Info, R"(✅ Rewards marked as checked: {"status":"success","updated":3})"));
}

// Besides an empty list, this covers a missing list, text that is not JSON and a list that is an
// object. The reply with an error status carries a usable reward, which must be ignored because of
// the status.
TEST_F(RewardPopupTest, NothingToShowSendsNoMarking) {
  for (const char* reply : {R"({"status":"success","rewards":[]})", R"({"status":"success"})",
                            R"({"status":"error","rewards":[{"id":1,"reward_type":"usdt","amount":1}]})", "<html>",
                            R"({"status":"success","rewards":{"id":1}})"}) {
    SCOPED_TRACE(reply);
    server.ClearRoutes();
    server.ClearRequests();
    OpenHome(reply);
    EXPECT_FALSE(Shown(kPopup));
    EXPECT_TRUE(server.RequestsTo(kMark).empty());
    EXPECT_EQ(WarningSounds(), 0u);
  }
}

TEST_F(RewardPopupTest, FailuresAreLoggedAsWarnings) {
  server.On("POST", kRewards, Reply::Text("down", 500));
  LoadScene("MainScene");
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(LoggedContaining("Ödül kontrolü başarısız: "));
  EXPECT_FALSE(Shown(kPopup));

  // Now the fetch works and the marking fails, which takes one OK to reach because the queue holds
  // a single reward.
  server.ClearRoutes();
  server.On("POST", kRewards, Reply::Json(R"({"status":"success","rewards":[{"id":4,"reward_type":"ticket","source":"a","amount":2}]})"));
  server.On("POST", kMark, Reply::Text("down", 500));
  LoadScene("MainScene");
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Press(kOk));
  ASSERT_TRUE(Settle());
  bool warned = false;
  // Level and prefix are tested on the same entry; finding them on two different lines would prove
  // nothing.
  for (const auto& l : logs()) warned = warned || (l.level == LogLevel::Warning && l.text.starts_with("⚠️ Checked update failed: "));
  EXPECT_TRUE(warned);
}

// USDT amounts take the decimal separator of the culture, and tickets are rounded to whole numbers
// with halves going up, so 2.5 gives 3. The first letter of the source is raised by the culture's
// rules: Turkish turns i into a dotted capital İ. Types match exactly, so "USDT" has no text.
TEST(RewardTexts, FollowTheDeviceCulture) {
  const Culture& invariant = Culture::Invariant();
  const Culture& german = *Culture::Find("de-DE");
  const Culture& turkish = *Culture::Find("tr-TR");
  struct Case {
    const char* type;
    float amount;
    const char* source;
    const Culture& culture;
    const char* text;
  } cases[] = {
      {"usdt", 0.5f, "referral", invariant, "0.5 USDT (Referral)!"},
      {"usdt", 0.5f, "referral", german, "0,5 USDT (Referral)!"},
      {"usdt", 5, "", invariant, "5 USDT ()!"},
      {"usdt", 0.1f, "x", invariant, "0.1 USDT (X)!"},
      {"ticket", 10, "daily bonus", invariant, "10 Tickets (Daily bonus)!"},
      {"ticket", 2.5f, "a", invariant, "3 Tickets (A)!"},
      {"ticket", 10, "invite", turkish, "10 Tickets (\xC4\xB0nvite)!"},
      {"ticket", 10, "invite", invariant, "10 Tickets (Invite)!"},
      {"ticket", 1, "\xC3\xBC" "ber", invariant, "1 Tickets (\xC3\x9C" "ber)!"},
      {"USDT", 1, "a", invariant, ""},
  };
  for (const Case& c : cases) {
    RewardManager::RewardItem item{1, c.type, c.source, c.amount};
    EXPECT_EQ(item.GetMessage(c.culture), c.text) << c.type << " " << c.source << " " << c.culture.name;
  }
  // Here USDT has four decimals, unlike the shortest form used above, and an amount of 0 drops the
  // second line altogether.
  struct AdCase {
    int tickets;
    float usdt;
    const Culture& culture;
    const char* text;
  } adCases[] = {{3, 0.25f, invariant, "3 Tickets\n0.2500 USDT"},
                 {3, 0.25f, german, "3 Tickets\n0,2500 USDT"},
                 {3, 0, invariant, "3 Tickets"}};
  for (const AdCase& c : adCases) EXPECT_EQ(RewardPopupController::RewardText(c.tickets, c.usdt, c.culture), c.text);
}

TEST_F(RewardPopupTest, TheAdRewardPopupOpensOnceFromItsKeys) {
  // An empty queue keeps the other reward popup out of the way.
  server.On("POST", kRewards, Reply::Json(R"({"status":"success","rewards":[]})"));
  prefs().SetInt("ShowAdRewardPopupOnMainScene", 1);
  prefs().SetInt("RewardedTickets", 3);
  prefs().SetFloat("RewardedUSDT", 0.25f);
  LoadScene("MainScene");
  Step();
  EXPECT_TRUE(Shown("Canvas/AdRewardPopup"));
  EXPECT_EQ(TextOf("Canvas/AdRewardPopup/Box/RewardText"), "3 Tickets\n0.2500 USDT");
  // Opening the popup already resets the flag, before it is closed, and that is why the second
  // load below shows nothing. The -1 default rules out a deleted key.
  EXPECT_EQ(prefs().GetInt("ShowAdRewardPopupOnMainScene", -1), 0);
  ASSERT_TRUE(Press("Canvas/AdRewardPopup/Box/CloseButton"));
  EXPECT_FALSE(Shown("Canvas/AdRewardPopup"));
  LoadScene("MainScene");
  Step();
  EXPECT_FALSE(Shown("Canvas/AdRewardPopup"));
}

}  // namespace
}  // namespace kestrova::testing
