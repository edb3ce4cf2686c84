// A signed-in user's counted actions complete a daily mission; the user claims it behind the
// interstitial ad on the missions screen and sees the tickets on the profile, against the
// stand-in backend with its demo data.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/session/MissionReporter.h"
#include "backend/server.h"
#include "platform/standins/ads_sdk.h"
#include "tests/journeys/backend_journey.h"

namespace kestrova::testing {
namespace {

constexpr const char* kRows = "Canvas/MissionList/ListArea/ListView/Content";

class MissionJourney : public DemoUserJourney {
 protected:
  MissionJourney() : DemoUserJourney(5) { prefs().SetInt("dailyMissionPopupShown", 1); }

  GameObject* Row(const std::string& title) const {
    GameObject* content = Object(kRows);
    if (!content) return nullptr;
    for (GameObject* row : content->children())
      if (row->alive() && row->FindChild("missionTitle")->GetComponent<Text>()->text == title) return row;
    return nullptr;
  }
  static std::string Child(GameObject* row, const char* name) { return row->FindChild(name)->GetComponent<Text>()->text; }
  static Button* Claim(GameObject* row) { return row->FindChild("ClaimBtn")->GetComponent<Button>(); }
};

TEST_F(MissionJourney, ReportedActionsCompleteAMissionThatTheUserClaims) {
  LoadScene("BootScene");
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "MainScene"; }));
  ASSERT_TRUE(Settle());

  // The missions screen before: the ad mission is still to do.
  ASSERT_TRUE(Press("Canvas/NavigationBar/MissionsButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "missionScene"; }));
  ASSERT_TRUE(Settle());
  GameObject* row = Row("Watch 3 Ads");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Child(row, "missionTarget"), "0 / 3");
  EXPECT_EQ(Child(row, "prizeTxt"), "0.05 USDT\n2 Tickets");
  EXPECT_FALSE(Claim(row)->interactable);
  EXPECT_EQ(TextOf("Canvas/Summary/TicketText"), "150");

  // Three watched ads, reported as the ad screen reports them.
  auto* host = engine->FindObjectOfType<MissionReporter>();
  ASSERT_NE(host, nullptr);
  for (int i = 0; i < 3; ++i) host->StartCoroutine(MissionReporter::Instance->ReportAction("watch_ad", "", 1));
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(LoggedContaining("Mission Watch 3 Ads: 3/3 (completed)"));

  // Back on the missions screen the mission can be claimed.
  ASSERT_TRUE(Press("Canvas/NavigationBar/HomeButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "mainScene"; }));
  ASSERT_TRUE(Press("Canvas/NavigationBar/MissionsButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "missionScene"; }));
  ASSERT_TRUE(Settle());
  row = Row("Watch 3 Ads");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Child(row, "missionTarget"), "3 / 3");
  ASSERT_TRUE(Claim(row)->interactable);

  // The claim goes behind the interstitial ad.
  ASSERT_TRUE(Claim(row)->Press());
  Step();
  ASSERT_TRUE(Shown("InterstitialAdOverlay"));
  Advance(2.5);
  EXPECT_FALSE(Shown("InterstitialAdOverlay"));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(RunUntil([&] { return LoggedContaining("Mission Complete 3 Daily Missions: 1/3"); }));
  ASSERT_TRUE(Settle());
  Step();
  EXPECT_TRUE(Logged(LogLevel::Info, "Claim başarılı: 2 tickets\\n0.0500 USDT"));
  EXPECT_EQ(backend->UserTickets(kLid), 152);
  EXPECT_EQ(TextOf("Canvas/Summary/TicketText"), "152");
  row = Row("Watch 3 Ads");
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(Claim(row)->interactable);
  EXPECT_TRUE(row->FindChild("checkMrk")->GetComponent<Image>()->enabled());
  EXPECT_EQ(Child(Row("Complete 3 Daily Missions"), "missionTarget"), "1 / 3");

  // The profile shows the new count.
  ASSERT_TRUE(Press("Canvas/NavigationBar/ProfileButton"));
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "profileScene"; }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TextOf("Canvas/ProfileCard/TicketText"), "152");
}

}  // namespace
}  // namespace kestrova::testing
