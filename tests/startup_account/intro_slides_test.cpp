/*
 * Pages through the onboarding slides and checks which slide and button show, when the start
 * button becomes usable, and what a start stores. Most tests use the real infoScene; one builds a
 * scene with a single slide to reach the controller's start-up case. Agreement flows from the two
 * toggles to the start button, then into two preference keys, and the start loads the sign-in
 * scene in the background.
 */
#include <gtest/gtest.h>

#include "Scripts/startup/IntroSlidesController.h"
#include "scenes/SceneKit.h"
#include "tests/startup_account/account_fixture.h"

namespace kestrova::testing {
namespace {

// The order is the paging order, because ShownSlide returns an index into this list and the tests
// compare it with the number of presses.
const char* kSlides[] = {"Canvas/WelcomeSlide", "Canvas/TicketsSlide", "Canvas/RafflesSlide", "Canvas/WalletSlide"};
const std::string kPrivacy = "Canvas/WalletSlide/AgreePrivacyToggle";
const std::string kTerms = "Canvas/WalletSlide/AgreeTermsToggle";

class IntroSlidesTest : public AccountTest {
 protected:
  // These helpers look the component up on each call, so they stay right when a test opens the
  // scene again.
  Button* start() { return Get<Button>("Canvas/StartButton"); }
  Button* next() { return Get<Button>("Canvas/NextButton"); }
  Toggle* privacy() { return Get<Toggle>(kPrivacy); }
  Toggle* terms() { return Get<Toggle>(kTerms); }
  // Returns -1 when no slide is shown. The loop goes on after a hit so that a second visible slide
  // is reported as well.
  int ShownSlide() {
    int shown = -1;
    for (int i = 0; i < 4; ++i)
      if (Shown(kSlides[i])) {
        EXPECT_EQ(shown, -1) << "two slides shown";
        shown = i;
      }
    return shown;
  }
  // Three presses lead from the first of four slides to the last, so this must be called right
  // after the scene is opened.
  void ToLastSlide() {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press("Canvas/NextButton"));
  }

  // A scene with one slide that holds both toggles, switched on before the controller starts.
  void OpenSingleSlide() {
    engine->RegisterScene("singleSlide", [](Engine& e) {
      using namespace scenekit;
      GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
      auto* intro = Node(e, canvas, "Intro", {})->AddComponent<IntroSlidesController>();
      GameObject* slide = Node(e, canvas, "OnlySlide", {0, 0, kWidth, 800});
      intro->slides = {slide};
      intro->agreePrivacyToggle = MakeToggle(e, slide, "Privacy", "privacy", {0, 0, 300, 40});
      intro->agreeTermsToggle = MakeToggle(e, slide, "Terms", "terms", {0, 50, 300, 40});
      intro->agreePrivacyToggle->SetIsOn(true);
      intro->agreeTermsToggle->SetIsOn(true);
      // Both buttons take the same place on the canvas; the controller decides which of them is
      // shown.
      intro->nextButton = MakeButton(e, canvas, "NextButton", "Next", {0, 840, 200, 60});
      intro->startButton = MakeButton(e, canvas, "StartButton", "Start", {0, 840, 200, 60});
    });
    Open("singleSlide");
  }
};

TEST_F(IntroSlidesTest, PagesForwardOnlyWithNextThenStart) {
  Open("infoScene");
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ShownSlide(), i);
    EXPECT_EQ(Shown("Canvas/NextButton"), i < 3);
    EXPECT_EQ(Shown("Canvas/StartButton"), i == 3);
    if (i < 3) {
      ASSERT_TRUE(Press("Canvas/NextButton"));
    }
  }
  // On the last slide the next button is hidden; a click reaching its handler changes nothing.
  EXPECT_FALSE(Press("Canvas/NextButton"));
  // The press above fails on the hidden button, so the handler is invoked directly to show that it
  // does not page past the end.
  next()->onClick.Invoke();
  EXPECT_EQ(ShownSlide(), 3);
  EXPECT_TRUE(Shown("Canvas/StartButton"));
}

