// The mini-game's menu and its held background load, the won-tickets popup and the unsigned
// ticket update client.
#include "Scripts/ads/InterstitialAdManager.h"
#include "Scripts/feedback/SoundClips.h"
#include "Scripts/feedback/SoundManager.h"
#include "Scripts/miniGame1/MainMenuController.h"
#include "Scripts/miniGame1/TicketPopup.h"
#include "Scripts/miniGame1/TicketUpdater.h"
#include "Scripts/session/userDataScript.h"
#include "tests/minigame/minigame_fixture.h"

namespace kestrova::testing {
namespace {

using MenuAndPopup = MiniGameTest;

// The play scene's builder runs when that scene is activated, so the time it notes is the moment
// of the switch; -1 means not yet.
TEST_F(MenuAndPopup, TheMenuLoadsThePlaySceneBehindItsPanelAndActivatesItLate) {
  MainMenuController* menu = nullptr;
  GameObject* panel = nullptr;
  double activatedAt = -1;
  engine->RegisterScene("Menu", [&](Engine& e) {
    panel = e.CreateObject("LoadingPanel");
    panel->SetActive(false);
    // The pointers are set anew by each load of the scene and are good only while that scene
    // lives.
    menu = e.CreateObject("Menu")->AddComponent<MainMenuController>();
    menu->loadingPanel = panel;
  });
  engine->RegisterScene("FlappyGame", [&](Engine& e) { activatedAt = e.time(); });
  engine->RegisterScene("mainScene", [](Engine&) {});
  engine->LoadScene("Menu");
  engine->FlushSceneLoad();
  Step();
  const double pressedAt = engine->time();
  menu->StartGame();  // no interstitial gate alive: at once
  EXPECT_TRUE(panel->activeSelf());
  // Ends at the switch, or after 3 s if it never comes, which the assertion below then reports.
  while (activatedAt < 0 && engine->time() < pressedAt + 3) {
    Step();
    // Asked again because the step may just have switched scenes, and the panel went away with the
    // menu.
    if (activatedAt < 0) {
      ASSERT_EQ(engine->activeSceneName(), "Menu");
      EXPECT_TRUE(panel->activeSelf());
    }
  }
  ASSERT_GE(activatedAt, 0);
  // 0.3 s before the load starts, at least one frame to reach 0.9, then 0.2 s more.
  EXPECT_GE(activatedAt - pressedAt, 0.5 + 1.0 / 60 - 1e-6);
  EXPECT_LT(activatedAt - pressedAt, 0.6);
  EXPECT_EQ(engine->activeSceneName(), "FlappyGame");

  // The menu has to be loaded again, as the earlier one is gone. The step runs the builder, and
  // only after it does `menu` point to the new object.
  engine->LoadScene("Menu");
  Step();
  menu->ExitGame();
  Step();
  EXPECT_EQ(engine->activeSceneName(), "mainScene");
}

// Gives the popup tests a scene in which the sounds can be recorded and where several popups may
// compete for the same stored count.
class TicketPopupTest : public MiniGameTest {
 protected:
  // A scene part with a sound manager and `popups` won-tickets popups, started.
  std::vector<TicketPopup*> BuildPopups(int popups = 1) {
    std::vector<TicketPopup*> out;
    // Panels, texts and sounds are all connected within the build, before the frame that follows,
    // since a popup reads the stored count at its start and may need them right away.
    engine->Build([&] {
      GameObject* sound = engine->CreateObject("Sound");
      auto* manager = sound->AddComponent<SoundManager>();
      manager->sfxSource = sound->AddComponent<AudioSource>();
      manager->popupWarning = SoundClips::PopupWarning();
      manager->popupDefault = SoundClips::PopupDefault();
      for (int i = 0; i < popups; ++i) {
        auto* p = engine->CreateObject("TicketPopup")->AddComponent<TicketPopup>();
        p->popupPanel = engine->CreateObject("Panel");
        // Hidden at first, so that a visible panel can only be the popup's doing.
        p->popupPanel->SetActive(false);
        p->messageText = engine->CreateObject("Message", p->popupPanel.get())->AddComponent<Text>();
        out.push_back(p);
      }
    });
    Step();
    return out;
  }
};

// Only a count above zero is announced and removed. A stored 0 shows nothing and stays stored,
// which is why absent and zero are separate cases.
TEST_F(TicketPopupTest, TheStoredCountIsAnnouncedOnceAndConsumedAtStart) {
  struct Case {
    const char* name;
    std::optional<int> stored;
    bool shown;
  } cases[] = {{"absent", std::nullopt, false}, {"zero", 0, false}, {"five", 5, true}};
  for (const Case& c : cases) {
    // The zero case leaves its key behind, so each case starts by removing it.
    prefs().DeleteKey("FlappyReward");
    if (c.stored) prefs().SetInt("FlappyReward", *c.stored);
    audio.Clear();
    TicketPopup* popup = BuildPopups().front();
    EXPECT_EQ(popup->popupPanel->activeSelf(), c.shown) << c.name;
    if (c.shown) {
      EXPECT_EQ(popup->messageText->text, "You won 5 tickets in the Dorado Rivadi game!");
      EXPECT_EQ(Sounds(), (std::vector<std::string>{"popup_warning"}));
      // The key is gone while the panel is still open, so another start would not announce the
      // same tickets again.
      EXPECT_FALSE(prefs().HasKey("FlappyReward"));
      popup->HideMessage();
      EXPECT_FALSE(popup->popupPanel->activeSelf());
    } else {
      EXPECT_TRUE(Sounds().empty()) << c.name;
      EXPECT_EQ(prefs().HasKey("FlappyReward"), c.stored.has_value()) << c.name << ": the key is left alone";
    }
    // Objects of an earlier case would otherwise live on beside the new popup and its sound
    // manager.
    for (GameObject* root : engine->Roots()) engine->Destroy(root);  // the next case is a new scene
    Step();
  }
}

// The two additions sum to 2 + 3 = 5 in one key. The first popup takes the key, so the second
// finds nothing to announce and the sound plays once.
TEST_F(TicketPopupTest, TwoRunsAreAnnouncedTogetherAndTwoPopupsShowOne) {
  AddFlappyReward(2);
  AddFlappyReward(3);
  auto popups = BuildPopups(2);
  EXPECT_TRUE(popups[0]->popupPanel->activeSelf());
  EXPECT_EQ(popups[0]->messageText->text, "You won 5 tickets in the Dorado Rivadi game!");
  EXPECT_FALSE(popups[1]->popupPanel->activeSelf());
  EXPECT_EQ(Count("popup_warning"), 1);
}

// With the gate alive the popup waits for an ad before it opens. Hiding its object during that
// wait must neither lose the announcement nor repeat it afterwards.
TEST_F(TicketPopupTest, HiddenWhileItsAdPlaysThePopupStillOpens) {
  engine->Build([&] { engine->CreateObject("Gate")->AddComponent<InterstitialAdManager>(); });
  Step();
  Advance(1);  // the gate has an ad loaded
  // Stored before the popup is built, because the count is read at the start.
  AddFlappyReward(4);
  TicketPopup* popup = BuildPopups().front();
  EXPECT_FALSE(popup->popupPanel->activeSelf());  // the ad first
  // The popup's object is hidden while the ad plays and shown again after it.
  popup->gameObject().SetActive(false);
  // Long enough for the ad to finish while the popup's object is still inactive.
  Advance(2);
  popup->gameObject().SetActive(true);
  Step();
  EXPECT_TRUE(popup->popupPanel->activeSelf());
  EXPECT_EQ(popup->messageText->text, "You won 4 tickets in the Dorado Rivadi game!");
  popup->HideMessage();
  EXPECT_FALSE(popup->popupPanel->activeSelf());
  // One sound for the whole sequence: showing the object again does not announce the tickets a
  // second time.
  EXPECT_EQ(Count("popup_warning"), 1);
}

using TicketUpdaterTest = MiniGameTest;

// Zero and negative counts stop before any request. For 3 tickets the refused request is sent
// once, its status line is logged as an error and the reply's body as information.
TEST_F(TicketUpdaterTest, NothingIsSentForNoTicketsAndAFailureIsOnlyLogged) {
  constexpr const char* kUpdate = "/kestrova/updateTickets.php";
  server.On("POST", kUpdate, Reply::Json(R"({"status":"error","message":"disabled"})", 403));
  TicketUpdater* updater = nullptr;
  engine->Build([&] { updater = engine->CreateObject("Updater")->AddComponent<TicketUpdater>(); });
  Step();
  updater->UpdateTicket("a@x.com", "L1", 0);
  updater->UpdateTicket("a@x.com", "L1", -1);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(server.RequestsTo(kUpdate).empty());

  // The quote in the address must arrive escaped in the body, which is compared as raw text.
  updater->UpdateTicket("a\"b@x.com", "L1", 3);
  ASSERT_TRUE(Settle());
  auto sent = server.RequestsTo(kUpdate);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"email":"a\"b@x.com","lid":"L1","ticket":3})");
  EXPECT_EQ(sent[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].Header("X-Auth-Key"), settings.app_key);
  EXPECT_TRUE(Logged(LogLevel::Error, "API Hatası: HTTP/1.1 403 Forbidden"));
  EXPECT_TRUE(Logged(LogLevel::Info, R"(Sunucu cevabı: {"status":"error","message":"disabled"})"));
  // The line logged on success must not appear after a refusal.
  EXPECT_FALSE(LoggedContaining("Ticket güncellendi"));
}

