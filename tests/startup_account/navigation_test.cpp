/*
 * Drives scene changes, popups, clipboard copying and pasting, site links and the mini game
 * launch, and checks what each leaves behind. Some tests open the regular scenes and press objects
 * by their path. Others call buttonScript handlers directly in popupScene, a small scene built by
 * OpenPopupScene. Results are read from the active scene, the shown objects, the stored
 * preferences and the fake device. Scene loads take effect only after later frames, so the number
 * of Step calls between a press and a check matters.
 */
#include <gtest/gtest.h>

#include "Scripts/startup/HomeController.h"
#include "Scripts/startup/buttonScript.h"
#include "scenes/SceneKit.h"
#include "tests/startup_account/account_fixture.h"

namespace kestrova::testing {
namespace {

using Handler = void (buttonScript::*)();
using PopupField = Ref<GameObject> buttonScript::*;

class NavigationTest : public AccountTest {
 protected:
  // Searches the engine on every call, so call it after the scene holding the component is open.
  // The tests keep the returned pointer only while popupScene stays loaded.
  buttonScript* Buttons() const { return engine->FindObjectOfType<buttonScript>(); }

  // A scene with one buttonScript whose every popup is a hidden object under the canvas, and the
  // withdrawal and wallet inputs.
  void OpenPopupScene() {
    // Registration has to come before the Open below, which finds the scene by this name.
    engine->RegisterScene("popupScene", [](Engine& e) {
      using namespace scenekit;
      GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
      auto* b = Node(e, canvas, "Buttons", {})->AddComponent<buttonScript>();
      // Each pair ties a member pointer to an object name: the first makes b->winPopup the object
      // at "Canvas/Win". PopupHandlersShowAndHideTheirObject builds its paths from the same names,
      // so rename an object in both places.
      for (auto [field, name] : std::initializer_list<std::pair<PopupField, const char*>>{
               {&buttonScript::winPopup, "Win"},         {&buttonScript::joinPopup, "Join"},
               {&buttonScript::depositPopup, "Deposit"}, {&buttonScript::withdrawPopup, "Withdraw"},
               {&buttonScript::msgBox, "MsgBox"},        {&buttonScript::winnersPopup, "Winners"},
               {&buttonScript::editWallet, "EditWallet"}, {&buttonScript::myDraws, "MyDraws"},
               {&buttonScript::myHistory, "MyHistory"},  {&buttonScript::myRefs, "MyRefs"},
               {&buttonScript::settings, "Settings"}})
        b->*field = Panel(e, canvas, name, {0, 0, 100, 100}, palette::kPanel, false);
      b->amountInput = MakeInput(e, canvas, "Amount", "", {0, 0, 100, 40});
      b->addressInput = MakeInput(e, canvas, "Address", "", {0, 50, 100, 40});
      b->statusText = Label(e, canvas, "Status", "", {0, 100, 100, 40});
      b->lidTxt = Label(e, canvas, "Lid", "", {0, 150, 100, 40});
      b->walletAddrTxt = MakeInput(e, canvas, "WalletAddress", "", {0, 200, 100, 40});
    });
    Open("popupScene");
  }
};

TEST_F(NavigationTest, EveryLoadedSceneNameIsInTheBuildList) {
  Open("BootScene");
  EXPECT_EQ(engine->SceneNameAt(0), "BootScene");
  // MainScene and mainScene are separate entries, as are profileScene and ProfileScene. The wallet
  // scene is spelled with three l's, and the two-l spelling is expected to give -1.
  for (const char* name : {"infoScene", "loginScene", "MainScene", "mainScene", "registerScene", "ticketScene",
                           "wallletScene", "profileScene", "ProfileScene", "winnerScene", "missionScene",
                           "FlappyGameMainMenu", "FlappyGame"}) {
    SCOPED_TRACE(name);
    EXPECT_GE(engine->BuildIndexOf(name), 0);
  }
  // Names differ by letter case: the wrong case is not a scene.
  EXPECT_EQ(engine->BuildIndexOf("walletScene"), -1);
  EXPECT_EQ(engine->BuildIndexOf("Mainscene"), -1);
}

TEST_F(NavigationTest, BarButtonsLoadTheirScenesInTheBackground) {
  struct Case {
    const char* button;
    const char* scene;
  };
  const Case cases[] = {
      {"HomeButton", "mainScene"},      {"TicketButton", "ticketScene"},   {"MissionsButton", "missionScene"},
      {"WinnersButton", "winnerScene"}, {"WalletButton", "wallletScene"}, {"ProfileButton", "profileScene"},
  };
  // The first case still proves a change of scene, because HomeButton leads to mainScene, a
  // different name from MainScene.
  Open("MainScene");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The cases form a chain: each press happens in the scene that the previous case loaded, so
    // this has to be read anew on every pass.
    const std::string from = Scene();
    ASSERT_TRUE(Press(std::string("Canvas/NavigationBar/") + c.button));
    Step();
    EXPECT_EQ(Scene(), from);  // a background load is applied a frame later
    Step();
    EXPECT_EQ(Scene(), c.scene);
    // Every scene the bar leads to has the bar again.
    EXPECT_TRUE(Shown("Canvas/NavigationBar"));
  }
}

TEST_F(NavigationTest, RegisterLoadsTheRegistrationScene) {
  OpenPopupScene();
  Buttons()->register_();
  LetSceneLoad();
  EXPECT_EQ(Scene(), "registerScene");
  EXPECT_TRUE(Shown("Canvas/EmailStep"));
}

TEST_F(NavigationTest, PopupHandlersShowAndHideTheirObject) {
  struct Case {
    const char* object;
    Handler open;
    Handler close;
  };
  const Case cases[] = {
      {"Win", &buttonScript::winPopupOpen, &buttonScript::closeWinPopup},
      {"Join", &buttonScript::joinPopupOpen, &buttonScript::closejoinPopup},
      {"Deposit", &buttonScript::depositPopupOpen, &buttonScript::closeDepositPopup},
      {"Withdraw", &buttonScript::withdrawPopupOpen, &buttonScript::closeWithdrawPopup},
      {"MsgBox", &buttonScript::msgBoxOpen, &buttonScript::closeMsgBox},
      {"MyRefs", &buttonScript::myrefsOpen, &buttonScript::closeMMyrefs},
      {"Winners", &buttonScript::winnersPopupOpen, &buttonScript::closeWinnersPopup},
      {"EditWallet", &buttonScript::editWalletOpen, &buttonScript::closeEditWallet},
      {"MyDraws", &buttonScript::myDrawsOpen, &buttonScript::closeMyDraws},
      {"MyHistory", &buttonScript::myHistoryOpen, &buttonScript::closeMyHistory},
      {"Settings", &buttonScript::settingsOpen, &buttonScript::closeSettings},
  };
  OpenPopupScene();
  buttonScript* b = Buttons();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    const std::string path = std::string("Canvas/") + c.object;
    (b->*c.open)();
    EXPECT_TRUE(Shown(path));
    // With one popup open, all the others must be hidden, which catches a handler wired to the
    // wrong object.
    for (const Case& other : cases) {
      // Compares addresses, which works because both loops bind references to elements of the same
      // array. With copies no entry would match itself, and the popup just opened would be
      // expected hidden.
      if (&other == &c) continue;
      EXPECT_FALSE(Shown(std::string("Canvas/") + other.object)) << other.object;
    }
    (b->*c.close)();
    EXPECT_FALSE(Shown(path));
  }
  EXPECT_EQ(Scene(), "popupScene");

