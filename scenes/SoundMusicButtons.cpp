// The Sound and Music text buttons, with the scene's popup sounds that the Sound button switches.
#include "Scripts/feedback/SoundClips.h"
#include "Scripts/feedback/SoundManager.h"
#include "Scripts/feedback/SoundMusicToggleUI.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace kestrova::scenes {

using namespace scenekit;

namespace {

// A button whose label sits on the button's own object.
Text* TextButton(Engine& e, GameObject* parent, const std::string& name, const std::string& label, UiRect rect) {
  GameObject* go = Panel(e, parent, name, rect, palette::kPanel);
  go->AddComponent<Button>();
  Text* text = go->AddComponent<Text>();
  text->text = label;
  text->fontSize = 22;
  text->color = palette::kText;
  return text;
}

}  // namespace

SoundMusicToggleUI* AddSoundMusicButtons(Engine& e, GameObject* parent, UiRect rect) {
  // The scene's sound manager; when the scene builds another one, the first of them stays.
  GameObject* sounds = Node(e, parent, "SoundManager", {});
  auto* sound = sounds->AddComponent<SoundManager>();
  sound->sfxSource = sounds->AddComponent<AudioSource>();
  sound->popupDefault = SoundClips::PopupDefault();
  sound->popupInfo = SoundClips::PopupInfo();
  sound->popupWarning = SoundClips::PopupWarning();
  sound->popupSuccess = SoundClips::PopupSuccess();

  GameObject* row = Node(e, parent, "SoundMusicButtons", rect);
  const float half = (rect.w - 12) / 2;
  auto* ui = row->AddComponent<SoundMusicToggleUI>();
  ui->soundToggleText = TextButton(e, row, "SoundButton", "Sound ON", {0, 0, half, rect.h});
  ui->musicToggleText = TextButton(e, row, "MusicButton", "Music ON", {half + 12, 0, half, rect.h});
  return ui;
}

}  // namespace kestrova::scenes
