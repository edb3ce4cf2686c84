// Claiming a completed mission: the request, the gate in front of it, the profile refresh, the
// bonus report, the list reload, and what the user sees when a claim fails.
#include "Scripts/ads/InterstitialAdManager.h"
#include "Scripts/missions/ClaimManager.h"
#include "Scripts/session/MissionReporter.h"
#include "platform/standins/ads_sdk.h"
#include "tests/missions/mission_screen.h"

namespace kestrova::testing {
namespace {

class ClaimTest : public MissionScreenTest {
 protected:
  // A reporter kept across scenes, as the boot scene makes one.
  void AddReporter() {
    engine->Build([&] { engine->CreateObject("Reporter")->AddComponent<MissionReporter>(); });
    Step(0);
  }
  // Rows() is read at each call, so the button belongs to the list as it now stands; at() throws
  // when there is no such row.
  Button* ClaimButton(size_t row) { return In<Button>(Rows().at(row), "ClaimBtn"); }
  // Scripts the claim and the two calls that may follow it, the profile refresh and the bonus
  // report. Call it after Open when the opening should be answered by the screen's own routes.
  void ReplyToClaim(Reply r) {
    server.On("POST", kClaim, std::move(r));
    // The 45 tickets appear on the summary only if the refreshed profile was applied.
    server.On("POST", kProfile, Reply::Json(R"({"status":"success","balance":1.5,"ticket":45,"ref_code":"AYLA","lid":"lid-ayla","api_key":"k"})"));
    server.On("POST", kReport, Reply::Json(R"({"status":"no_mission"})"));
  }
};

// Each part appears only when its amount is above zero. The line break belongs to the ticket part,
// so 3 tickets alone end in one, and 1.5 USDT alone has none before it. Zero and negative amounts
// give an empty text.
TEST(ClaimRewardText, TicketsThenUsdtWithFourDecimals) {
  struct Case {
    int ticket;
    float usdt;
    const char* text;
  } cases[] = {{5, 0.25f, "5 tickets\n0.2500 USDT"}, {0, 0, ""}, {3, 0, "3 tickets\n"},
               {0, 1.5f, "1.5000 USDT"},           {-2, -1, ""}};
  for (const Case& c : cases) EXPECT_EQ(ClaimManager::RewardText(c.ticket, c.usdt), c.text);
}

// Only a mission with is_bonus 0 counts towards the daily bonus and is reported; 1 and 2 both
// count as bonus missions and log that instead.
TEST_F(ClaimTest, ASuccessfulClaimRefreshesReportsAndReloads) {
  struct Case {
    int isBonus;
    bool reports;
  } cases[] = {{0, true}, {1, false}, {2, false}};
  // Added once, before the loop: the same reporter serves all three openings.
  AddReporter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isBonus);
    ClearLogs();
    // Cleared before Open, so the counts below include the opening's own list and profile
    // requests, and 2 means one more of each.
    server.ClearRequests();
    Open(json::array({Mission(7, "completed", {{"is_bonus", c.isBonus}})}));
    ReplyToClaim(Reply::Json(R"({"status":"success","mission_id":7,"title":"Mission 7","usdt":0.25,"ticket":5})"));
    ASSERT_TRUE(ClaimButton(0)->Press());
    // The button is off as soon as it is pressed, before any reply, so a second press cannot send
    // the claim twice.
    EXPECT_FALSE(ClaimButton(0)->interactable);
    // With no ad gate in the scene the claim logs this and goes ahead without an ad.
    EXPECT_TRUE(Logged(LogLevel::Warning, "InterstitialAdManager bulunamadı."));
    ASSERT_TRUE(Settle());
    auto claims = server.RequestsTo(kClaim);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].FieldNames(), (std::vector<std::string>{"lid", "email", "mission_id"}));
    EXPECT_EQ(claims[0].Field("mission_id"), "7");
    EXPECT_EQ(claims[0].Field("email"), "ayla@example.com");
    EXPECT_EQ(claims[0].Header("X-Auth-Key"), settings.app_key);
    // The doubled backslash stands for a backslash and an n: the log keeps the reward on one line,
    // while RewardText holds a real line break.
    EXPECT_TRUE(Logged(LogLevel::Info, "Claim başarılı: 5 tickets\\n0.2500 USDT"));
    // Compares two truth values: the bonus line must be logged exactly when no report is sent.
    EXPECT_EQ(Logged(LogLevel::Info, "Bonus görev claim edildi, işlem tamamlandı."), !c.reports);
    auto reports = server.RequestsTo(kReport);
    ASSERT_EQ(reports.size(), c.reports ? 1u : 0u);
    if (c.reports) {
      EXPECT_EQ(reports[0].Field("type"), "bonus_daily");
      EXPECT_EQ(reports[0].Field("sub_type"), "Complete 3 Daily Missions");
      EXPECT_EQ(reports[0].Field("amount"), "1");
    }
    EXPECT_EQ(server.RequestsTo(kMissions).size(), 2u);  // the reload
    EXPECT_EQ(server.RequestsTo(kProfile).size(), 2u);   // at start and after the claim
    EXPECT_EQ(TextOf("Canvas/Summary/TicketText"), "45");
  }
}

