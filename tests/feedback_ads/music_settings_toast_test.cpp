/*
 * Covers the background music, the settings popup with the sound and music buttons, and the toasts
 * shown after a copy. The music tests change scenes and read the plays from a recording output;
 * the settings fixture builds on them, with controls that act on the same managers and stored
 * keys. The toast fixture wires its objects by hand and moves the clock, while the last fixture
 * drives the app's profile scene by object path. The managers are reached through static Instance
 * pointers, so creation order decides which one answers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Scripts/feedback/CopyToClipboard.h"
#include "Scripts/feedback/MusicClips.h"
#include "Scripts/feedback/MusicManager.h"
#include "Scripts/feedback/SettingsPopup.h"
#include "Scripts/feedback/SoundManager.h"
#include "Scripts/feedback/SoundMusicToggleUI.h"
#include "Scripts/feedback/ToastManager.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/script_server.h"

namespace kestrova::testing {
namespace {

// The samples are silent; tests tell clips apart by name alone.
std::shared_ptr<const AudioClip> Clip(const char* name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->samples.assign(441, 0);
  return c;
}

// Scenes of both areas; "Home" and "HomeNoFlappy" hold a music manager.
class MusicTest : public AppFixture {
 protected:
  MusicTest() {
    // The output is kept by address. The destructor clears it before the audio member is
    // destroyed, so nothing is left pointing at a dead recorder.
    SetAudioOutput(&audio);
    auto withMusic = [this](bool flappy) {
      // The returned builder runs at each later load of its scene, so it holds its own copy of the
      // flag; a reference to the parameter would dangle by then.
      return [this, flappy](Engine& e) {
        auto* m = e.CreateObject("MusicManager")->AddComponent<MusicManager>();
        m->mainMenuMusic = main;
        if (flappy) m->flappyGameMusic = game;
      };
    };
    engine->RegisterScene("Home", withMusic(true));
    engine->RegisterScene("HomeNoFlappy", withMusic(false));
    // "flappygame" differs from "FlappyGame" only in case, to show that scene names are compared
    // exactly.
    for (const char* name : {"Other", "FlappyGameMainMenu", "FlappyGame", "flappygame"}) engine->RegisterScene(name, [](Engine&) {});
  }
  ~MusicTest() override { SetAudioOutput(nullptr); }

  // The flush carries out the requested load at once, and the step then gives the new scene's
  // components a frame before the test looks at them.
  void Go(const std::string& scene) {
    engine->LoadScene(scene);
    engine->FlushSceneLoad();
    Step();
  }
  MusicManager& Music() { return *MusicManager::Instance; }
  // The plays since the last call, as "clip@volume".
  std::vector<std::string> NewPlays() {
    // Reading empties the recorder, so a bare call also serves to discard earlier plays.
    std::vector<std::string> out;
    for (const auto& p : audio.plays()) {
      EXPECT_TRUE(p.loop);
      // The volume becomes a whole percentage, rounded by adding a half: 0.25 gives 25.5, cut to
      // 25.
      out.push_back(p.clip + "@" + std::to_string(static_cast<int>(p.volume * 100 + 0.5f)));
    }
    audio.Clear();
    return out;
  }
  using Plays = std::vector<std::string>;

  RecordingAudioOutput audio;
  std::shared_ptr<const AudioClip> main = Clip("main");
  std::shared_ptr<const AudioClip> game = Clip("flappy");
};

TEST_F(MusicTest, FirstRunPlaysTheAppClipAtAQuarterVolume) {
  Go("Home");
  EXPECT_EQ(NewPlays(), Plays{"main@25"});
  EXPECT_FLOAT_EQ(Music().GetVolume(), 0.25f);
  EXPECT_FALSE(Music().IsMuted());
  // The quarter volume is a default that is read, not written, so the key is still absent.
  EXPECT_FALSE(prefs().HasKey(MusicManager::VolumeKey));
}

TEST_F(MusicTest, AreasByExactSceneName) {
  Go("Home");
  NewPlays();
  // Inside this test the name hides the Step() function, which is still reached through Go().
  struct Step {
    const char* scene;
    Plays plays;  // started on arrival: a restart from the beginning
  } steps[] = {
      {"Other", {}},
      {"FlappyGameMainMenu", {"flappy@25"}},
      {"FlappyGame", {}},  // the same area: the music goes on
      {"flappygame", {"main@25"}},  // another name in another case is the app area
      {"Home", {}},  // its second music manager removes itself
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.scene);
    Go(s.scene);
    EXPECT_EQ(NewPlays(), s.plays);
  }
  EXPECT_EQ(engine->FindObjectsOfType<MusicManager>().size(), 1u);
}

// Walks from the app area to the mini-game and back, then starts a new manager, to show which
// stored values belong to one area and which to both.
TEST_F(MusicTest, EachAreaKeepsItsOwnMuteAndBothShareTheVolume) {
  Go("Home");
  // The argument is the state to set, not a request to flip: true stores 1 and false stores 0.
  Music().ToggleMute(true);
  EXPECT_EQ(prefs().GetInt(MusicManager::MuteKey, -1), 1);
  EXPECT_FALSE(prefs().HasKey(MusicManager::FlappyMuteKey));
  NewPlays();

  Go("FlappyGameMainMenu");
  EXPECT_EQ(NewPlays(), Plays{"flappy@25"});  // unmuted: its own key is 0
  EXPECT_FALSE(Music().IsMuted());
  Music().SetVolume(0.6f);
  EXPECT_FLOAT_EQ(prefs().GetFloat(MusicManager::VolumeKey), 0.6f);

  Go("Home");
  // A muted area still starts its clip, at volume 0, and the shared volume of 0.6 is kept for
  // later.
  EXPECT_EQ(NewPlays(), Plays{"main@0"});  // from its beginning, muted
  EXPECT_TRUE(Music().IsMuted());
  Music().ToggleMute(false);
  EXPECT_EQ(prefs().GetInt(MusicManager::MuteKey, -1), 0);

  // The next run starts at the stored volume.
  engine->Destroy(&Music().gameObject());
  // The old manager must be gone before "Home" loads again, or the new one would remove itself as
  // a duplicate.
  Step();
  Go("Home");
  EXPECT_EQ(NewPlays(), Plays{"main@60"});
  EXPECT_FLOAT_EQ(Music().GetVolume(), 0.6f);
}

// Which mute applies depends on the scene, not on the clip: the same clip plays on, but the
// mini-game's mute takes over.
TEST_F(MusicTest, WithoutAMiniGameClipTheAppClipGoesOnUnderTheMiniGameMute) {
  prefs().SetInt(MusicManager::FlappyMuteKey, 1);
  Go("HomeNoFlappy");
  // The stored mini-game mute of 1 has no effect here, since "HomeNoFlappy" belongs to the app
  // area.
  EXPECT_EQ(NewPlays(), Plays{"main@25"});
  Go("FlappyGame");
  // An empty list means that the clip was not restarted on the change of area.
  EXPECT_EQ(NewPlays(), Plays{});
  EXPECT_TRUE(Music().IsMuted());
  Music().ToggleMute(false);
  EXPECT_EQ(prefs().GetInt(MusicManager::FlappyMuteKey, -1), 0);
  EXPECT_FALSE(prefs().HasKey(MusicManager::MuteKey));
}

TEST_F(MusicTest, TheAppsOwnMusicLoopsSeamlessly) {
  for (auto clip : {MusicClips::MainMenu(), MusicClips::FlappyGame()}) {
    SCOPED_TRACE(clip->name);
    ASSERT_GT(clip->lengthSeconds(), 10);
    // The last sample runs into the first without a jump, and the loop is not silence.
    EXPECT_LT(std::abs(clip->samples.back() - clip->samples.front()), 3000);
    int peak = 0;
    // Samples are widened to int, where the magnitude of the lowest one, 32768, still fits.
    for (int16_t s : clip->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // The peak must pass about 61 percent of full scale, 20000 of 32767.
    EXPECT_GT(peak, 20000);
  }
}

// The settings popup and the Sound and Music buttons, in scenes of both areas.
class SettingsTest : public MusicTest {
 protected:
  SettingsTest() {
    // Each load of a scene that uses this builder points the fixture's fields at the new objects,
    // so a pointer copied before a reload must not be used after it.
    auto controls = [this](Engine& e, bool withSounds) {
      // Without a SoundManager the scene shows how the buttons behave when there is nothing to
      // switch.
      if (withSounds) e.CreateObject("Sounds")->AddComponent<SoundManager>();
      GameObject* panel = e.CreateObject("SettingsPopup");
      popup = panel->AddComponent<SettingsPopup>();
      music = e.CreateObject("Music", panel)->AddComponent<Toggle>();
      volume = e.CreateObject("Volume", panel)->AddComponent<Slider>();
      effects = e.CreateObject("Effects", panel)->AddComponent<Toggle>();
      notifications = e.CreateObject("Notifications", panel)->AddComponent<Toggle>();
      // The scene's own values, before the popup reads the stored ones.
      music->SetIsOnWithoutNotify(false);
      volume->SetValueWithoutNotify(0.9f);
      popup->musicToggle = music;
      popup->volumeSlider = volume;
      popup->soundEffectToggle = effects;
      popup->notificationToggle = notifications;
      // Hidden only after the wiring is complete; the popup reads the stored values when Open()
      // first shows it.
      panel->SetActive(false);

      GameObject* sb = e.CreateObject("SoundButton");
      sb->AddComponent<Button>();
      soundLabel = sb->AddComponent<Text>();
      // The question marks are text that the buttons do not write themselves, so a label left
      // alone can be told from an updated one.
      soundLabel->text = "Sound ?";
      GameObject* mb = e.CreateObject("MusicButton");
      mb->AddComponent<Button>();
      musicLabel = mb->AddComponent<Text>();
      musicLabel->text = "Music ?";
      toggles = e.CreateObject("Toggles")->AddComponent<SoundMusicToggleUI>();
      toggles->soundToggleText = soundLabel;
      toggles->musicToggleText = musicLabel;
    };
    engine->RegisterScene("AppSettings", [controls](Engine& e) { controls(e, false); });
    engine->RegisterScene("AppSettingsWithSounds", [controls](Engine& e) { controls(e, true); });
  }
  // Activates the panel and gives it a frame. Only the first opening after a scene load makes the
  // popup read the stored values.
  void Open() {
    popup->gameObject().SetActive(true);
    Step();
  }

  SettingsPopup* popup = nullptr;
  Toggle* music = nullptr;
  Slider* volume = nullptr;
  Toggle* effects = nullptr;
  Toggle* notifications = nullptr;
  Text* soundLabel = nullptr;
  Text* musicLabel = nullptr;
  SoundMusicToggleUI* toggles = nullptr;
};

TEST_F(SettingsTest, FirstStartShowsTheStoredValuesAndStoresNothing) {
  Go("Home");
  Go("AppSettings");
  ClearLogs();
  Open();
  EXPECT_TRUE(music->isOn());
  EXPECT_FLOAT_EQ(volume->value(), 0.25f);
  EXPECT_TRUE(effects->isOn());
  EXPECT_TRUE(notifications->isOn());
  for (const char* key : {"SoundEffectEnabled", "NotificationEnabled", "musicVolume", "musicMuted", "musicMutedFlappy"})
    EXPECT_FALSE(prefs().HasKey(key)) << key;
  // Showing the stored values must not count as a change, or the toggle handlers would log here
  // and store their keys.
  EXPECT_TRUE(logs().empty());
}

TEST_F(SettingsTest, EachChangeTakesEffectAndIsStoredAtOnce) {
  Go("Home");
  Go("AppSettings");
  Open();
  ClearLogs();
  struct Case {
    const char* what;
    std::function<void()> act;
    // The keys are spelled out instead of taken from constants, so a renamed key, which would lose
    // users' settings, fails the test.
    const char* key;
    // For the music this is the mute flag, so switching the toggle off stores 1, while the other
    // two toggles store 0 for off.
    int stored;
    const char* log;  // "" for none
  } cases[] = {
      {"sound effects off", [&] { effects->Press(); }, "SoundEffectEnabled", 0, "Sound Effect toggled: False"},
      {"sound effects on", [&] { effects->Press(); }, "SoundEffectEnabled", 1, "Sound Effect toggled: True"},
      {"notifications off", [&] { notifications->Press(); }, "NotificationEnabled", 0, "Notification toggled: False"},
      {"music off", [&] { music->Press(); }, "musicMuted", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLogs();
    c.act();
    EXPECT_EQ(prefs().GetInt(c.key, -1), c.stored);
    if (*c.log)
      EXPECT_EQ(logs(), (std::vector<LogLine>{{LogLevel::Info, c.log}}));
    else
      EXPECT_TRUE(logs().empty());
  }
  EXPECT_TRUE(Music().IsMuted());
  // The music is still muted at this point, yet the volume is stored and reported as 0.7, not as
  // the 0 that is heard.
  volume->Drag(0.7f);
  EXPECT_FLOAT_EQ(prefs().GetFloat("musicVolume"), 0.7f);
  EXPECT_FLOAT_EQ(Music().GetVolume(), 0.7f);

  // The next popup starts from what was stored.
  Go("AppSettings");
  // The reload made a new popup, so these values can only have come from the prefs and the
  // surviving music manager.
  Open();
  EXPECT_FALSE(notifications->isOn());
  EXPECT_FALSE(music->isOn());
  EXPECT_FLOAT_EQ(volume->value(), 0.7f);
}

TEST_F(SettingsTest, ClosedAndOpenedAgainThePopupKeepsWorking) {
  Go("Home");
  Go("AppSettings");
  Open();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    popup->gameObject().SetActive(false);
    Step();
    Open();
    ClearLogs();
    // Each control acts once per change: no handler was added twice by opening again.
    effects->Press();
    EXPECT_EQ(logs().size(), 1u);
    // The toggle starts on, so the first round's press stores 0 and the second round's stores 1; a
    // handler that ran twice would also log twice.
    EXPECT_EQ(prefs().GetInt("SoundEffectEnabled", -1), round == 0 ? 0 : 1);
    volume->Drag(0.4f + 0.1f * round);
    EXPECT_FLOAT_EQ(Music().GetVolume(), 0.4f + 0.1f * round);
  }
  // The popup reads the stored values only when it first starts; it shows what it set itself.
  EXPECT_TRUE(effects->isOn());
}

TEST_F(SettingsTest, TheMusicToggleInTheMiniGameMutesOnlyTheMiniGame) {
  Go("Home");
  // The popup in a mini-game scene: build it under the mini-game's own name.
  engine->LoadScene("FlappyGame");
  // The scene must be current before the popup is built, because its name decides which mute key
  // the toggle writes.
  engine->FlushSceneLoad();
  Step();
  engine->Build([&] {
    GameObject* panel = engine->CreateObject("SettingsPopup");
    popup = panel->AddComponent<SettingsPopup>();
    music = engine->CreateObject("Music", panel)->AddComponent<Toggle>();
    // The other controls stay null, so this also shows that the popup works with only some of them
    // wired.
    popup->musicToggle = music;
  });
  Step();
  music->Press();
  EXPECT_EQ(prefs().GetInt("musicMutedFlappy", -1), 1);
  EXPECT_FALSE(prefs().HasKey("musicMuted"));
}

TEST_F(SettingsTest, WithoutAMusicManagerTheMusicControlsKeepTheirSceneValues) {
  // "Home" is not loaded first, so no music manager exists to take over the values set by the
  // scene builder.
  Go("AppSettings");
  Open();
  EXPECT_FALSE(music->isOn());
  EXPECT_FLOAT_EQ(volume->value(), 0.9f);
  music->Press();
  volume->Drag(0.1f);
  EXPECT_FALSE(prefs().HasKey("musicMuted"));
  EXPECT_FALSE(prefs().HasKey("musicVolume"));
  EXPECT_EQ(musicLabel->text, "Music ?");
  Press("MusicButton");
  EXPECT_EQ(musicLabel->text, "Music ?");
  // No sound manager either: the Sound button reads "Sound ON" and cannot be tapped.
  EXPECT_EQ(soundLabel->text, "Sound ON");
  EXPECT_FALSE(soundLabel->gameObject().GetComponent<Button>()->IsInteractable());
}

TEST_F(SettingsTest, TheSoundAndMusicButtonsFlipTheirSwitches) {
  Go("Home");
  Go("AppSettingsWithSounds");
  EXPECT_EQ(soundLabel->text, "Sound ON");
  EXPECT_EQ(musicLabel->text, "Music ON");
  EXPECT_TRUE(Press("SoundButton"));
  EXPECT_EQ(soundLabel->text, "Sound OFF");
  // The button mutes the SoundManager itself; the stored setting belongs to the popup's toggle and
  // is a separate switch.
  EXPECT_TRUE(SoundManager::Instance->IsSoundMuted());
  EXPECT_FALSE(prefs().HasKey("SoundEffectEnabled"));  // not stored
  EXPECT_TRUE(Press("MusicButton"));
  EXPECT_EQ(musicLabel->text, "Music OFF");
  EXPECT_EQ(prefs().GetInt("musicMuted", -1), 1);
  EXPECT_TRUE(Press("MusicButton"));
  EXPECT_EQ(musicLabel->text, "Music ON");
  EXPECT_EQ(prefs().GetInt("musicMuted", -1), 0);
}

class ToastTest : public AppFixture {
 protected:
  // The manager sits on its own object, apart from the panel that it shows and hides. The step
  // lets it start and hide the panel before a test looks.
  ToastManager* AddToast(const char* name = "Toast") {
    ToastManager* t = nullptr;
    engine->Build([&] {
      GameObject* panel = engine->CreateObject(std::string(name) + "Panel");
      Text* text = engine->CreateObject("Text", panel)->AddComponent<Text>();
      CanvasGroup* group = panel->AddComponent<CanvasGroup>();
      t = engine->CreateObject(name)->AddComponent<ToastManager>();
      t->toastPanel = panel;
      t->toastText = text;
      t->canvasGroup = group;
    });
    Step();
    return t;
  }
  // Without a label tmpText stays null, and a tap must then leave the clipboard alone.
  CopyToClipboard* AddCopy(const std::string& text, bool withLabel = true) {
    CopyToClipboard* c = nullptr;
    engine->Build([&] {
      GameObject* go = engine->CreateObject("Copyable");
      c = go->AddComponent<CopyToClipboard>();
      if (withLabel) {
        Text* label = go->AddComponent<Text>();
        label->text = text;
        c->tmpText = label;
      }
    });
    Step();
    return c;
  }
  bool Showing(ToastManager* t) const { return t->toastPanel->activeSelf(); }
  float Alpha(ToastManager* t) const { return t->canvasGroup->alpha; }
  std::string Message(ToastManager* t) const { return t->toastText->text; }
};

TEST_F(ToastTest, ACopyFadesInStaysTwoSecondsAndFadesOut) {
  ToastManager* toast = AddToast();
  EXPECT_FALSE(Showing(toast));
  AddCopy("REF-12345")->OnPointerClick();
  EXPECT_EQ(device->GetClipboard(), "REF-12345");
  EXPECT_EQ(Message(toast), "Copied to clipboard!");
  EXPECT_TRUE(Showing(toast));
  EXPECT_LT(Alpha(toast), 0.1f);
  // Times count from the tap and fit a fade of 0.3 s at each end around the 2 s stay: alpha is
  // near 0.5 at 0.15 s and again at 2.45 s, and the panel is gone after 2.6 s.
  struct Mark {
    double at;
    bool shown;
    float minAlpha, maxAlpha;
  } marks[] = {
      {0.15, true, 0.4f, 0.65f}, {0.35, true, 1, 1}, {1.3, true, 1, 1}, {2.28, true, 1, 1},
      {2.45, true, 0.35f, 0.65f}, {2.7, false, 0, 0},
  };
  double now = 0;
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.at);
    // The marks are absolute while Advance() takes a difference: going from 0.15 to 0.35 advances
    // by 0.2 s.
    Advance(m.at - now);
    now = m.at;
    EXPECT_EQ(Showing(toast), m.shown);
    EXPECT_GE(Alpha(toast), m.minAlpha);
    EXPECT_LE(Alpha(toast), m.maxAlpha);
  }
}

TEST_F(ToastTest, ANewerToastCutsOffTheOneShowing) {
  ToastManager* toast = AddToast();
  toast->ShowToast("first", 2);
  Advance(1);
  EXPECT_FLOAT_EQ(Alpha(toast), 1);
  toast->ShowToast("second", 2);
  EXPECT_EQ(Message(toast), "second");
  EXPECT_LT(Alpha(toast), 0.1f);
  // The second toast began at 1 s and lasts until about 3.6 s, so it is at full alpha now and gone
  // at 3.7 s.
  Advance(2.2);  // 3.2 s in: the first would be gone by 2.6 s
  EXPECT_TRUE(Showing(toast));
  EXPECT_FLOAT_EQ(Alpha(toast), 1);
  Advance(0.5);
  EXPECT_FALSE(Showing(toast));
}

TEST_F(ToastTest, AToastStandsStillWhileTheGameIsPaused) {
  ToastManager* toast = AddToast();
  toast->ShowToast("paused", 2);
  Advance(0.15);
  // Taken halfway through the fade-in, where even a small advance of the toast would change the
  // alpha.
  float mid = Alpha(toast);
  engine->set_timeScale(0);
  Advance(10);
  EXPECT_TRUE(Showing(toast));
  EXPECT_FLOAT_EQ(Alpha(toast), mid);
  engine->set_timeScale(1);
  // Longer than the 2.45 s or so that the toast still has to run, so it ends only if it picks up
  // where it stopped.
  Advance(3);
  EXPECT_FALSE(Showing(toast));
}

TEST_F(ToastTest, CopyCases) {
  struct Case {
    const char* what;
    bool toastManager;
    bool label;
    const char* text;
    const char* clipboard;
    bool toast;
  } cases[] = {
      {"a text", true, true, "https://kestrova.test/ref/ABC", "https://kestrova.test/ref/ABC", true},
      {"an empty text", true, true, "", "", true},
      {"no label", true, false, "", "before", false},
      {"no toast manager", false, true, "ABC", "ABC", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Managers from earlier cases still exist in the engine, so the pointer is cleared by hand to
    // make the last case run without one.
    ToastManager::Instance = nullptr;
    ToastManager* toast = c.toastManager ? AddToast() : nullptr;
    // A marker value: finding it again after the tap proves that nothing was copied.
    device->SetClipboard("before");
    AddCopy(c.text, c.label)->OnPointerClick();
    EXPECT_EQ(device->GetClipboard(), c.clipboard);
    if (toast) {
      EXPECT_EQ(Showing(toast), c.toast);
    }
    Advance(3);
  }
}

// The opposite of the music and sound managers, where the first one stays and later ones remove
// themselves.
TEST_F(ToastTest, TheToastManagerCreatedLastShowsTheToasts) {
  ToastManager* first = AddToast("First");
  ToastManager* second = AddToast("Second");
  AddCopy("x")->OnPointerClick();
  EXPECT_FALSE(Showing(first));
  EXPECT_TRUE(Showing(second));
}

// The profile screen as built: its referral code and link copy on a tap, and its Settings button
// opens the settings popup.
class ProfileScreenTest : public AppFixture {
 protected:
  ProfileScreenTest() { UseBackend(server.base()); }
  ScriptServer server;
};

TEST_F(ProfileScreenTest, TheReferralCodeAndLinkCopyWithAToast) {
  LoadScene("profileScene");
  for (const char* label : {"Canvas/ProfileCard/RefCodeText", "Canvas/ProfileCard/RefCodeLinkText"}) {
    SCOPED_TRACE(label);
    // A different text for each label, so the second check cannot pass on what the first tap left
    // in the clipboard.
    Get<Text>(label)->text = std::string("copied from ") + label;
    EXPECT_TRUE(Press(label));
    EXPECT_EQ(device->GetClipboard(), std::string("copied from ") + label);
    EXPECT_TRUE(Shown("Canvas/ToastPanel"));
    EXPECT_EQ(TextOf("Canvas/ToastPanel/ToastText"), "Copied to clipboard!");
    Advance(3);
    EXPECT_FALSE(Shown("Canvas/ToastPanel"));
  }
}

TEST_F(ProfileScreenTest, TheSettingsButtonOpensThePopupWithTheStoredValues) {
  // Stored before the scene loads, so that the popup finds it when it first starts.
  prefs().SetInt("NotificationEnabled", 0);
  LoadScene("profileScene");
  EXPECT_FALSE(Shown("Canvas/SettingsPopup"));
  EXPECT_TRUE(Press("Canvas/SettingsButton"));
  Step();
  EXPECT_TRUE(Shown("Canvas/SettingsPopup"));
  // No key is stored for this one, so it shows its default, on.
  EXPECT_TRUE(Get<Toggle>("Canvas/SettingsPopup/SoundEffectToggle")->isOn());
  EXPECT_FALSE(Get<Toggle>("Canvas/SettingsPopup/NotificationToggle")->isOn());
  EXPECT_TRUE(Get<Toggle>("Canvas/SettingsPopup/SoundEffectToggle")->Press());
  // The change is stored on the press itself, before the popup is closed.
  EXPECT_EQ(prefs().GetInt("SoundEffectEnabled", -1), 0);
  EXPECT_TRUE(Press("Canvas/SettingsPopup/CloseButton"));
  EXPECT_FALSE(Shown("Canvas/SettingsPopup"));
}

}  // namespace
}  // namespace kestrova::testing