  // A copy without a popup set ignores its handlers.
  b->joinPopup = nullptr;
  // Only the member is cleared; the object itself stays under the canvas, hidden by its last
  // close, so the path can still be checked.
  b->joinPopupOpen();
  EXPECT_FALSE(Shown("Canvas/Join"));
}

TEST_F(NavigationTest, OpeningTheWithdrawalPopupAlwaysStartsEmpty) {
  prefs().SetInt("withdraw_enabled", 1);  // the server's settings allow withdrawals
  Open("wallletScene");
  const std::string popup = "Canvas/WithdrawPopup";
  // The first pass checks the popup as the scene builds it. The second checks that opening clears
  // the values the first pass typed in before closing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(Press("Canvas/WithdrawButton"));
    EXPECT_TRUE(Shown(popup));
    EXPECT_EQ(TextOf(popup + "/AmountInput"), "");
    EXPECT_EQ(TextOf(popup + "/AddressInput"), "");
    EXPECT_EQ(TextOf(popup + "/StatusText"), "");
    // A previous attempt leaves its values behind.
    Get<InputField>(popup + "/AmountInput")->SetText("12.5");
    Get<InputField>(popup + "/AddressInput")->SetText("TXyz");
    Get<Text>(popup + "/StatusText")->text = "Insufficient balance.";
    ASSERT_TRUE(Press(popup + "/CloseButton"));
    EXPECT_FALSE(Shown(popup));
  }
}