TEST_F(IntroSlidesTest, StartButtonFollowsBothTogglesOnlyOnTheLastSlide) {
  Open("infoScene");
  EXPECT_FALSE(start()->interactable);

  // Changes made before the last slide leave the button as it is.
  privacy()->SetIsOn(true);
  terms()->SetIsOn(true);
  EXPECT_FALSE(start()->interactable);
  ASSERT_TRUE(Press("Canvas/NextButton"));
  EXPECT_FALSE(start()->interactable);

  // Reaching the last slide with both on makes it usable at once.
  ASSERT_TRUE(Press("Canvas/NextButton"));
  ASSERT_TRUE(Press("Canvas/NextButton"));
  EXPECT_TRUE(start()->interactable);

  struct Case {
    const char* toggle;
    bool privacyOn, termsOn, usable;
  };
  // The rows form a chain in which each starts from the toggles the row before left. For example,
  // "both off" follows "terms off", so only the privacy toggle is pressed.
  const Case cases[] = {
      {"privacy off", false, true, false}, {"privacy on", true, true, true}, {"terms off", true, false, false},
      {"both off", false, false, false},   {"privacy on", true, false, false}, {"terms on", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toggle);
    // A press flips a toggle, so it is made only when the state differs from the wanted one.
    if (privacy()->isOn() != c.privacyOn) {
      ASSERT_TRUE(Press(kPrivacy));
    }
    if (terms()->isOn() != c.termsOn) {
      ASSERT_TRUE(Press(kTerms));
    }
    EXPECT_EQ(start()->interactable, c.usable);
  }
}

TEST_F(IntroSlidesTest, WithASingleSlideTheStartButtonWaitsForAToggleChange) {
  OpenSingleSlide();
  EXPECT_TRUE(Shown("Canvas/StartButton"));
  EXPECT_FALSE(Shown("Canvas/NextButton"));
  // Showing the only slide at the start does not evaluate the toggles. The button is first updated
  // when a toggle changes: switching terms off keeps it unusable, switching terms on again makes
  // it usable.
  EXPECT_FALSE(Get<Button>("Canvas/StartButton")->interactable);  // although both toggles are on

  ASSERT_TRUE(Press("Canvas/OnlySlide/Terms"));
  EXPECT_FALSE(Get<Button>("Canvas/StartButton")->interactable);
  ASSERT_TRUE(Press("Canvas/OnlySlide/Terms"));
  EXPECT_TRUE(Get<Button>("Canvas/StartButton")->interactable);
}

TEST_F(IntroSlidesTest, StartStoresTheConsentAndOpensSignIn) {
  Open("infoScene");
  ToLastSlide();
  ASSERT_TRUE(Press(kPrivacy));
  ASSERT_TRUE(Press(kTerms));
  ASSERT_TRUE(Press("Canvas/StartButton"));
  EXPECT_TRUE(Logged(LogLevel::Info, "Starting Game..."));
  EXPECT_EQ(prefs().GetInt("AgreedPrivacyPolicy", -1), 1);
  EXPECT_EQ(prefs().GetInt("AgreedTerms", -1), 1);
  EXPECT_EQ(Scene(), "infoScene");  // a background load: the scene changes on a later frame
  LetSceneLoad();
  EXPECT_EQ(Scene(), "loginScene");
}

TEST_F(IntroSlidesTest, EachToggleIsStoredAsOneOrZero) {
  struct Case {
    bool privacyOn, termsOn;
    int privacy, terms;
  };
  // The row with both toggles off expects stored zeros, and the fallback of -1 below tells these
  // from keys that were not written.
  const Case cases[] = {{true, false, 1, 0}, {false, true, 0, 1}, {false, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.privacyOn << c.termsOn);
    Open("infoScene");
    ToLastSlide();
    privacy()->SetIsOn(c.privacyOn);
    terms()->SetIsOn(c.termsOn);
    // The button is not usable here; its handler is reached directly.
    start()->onClick.Invoke();
    EXPECT_EQ(prefs().GetInt("AgreedPrivacyPolicy", -1), c.privacy);
    EXPECT_EQ(prefs().GetInt("AgreedTerms", -1), c.terms);
  }
}

TEST_F(IntroSlidesTest, PolicyLinksOpenTheSitePagesInTheBrowser) {
  // The site address is set before the scene opens, and each link is expected to be this address
  // followed by its page name. Opening a link leaves both the scene and the slide as they are.
  settings.website_url = "https://kestrova.example";
  Open("infoScene");
  ToLastSlide();
  ASSERT_TRUE(Press("Canvas/WalletSlide/PrivacyPolicyButton"));
  ASSERT_TRUE(Press("Canvas/WalletSlide/TermsButton"));
  EXPECT_EQ(device->openedUrls(), (std::vector<std::string>{"https://kestrova.example/privacy_policy.html",
                                                            "https://kestrova.example/terms_of_service.html"}));
  EXPECT_EQ(Scene(), "infoScene");
  EXPECT_EQ(ShownSlide(), 3);
}

}  // namespace
}  // namespace kestrova::testing
