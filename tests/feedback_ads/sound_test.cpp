/*
 * Checks which sounds popups and clicks play, and when they stay silent. A recording output stands
 * in for the speaker, and the tests compare the names of the clips that reach it. Popups go
 * through the SoundManager, which has its own mute, while clicks come from a UIClickSoundManager
 * that listens to listed buttons and toggles; both obey the same stored setting. The last test
 * examines the samples of the clips themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Scripts/feedback/SoundClips.h"
#include "Scripts/feedback/SoundManager.h"
#include "Scripts/feedback/UIClickSoundManager.h"
#include "tests/support/app_fixture.h"

namespace kestrova::testing {
namespace {

class SoundTest : public AppFixture {
 protected:
  SoundTest() { SetAudioOutput(&audio); }
  // Clears the global pointer before the recorder it refers to is destroyed.
  ~SoundTest() override { SetAudioOutput(nullptr); }

  // Does not step the engine, so a caller that needs the manager started must step first;
  // AddClicks() does so itself.
  SoundManager* AddSoundManager(const char* name = "Sounds", bool withDefault = true) {
    SoundManager* m = nullptr;
    engine->Build([&] {
      GameObject* go = engine->CreateObject(name);
      auto* source = go->AddComponent<AudioSource>();
      m = go->AddComponent<SoundManager>();
      m->sfxSource = source;
      // A missing default clip leaves kinds without a clip of their own with nothing to play.
      if (withDefault) m->popupDefault = SoundClips::PopupDefault();
      m->popupInfo = SoundClips::PopupInfo();
      m->popupWarning = SoundClips::PopupWarning();
      m->popupSuccess = SoundClips::PopupSuccess();
    });
    return m;
  }
  void AddClicks() {
    engine->Build([&] {
      GameObject* ui = engine->CreateObject("UI");
      button = engine->CreateObject("Button", ui)->AddComponent<Button>();
      toggle = engine->CreateObject("Toggle", ui)->AddComponent<Toggle>();
      Button* gone = engine->CreateObject("Gone", ui)->AddComponent<Button>();
      clicks = engine->CreateObject("Clicks")->AddComponent<UIClickSoundManager>();
      clicks->clickSound = SoundClips::Click();
      // The lists hold null entries and a button destroyed below, before the click manager's first
      // step, so it has to skip both kinds.
      clicks->buttons = {nullptr, button, gone};
      clicks->toggles = {toggle, nullptr};
      engine->Destroy(&gone->gameObject());
    });
    Step();
  }
  // Lists everything since the last audio.Clear(), so a test that does not clear sees its plays
  // add up.
  std::vector<std::string> Played() const {
    std::vector<std::string> names;
    for (const auto& p : audio.plays()) names.push_back(p.clip);
    return names;
  }

  RecordingAudioOutput audio;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  UIClickSoundManager* clicks = nullptr;
};

// The whole word has to match: "infos" is not taken as "info" and falls back to the default clip,
// as the empty kind does.
TEST_F(SoundTest, TheKindPicksTheClipWhateverItsLetterCase) {
  // Turkish casing would turn "INFO" into "ınfo"; the kinds are matched by invariant rules.
  Platform().culture = Culture::Find("tr-TR");
  struct Case {
    const char* kind;
    const char* clip;
  } cases[] = {
      {"info", "popup_info"},         {"INFO", "popup_info"},        {"Warning", "popup_warning"},
      {"success", "popup_success"},   {"SUCCESS", "popup_success"},  {"default", "popup_default"},
      {"foo", "popup_default"},       {"", "popup_default"},         {"infos", "popup_default"},
  };
  SoundManager* m = AddSoundManager();
  Step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    audio.Clear();
    m->PlayPopupSound(c.kind);
    EXPECT_EQ(Played(), std::vector<std::string>{c.clip});
  }
}

TEST_F(SoundTest, WithoutADefaultClipOtherKindsAreSilent) {
  SoundManager* m = AddSoundManager("Sounds", /*withDefault=*/false);
  Step();
  m->PlayPopupSound("default");
  m->PlayPopupSound("anything");
  EXPECT_TRUE(Played().empty());
  m->PlayPopupSound("info");
  EXPECT_EQ(Played(), std::vector<std::string>{"popup_info"});
}

