// The background music: one player for the whole run, looping the clip of the area that the
// current scene belongs to. The mini-game's scenes ("FlappyGameMainMenu", "FlappyGame", names
// compared exactly) have their own clip and their own stored mute; every other scene is the app
// area. One stored volume serves both. Moving within an area keeps the music going; moving to the
// other area starts that area's clip from its beginning. The first music manager stays for the
// run; a later one removes its own object.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"

namespace kestrova {

class MusicManager : public Component {
 public:
  static inline Ref<MusicManager> Instance;

  std::shared_ptr<const AudioClip> mainMenuMusic;
  std::shared_ptr<const AudioClip> flappyGameMusic;

  static constexpr const char* VolumeKey = "musicVolume";
  static constexpr const char* MuteKey = "musicMuted";
  static constexpr const char* FlappyMuteKey = "musicMutedFlappy";

  void Awake() override;
  void OnDestroy() override;

  // Applies and stores the volume (the slider's value).
  void SetVolume(float newVolume);
  // Mutes or unmutes the music and stores it for the area of the active scene.
  void ToggleMute(bool mute);
  float GetVolume() const { return volume; }
  bool IsMuted() const;

 private:
  void PlayMusicForScene(const std::string& sceneName);
  void LoadMuteForScene(const std::string& sceneName);
  void SaveMuteForScene(const std::string& sceneName, bool mute);

  Ref<AudioSource> audioSource;
  float volume = 0.25f;
  bool isMuted = false;
  int sceneListener_ = 0;
  bool listening_ = false;
};

}  // namespace kestrova