// The server's own message is shown when the reply has one; the other failures show kFailedText.
// An empty `log` means that no log line is checked for that case.
TEST_F(ClaimTest, AFailedClaimIsLoggedAndShownAndChangesNothingElse) {
  struct Case {
    const char* what;
    Reply reply;
    LogLevel level;
    std::string log;
    std::string shown;
  } cases[] = {
      {"refused", Reply::Json(R"({"status":"error","message":"Mission already claimed."})"), LogLevel::Warning,
       R"(Claim başarısız: {"status":"error","message":"Mission already claimed."})", "Mission already claimed."},
      {"not an object", Reply::Json("[1]"), LogLevel::Warning, "Claim başarısız: [1]", ClaimManager::kFailedText},
      {"server error", Reply::Text("down", 503), LogLevel::Error, "ClaimManager Error: ", ClaimManager::kFailedText},
      {"an HTML page", Reply::Text("<html>"), LogLevel::Info, "", ClaimManager::kFailedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLogs();
    server.ClearRequests();
    Open(json::array({Mission(7, "completed")}));
    // Drops the routes used for opening, so that from here only the claim and its follow-ups have
    // a scripted answer.
    server.ClearRoutes();
    ReplyToClaim(c.reply);
    ASSERT_TRUE(ClaimButton(0)->Press());
    ASSERT_TRUE(Settle());
    if (!c.log.empty()) {
      bool found = false;
      // Only the beginning is compared, because the server error adds details after its prefix.
      for (const auto& l : logs()) found = found || (l.level == c.level && l.text.starts_with(c.log));
      EXPECT_TRUE(found) << c.log;
    }
    EXPECT_FALSE(LoggedContaining("Claim başarılı"));
    EXPECT_FALSE(ClaimButton(0)->interactable);  // until the list is next built
    EXPECT_TRUE(Shown("Canvas/ClaimStatusText"));
    EXPECT_EQ(TextOf("Canvas/ClaimStatusText"), c.shown);
    // One list and one profile request, both from the opening: a failed claim neither reloads nor
    // refreshes.
    EXPECT_EQ(server.RequestsTo(kMissions).size(), 1u);
    EXPECT_EQ(server.RequestsTo(kProfile).size(), 1u);
  }
}

TEST_F(ClaimTest, NoSessionSendsNoClaim) {
  Open(json::array({Mission(7, "completed")}));
  // Removed only once the list is open, so there is still a row to press.
  prefs().DeleteKey("lid");
  ASSERT_TRUE(ClaimButton(0)->Press());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Logged(LogLevel::Warning, "ClaimManager: lid/email boş, claim yapılmadı."));
  EXPECT_TRUE(server.RequestsTo(kClaim).empty());
  // Nothing was sent, yet the button stays off, unlike when there is no ClaimManager at all.
  EXPECT_FALSE(ClaimButton(0)->interactable);
}

TEST_F(ClaimTest, WithoutAClaimComponentTheButtonComesBack) {
  Open(json::array({Mission(7, "completed")}));
  // Destroys the whole object the component sits on; the empty step after it lets the removal take
  // effect before the press.
  engine->Destroy(&engine->FindObjectOfType<ClaimManager>()->gameObject());
  Step(0);
  ASSERT_TRUE(ClaimButton(0)->Press());
  // Checked before Settle: the button is back within the press itself, with no reply to wait for.
  EXPECT_TRUE(ClaimButton(0)->interactable);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(server.RequestsTo(kClaim).empty());
}

TEST_F(ClaimTest, AClaimFromARowShowsOneAdThenClaims) {
  StandinAdsSettings quick;
  quick.initLatency = 0;
  quick.loadLatency = 0.2;
  quick.showSeconds = 1;
  StandinAdsSdk ads(quick);
  SetAdsSdk(&ads);
  engine->Build([&] { engine->CreateObject("Gate")->AddComponent<InterstitialAdManager>(); });
  Step();
  // Loading takes 0.2 s here, so an ad is ready well before the press.
  Advance(1);  // the first ad is loaded
  Open(json::array({Mission(7, "completed")}));
  ReplyToClaim(Reply::Json(R"({"status":"success","ticket":1,"usdt":0})"));
  ASSERT_TRUE(ClaimButton(0)->Press());
  EXPECT_TRUE(server.RequestsTo(kClaim).empty());  // the ad first
  // Covers the one second the ad is shown; the claim goes out after it.
  Advance(2);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(server.RequestsTo(kClaim).size(), 1u);
  EXPECT_EQ(CountLines("[AdMob] Interstitial gösteriliyor..."), 1u);
  // With no USDT the text is the ticket part alone, so its line break comes last, escaped in the
  // log.
  EXPECT_TRUE(Logged(LogLevel::Info, "Claim başarılı: 1 tickets\\n"));
  SetAdsSdk(nullptr);
}

}  // namespace
}  // namespace kestrova::testing
