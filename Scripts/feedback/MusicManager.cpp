/*
 * Keeps one looping AudioSource on an object that outlives scene loads and changes its clip as
 * scenes change. Awake builds the source, applies the stored volume and mute, and subscribes to
 * sceneLoaded; from then on PlayMusicForScene picks clip and mute from the name of each scene
 * loaded. User changes go to the source and the preferences together, with the mute key chosen by
 * the active scene.
 */
#include "Scripts/feedback/MusicManager.h"

#include "platform/services.h"

namespace kestrova {
namespace {

bool IsFlappyArea(const std::string& sceneName) { return sceneName == "FlappyGameMainMenu" || sceneName == "FlappyGame"; }

const char* MuteKeyFor(const std::string& sceneName) {
  return IsFlappyArea(sceneName) ? MusicManager::FlappyMuteKey : MusicManager::MuteKey;
}

}  // namespace

void MusicManager::Awake() {
  // A duplicate leaves before it adds a source or a listener, so listening_ stays false and its
  // OnDestroy has nothing to remove.
  if (Instance && Instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
  engine().DontDestroyOnLoad(&gameObject());
  AudioSource* source = gameObject().AddComponent<AudioSource>();
  source->loop = true;
  audioSource = source;
  volume = Prefs().GetFloat(VolumeKey, 0.25f);
  LoadMuteForScene(engine().activeSceneName());
  source->set_volume(volume);
  source->set_mute(isMuted);
  sceneListener_ = engine().sceneLoaded().AddListener([this](const std::string& name, int) { PlayMusicForScene(name); });
  listening_ = true;
  // Starts the active scene's music without waiting for a load event. Should an event for the same
  // area follow, the early return in PlayMusicForScene keeps a playing clip from restarting.
  PlayMusicForScene(engine().activeSceneName());
}

void MusicManager::OnDestroy() {
  // The listener captures a bare this, so it has to be gone before the object is.
  if (listening_) engine().sceneLoaded().RemoveListener(sceneListener_);
  listening_ = false;
}

void MusicManager::SetVolume(float newVolume) {
  volume = newVolume;
  if (!audioSource) return;
  audioSource->set_volume(volume);
  Prefs().SetFloat(VolumeKey, volume);
  Prefs().Save();
}

void MusicManager::ToggleMute(bool mute) {
  if (!audioSource) return;
  audioSource->set_mute(mute);
  SaveMuteForScene(engine().activeSceneName(), mute);
}

// Asks the source, not isMuted: ToggleMute changes the source and the stored value but leaves that
// field as last loaded.
bool MusicManager::IsMuted() const { return audioSource ? audioSource->mute() : false; }

void MusicManager::PlayMusicForScene(const std::string& sceneName) {
  if (!audioSource) return;
  std::shared_ptr<const AudioClip> clip = IsFlappyArea(sceneName) ? flappyGameMusic : mainMenuMusic;
  LoadMuteForScene(sceneName);
  // Same area: the music goes on without a break, under the mute it already has.
  if (audioSource->clip == clip && audioSource->isPlaying()) return;
  audioSource->set_mute(isMuted);
  // Without a clip for this area the other area's clip goes on, under this area's mute.
  if (!clip) return;
  audioSource->clip = clip;
  audioSource->Play();
}

// Only a stored 1 means muted; a missing key reads as 0, so an area starts with its music on.
void MusicManager::LoadMuteForScene(const std::string& sceneName) { isMuted = Prefs().GetInt(MuteKeyFor(sceneName), 0) == 1; }

void MusicManager::SaveMuteForScene(const std::string& sceneName, bool mute) {
  Prefs().SetInt(MuteKeyFor(sceneName), mute ? 1 : 0);
  Prefs().Save();
}

}  // namespace kestrova
