/*
 * Builds the introduction: a fixed table of texts becomes a stack of slides in one place, which a
 * single controller receives in table order. The last slide also carries the two consent toggles
 * and the links to the documents they refer to. The controller is created first, so that slides,
 * toggles and buttons can be handed to it as they are made.
 */
#include "Scripts/startup/IntroSlidesController.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

struct SlideText {
  const char* name;
  const char* mark;
  const char* title;
  const char* body;
};

// The order here is the order of the slides, and whichever entry is last gets the consent
// controls. Its body text ends at y = 490, just above the first toggle at 520.
const SlideText kSlides[] = {
    {"WelcomeSlide", "🎟", "Welcome to Kestrova",
     "Kestrova is a raffle app: earn tickets, join prize raffles and win. Your account, tickets and "
     "balance are kept safe on our server."},
    {"TicketsSlide", "🎫", "Earn tickets",
     "Play the mini-game, watch rewarded videos and complete daily missions to collect tickets. "
     "Invite friends with your referral code for more."},
    {"RafflesSlide", "🏆", "Join raffles",
     "Spend tickets to enter daily, weekly and monthly raffles. Follow the countdown, see your "
     "entries and check the winners."},
    {"WalletSlide", "💰", "Your wallet",
     "Prizes in USDT go to your wallet. Deposit to your personal address, request withdrawals and "
     "follow every transaction."},
};

// A slide is 800 high, which leaves the area below it to the Next and Start buttons at y = 840.
GameObject* Slide(Engine& e, GameObject* canvas, const SlideText& s) {
  GameObject* slide = Node(e, canvas, s.name, {0, 0, kWidth, 800});
  Label(e, slide, "Mark", s.mark, {0, 120, kWidth, 120}, 96, palette::kAccent);
  Label(e, slide, "Title", s.title, {30, 270, 480, 60}, 36, palette::kAccent, FontStyle::Bold);
  Label(e, slide, "Body", s.body, {40, 340, 460, 150}, 22, palette::kText);
  return slide;
}

}  // namespace

void BuildInfoScene(Engine& e) {
  GameObject* canvas = Panel(e, nullptr, "Canvas", {0, 0, kWidth, kHeight}, palette::kBackground);
  auto* intro = Node(e, canvas, "IntroSlidesController", {})->AddComponent<IntroSlidesController>();
  AddNotificationPermissionRequest(e);

  GameObject* last = nullptr;
  for (const SlideText& s : kSlides) {
    last = Slide(e, canvas, s);
    intro->slides.push_back(last);
  }

  // The consent sits on the last slide, under its text.
  Toggle* privacy = MakeToggle(e, last, "AgreePrivacyToggle", "I agree to the Privacy Policy", {60, 520, 420, 48});
  Toggle* terms = MakeToggle(e, last, "AgreeTermsToggle", "I agree to the Terms of Service", {60, 580, 420, 48});
  Button* privacyButton = MakeButton(e, last, "PrivacyPolicyButton", "Privacy Policy", {40, 660, 220, 52}, palette::kPanel);
  privacyButton->onClick.Bind([intro] { intro->OpenPrivacyPolicy(); });
  Button* termsButton = MakeButton(e, last, "TermsButton", "Terms of Service", {280, 660, 220, 52}, palette::kPanel);
  termsButton->onClick.Bind([intro] { intro->OpenTermsOfService(); });
  // Both link labels on one line each.
  for (Button* link : {privacyButton, termsButton})
    if (Text* label = ButtonLabel(link)) label->fontSize = 20;

  // Next and Start share one rectangle, so only one should be visible at a time. They hang on the
  // canvas, not on a slide, and so stay when slides change.
  intro->nextButton = MakeButton(e, canvas, "NextButton", "Next", {170, 840, 200, 64});
  intro->startButton = MakeButton(e, canvas, "StartButton", "Start", {170, 840, 200, 64}, palette::kAccent);
  intro->agreePrivacyToggle = privacy;
  intro->agreeTermsToggle = terms;
}

}  // namespace kestrova::scenes