// An accepted update makes the profile component fetch the user's data again, so that its ticket
// count can follow the server.
TEST_F(TicketUpdaterTest, ASuccessRefreshesTheProfile) {
  server.On("POST", "/kestrova/updateTickets.php", Reply::Json(R"({"status":"success"})"));
  server.On("POST", "/kestrova/get_user_data.php", Reply::Json(R"({"status":"success","ticket":9})"));
  TicketUpdater* updater = nullptr;
  engine->Build([&] {
    engine->CreateObject("Profile")->AddComponent<userDataScript>();
    updater = engine->CreateObject("Updater")->AddComponent<TicketUpdater>();
  });
  Step();
  ASSERT_TRUE(Settle());
  // The profile has already fetched once or more by itself. Counting after it has settled leaves
  // just the fetch caused by the update as the difference.
  const size_t before = server.RequestsTo("/kestrova/get_user_data.php").size();
  updater->UpdateTicket("ayla@example.com", "L1", 2);
  // Two waits, one for the answer to the update and one for the profile request that follows from
  // it.
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Logged(LogLevel::Info, R"(Ticket güncellendi: {"status":"success"})"));
  EXPECT_EQ(server.RequestsTo("/kestrova/get_user_data.php").size(), before + 1);
}

}  // namespace
}  // namespace kestrova::testing