TEST_F(SoundTest, TheStoredSettingGovernsPopupsAndClicksAlike) {
  struct Case {
    const char* what;
    // Only a missing key or exactly 1 counts as on; 2 is treated like 0.
    int stored;  // -1: no key
    bool plays;
  } cases[] = {{"missing", -1, true}, {"on", 1, true}, {"off", 0, false}, {"other value", 2, false}};
  SoundManager* m = AddSoundManager();
  AddClicks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored < 0)
      prefs().DeleteKey("SoundEffectEnabled");
    else
      prefs().SetInt("SoundEffectEnabled", c.stored);
    // Neither manager is rebuilt between the cases, so the setting has to be read at each play and
    // not just at the start.
    audio.Clear();
    m->PlayPopupSound("success");
    button->Press();
    // Two plays are one popup and one click, so neither can ignore the setting unnoticed.
    EXPECT_EQ(Played().size(), c.plays ? 2u : 0u);
  }
}

// ToggleSound() changes only the manager's own mute, which the click manager does not look at.
TEST_F(SoundTest, MutingSilencesPopupsButNotClicks) {
  SoundManager* m = AddSoundManager();
  AddClicks();
  EXPECT_FALSE(m->IsSoundMuted());
  m->ToggleSound();
  EXPECT_TRUE(m->IsSoundMuted());
  m->PlayPopupSound("info");
  button->Press();
  EXPECT_EQ(Played(), std::vector<std::string>{"ui_click"});
  m->ToggleSound();
  m->PlayPopupSound("info");
  EXPECT_EQ(Played().back(), "popup_info");
}

TEST_F(SoundTest, PopupsOverlapAndNeedASource) {
  SoundManager* m = AddSoundManager();
  Step();
  m->PlayPopupSound("info");
  m->PlayPopupSound("warning");
  EXPECT_EQ(Played(), (std::vector<std::string>{"popup_info", "popup_warning"}));
  for (const auto& p : audio.plays()) EXPECT_FALSE(p.loop);
  m->sfxSource = nullptr;
  // Without a source the call does nothing, and the count stays at the two earlier plays.
  m->PlayPopupSound("info");
  EXPECT_EQ(Played().size(), 2u);
}

// Three plays are expected from four actions: the button, the toggle set on, and the press that
// turns it off; the last call finds it already off.
TEST_F(SoundTest, ClicksComeFromListedButtonsAndTogglesChangedByAnyone) {
  AddClicks();
  button->Press();
  toggle->SetIsOn(true);   // by code
  toggle->Press();         // by the user
  toggle->SetIsOn(false);  // no change: no event, no click
  EXPECT_EQ(Played(), (std::vector<std::string>{"ui_click", "ui_click", "ui_click"}));
}

TEST_F(SoundTest, TheFirstSoundManagerOfASceneWinsAndGoesWithTheScene) {
  // Both managers are built during one scene load, so the second finds the first in place and
  // removes itself along with its object.
  engine->RegisterScene("Loud", [&](Engine&) {
    AddSoundManager("First");
    AddSoundManager("Second");
  });
  engine->RegisterScene("Quiet", [](Engine&) {});
  engine->LoadScene("Loud");
  engine->FlushSceneLoad();
  Step();
  ASSERT_TRUE(SoundManager::Instance);
  EXPECT_EQ(SoundManager::Instance->gameObject().name(), "First");
  EXPECT_EQ(engine->FindRoot("Second"), nullptr);
  SoundManager::Instance->PlayPopupSound("info");
  EXPECT_EQ(Played().size(), 1u);

  engine->LoadScene("Quiet");
  Step();
  // The sound manager does not outlive its scene as the music manager does, and Instance tests as
  // false once its object is gone.
  EXPECT_FALSE(SoundManager::Instance);
}

TEST_F(SoundTest, EveryClipIsAShortAudibleSoundThatDoesNotClip) {
  for (auto clip : {SoundClips::PopupDefault(), SoundClips::PopupInfo(), SoundClips::PopupWarning(),
                    SoundClips::PopupSuccess(), SoundClips::Click()}) {
    ASSERT_NE(clip, nullptr);
    SCOPED_TRACE(clip->name);
    EXPECT_GT(clip->lengthSeconds(), 0.02);
    EXPECT_LT(clip->lengthSeconds(), 1.0);
    int peak = 0;
    for (int16_t s : clip->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000) << "too quiet to hear";
    // A peak at the 16-bit maximum would suggest samples cut off at the limit.
    EXPECT_LT(peak, 32767) << "clipped";
    // It starts and ends near silence, so it does not pop.
    EXPECT_LT(std::abs(clip->samples.front()), 200);
    // 200 is about 0.6 percent of full scale, small enough for a jump to or from silence.
    EXPECT_LT(std::abs(clip->samples.back()), 200);
  }
}

}  // namespace
}  // namespace kestrova::testing
