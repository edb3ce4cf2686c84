// A signed-in user starts the app, sees the demo raffles on the home scene, and joins one through
// the interstitial gate against the stand-in backend.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "backend/server.h"
#include "platform/standins/ads_sdk.h"
#include "tests/journeys/backend_journey.h"
#include "tests/support/fake_device.h"

namespace kestrova::testing {
namespace {

class RaffleJourney : public DemoUserJourney {
 protected:
  RaffleJourney() : DemoUserJourney(11) {}

  GameObject* Card(const std::string& title) const {
    GameObject* content = Object("Canvas/RaffleList/ListView/Content");
    if (!content) return nullptr;
    for (GameObject* card : content->children())
      if (card->alive() && card->FindChild("TitleTxt")->GetComponent<Text>()->text == title) return card;
    return nullptr;
  }
  static std::string Child(GameObject* card, const char* name) { return card->FindChild(name)->GetComponent<Text>()->text; }
};

TEST_F(RaffleJourney, ASignedInUserJoinsADemoRaffleThroughTheGate) {
  LoadScene("BootScene");
  ASSERT_TRUE(RunUntil([&] { return engine->activeSceneName() == "MainScene"; }));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(RunUntil([&] { return TextOf("Canvas/RaffleList/ListTitle") != "RAFFLES"; }));
  ASSERT_TRUE(Settle());  // the card images

  // The demo raffles, open and ended, each on its card.
  EXPECT_EQ(TextOf("Canvas/RaffleList/ListTitle"), "RAFFLES (6)");
  std::set<std::string> titles;
  for (GameObject* card : Object("Canvas/RaffleList/ListView/Content")->children()) titles.insert(Child(card, "TitleTxt"));
  EXPECT_EQ(titles, (std::set<std::string>{"Daily Ticket Raffle", "Weekly Coin Raffle", "Monthly Grand Raffle",
                                           "Phone Giveaway", "Free Welcome Raffle", "New Year Raffle"}));
  EXPECT_EQ(Child(Card("New Year Raffle"), "StatusLine1"), "Raffle Ended");
  EXPECT_FALSE(Card("New Year Raffle")->FindChild("JoinBtn")->activeSelf());
  EXPECT_EQ(Child(Card("Phone Giveaway"), "EntriesTxt"), "19 Entries");
  EXPECT_EQ(Child(Card("Monthly Grand Raffle"), "EntriesTxt"), "0/100 Users");
  EXPECT_EQ(Child(Card("Monthly Grand Raffle"), "PrizeTxt"), "250 USDT");
  EXPECT_NE(Card("Weekly Coin Raffle")->FindChild("IconImg")->GetComponent<Image>()->sprite, nullptr);
  EXPECT_EQ(Card("Free Welcome Raffle")->FindChild("IconImg")->GetComponent<Image>()->sprite, nullptr);
  EXPECT_EQ(TextOf("Canvas/Header/TicketText"), "150");
  const std::string entriesBefore = Child(Card("Weekly Coin Raffle"), "EntriesTxt");
  EXPECT_EQ(entriesBefore, "0 Entries");

  // Every card is in the list (the list scrolls; none is hidden on another page).
  GameObject* weekly = Card("Weekly Coin Raffle");
  ASSERT_TRUE(weekly->activeInHierarchy());

  // Join goes through the gate: the ad first, then the popup.
  ASSERT_TRUE(weekly->FindChild("JoinBtn")->GetComponent<Button>()->Press());
  Step();
  ASSERT_TRUE(Shown("InterstitialAdOverlay"));
  EXPECT_FALSE(Shown("Canvas/JoinPopup"));
  Advance(2.5);
  EXPECT_FALSE(Shown("InterstitialAdOverlay"));
  ASSERT_TRUE(Shown("Canvas/JoinPopup"));
  EXPECT_EQ(TextOf("Canvas/JoinPopup/Box/PlayerTicketTxt"), "150");

  ASSERT_TRUE(Press("Canvas/JoinPopup/Box/Plus10Btn"));
  ASSERT_TRUE(Press("Canvas/JoinPopup/Box/Plus1Btn"));
  EXPECT_EQ(TextOf("Canvas/JoinPopup/Box/ParticipationInfoTxt"), "Katılım hakkı: 2");
  ASSERT_TRUE(Press("Canvas/JoinPopup/Box/ConfirmBtn"));
  ASSERT_TRUE(Settle());

  // Two entries of five tickets were spent (the eleventh ticket was not).
  EXPECT_TRUE(Shown("Canvas/SuccessPopup"));
  EXPECT_EQ(TextOf("Canvas/SuccessPopup/Box/MessageTxt"), "Successfully joined \"Weekly Coin Raffle\" with 10 tickets!");
  EXPECT_EQ(backend->UserTickets(kLid), 140);
  EXPECT_EQ(TextOf("Canvas/Header/TicketText"), "140");
  EXPECT_EQ(prefs().GetInt("ticket"), 140);
  EXPECT_EQ(Child(weekly, "EntriesTxt"), "2 Entries");
  EXPECT_TRUE(LoggedContaining("Mission Join a Raffle: 1/1"));

  // The next opening reads the new balance.
  ASSERT_TRUE(Press("Canvas/SuccessPopup/Box/CloseBtn"));
  ASSERT_TRUE(weekly->FindChild("JoinBtn")->GetComponent<Button>()->Press());
  Step();
  Step();
  ASSERT_TRUE(Shown("Canvas/JoinPopup")) << "inside the interval: no ad this time";
  EXPECT_EQ(TextOf("Canvas/JoinPopup/Box/PlayerTicketTxt"), "140");
}

}  // namespace
}  // namespace kestrova::testing