TEST_F(NavigationTest, CopyingTheUserIdPutsOnlyTheIdOnTheClipboard) {
  struct Case {
    const char* label;
    std::optional<std::string> copied;  // nullopt: the clipboard is not touched
  };
  // The prefix "lid: " is removed wherever it occurs and as often as it occurs, so "user lid: 9"
  // becomes "user 9" and "lid: lid: 7" becomes "7". Matching is case-sensitive, so "Lid: 5" is
  // copied unchanged. An empty label copies nothing.
  const Case cases[] = {
      {"lid: 12345", "12345"}, {"12345", "12345"}, {"lid: lid: 7", "7"}, {"user lid: 9", "user 9"},
      {"Lid: 5", "Lid: 5"},    {"", std::nullopt},
  };
  OpenPopupScene();
  buttonScript* b = Buttons();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    device->SetClipboard("before");
    // Counted after the seeding above, so only writes made by the handler add to it.
    const size_t writes = device->clipboardWrites().size();
    b->lidTxt->text = c.label;
    b->CopyTextToClipboardWithToast();
    EXPECT_EQ(device->GetClipboard(), c.copied.value_or("before"));
    // The optional is tested for presence, not content: exactly one more write when a value is
    // expected, none for nullopt.
    EXPECT_EQ(device->clipboardWrites().size(), writes + (c.copied ? 1 : 0));
  }
  // A missing label must act like an empty one. The clipboard still holds "before" because the
  // last case writes nothing; adding a copying case after it would break the check below.
  b->lidTxt = nullptr;
  b->CopyTextToClipboardWithToast();
  EXPECT_EQ(device->GetClipboard(), "before");
  EXPECT_FALSE(LoggedContaining("Copied"));  // no toast, no status text
}

TEST_F(NavigationTest, CopyButtonOfTheProfileCopiesTheShownId) {
  // Both values are stored before the scene opens, so the label can show the id as soon as it is
  // checked.
  prefs().SetString("email", "ann@example.com");
  prefs().SetString("lid", "L-77");
  Open("profileScene");
  EXPECT_EQ(TextOf("Canvas/ProfileCard/LidText"), "lid: L-77");
  ASSERT_TRUE(Press("Canvas/ProfileCard/CopyLidButton"));
  EXPECT_EQ(device->GetClipboard(), "L-77");
}

TEST_F(NavigationTest, PastingFillsTheWalletAddressFromTheClipboard) {
  struct Case {
    const char* clipboard;
    const char* before;
    const char* after;
  };
  // Pasting replaces the text instead of appending to it: "TNew" over "TOld" gives "TNew". An
  // empty clipboard empties the field.
  const Case cases[] = {{"TAddr123", "", "TAddr123"}, {"TNew", "TOld", "TNew"}, {"", "TOld", ""}};
  prefs().SetInt("withdraw_enabled", 1);
  Open("wallletScene");
  ASSERT_TRUE(Press("Canvas/WithdrawButton"));
  const std::string input = "Canvas/WithdrawPopup/AddressInput";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    device->SetClipboard(c.clipboard);
    // Set after the popup is opened, since opening it clears this field.
    Get<InputField>(input)->SetText(c.before);
    ASSERT_TRUE(Press("Canvas/WithdrawPopup/PasteButton"));
    EXPECT_EQ(TextOf(input), c.after);
  }
}

TEST_F(NavigationTest, SitePagesOpenInTheBrowser) {
  // The address ends in a slash, and the expected links must not contain a doubled one.
  settings.website_url = "https://kestrova.example/";
  Open("profileScene");
  ASSERT_TRUE(Press("Canvas/ReportErrorButton"));
  ASSERT_TRUE(Press("Canvas/ClaimButton"));
  // Comparing the whole list also checks the order of the two pages and that nothing else was
  // opened.
  EXPECT_EQ(device->openedUrls(), (std::vector<std::string>{"https://kestrova.example/report-error.html",
                                                            "https://kestrova.example/claim_reward.html"}));
}

TEST_F(NavigationTest, TheMiniGameLaunchStoresTheSceneToReturnTo) {
  for (const char* from : {"MainScene", "mainScene", "ticketScene"}) {
    SCOPED_TRACE(from);
    // Without this, the index left by the previous pass would hide a press that stores nothing;
    // now such a press reads back as -1.
    prefs().DeleteKey("PreviousSceneIndex");
    Open(from);
    const int index = engine->BuildIndexOf(from);
    ASSERT_TRUE(Press("Canvas/NavigationBar/PlayButton"));
    // Read before the next Step, so the index must be stored during the press itself, while the
    // starting scene is still active.
    EXPECT_EQ(prefs().GetInt("PreviousSceneIndex", -1), index);
    Step();  // loaded at once: at the end of this frame
    EXPECT_EQ(Scene(), "FlappyGameMainMenu");

    // Leaving the play scene returns to that build index.
    ASSERT_TRUE(Press("Canvas/MenuCard/PlayButton"));
    Advance(1);  // the loading panel's short waits
    ASSERT_EQ(Scene(), "FlappyGame");
    // Shows the panel directly instead of playing a round until it appears, so that its BackButton
    // can be pressed.
    Object("Canvas/GameOverPanel")->SetActive(true);
    ASSERT_TRUE(Press("Canvas/GameOverPanel/BackButton"));
    Step();
    EXPECT_EQ(engine->activeSceneIndex(), index);
    EXPECT_EQ(Scene(), from);
  }
  // Pins the position itself. The preference holds a bare index, so moving MainScene in the build
  // list would make an already stored 3 lead to a different scene.
  EXPECT_EQ(engine->BuildIndexOf("MainScene"), 3);
}

}  // namespace
}  // namespace kestrova::testing
