// Audio: clips, the output device (a mixer of voices), and the AudioSource component.
// The desktop shell plays through SDL; headless, a recording output keeps the plays for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace kestrova {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;  // interleaved
  double lengthSeconds() const {
    return sampleRate > 0 && channels > 0 ? static_cast<double>(samples.size()) / channels / sampleRate : 0;
  }
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts a voice and returns its id (> 0). One-shot voices overlap freely.
  virtual int Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetVolume(int voice, float volume) = 0;
  virtual bool IsPlaying(int voice) const = 0;
};

// Headless output: every play is recorded; voices end after the clip's length on no clock at
// all (one-shots are over at once, loops play until stopped).
class RecordingAudioOutput final : public AudioOutput {
 public:
  struct PlayRecord {
    std::string clip;
    float volume;
    bool loop;
  };
  int Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;
  const std::vector<PlayRecord>& plays() const { return plays_; }
  void Clear() { plays_.clear(); }

 private:
  std::vector<PlayRecord> plays_;
  std::vector<std::pair<int, bool>> voices_;  // id, looping and playing
  int next_ = 0;
};

// The audio output the app plays through (set at start; a recording output when none is set).
AudioOutput& Audio();
void SetAudioOutput(AudioOutput* output);

// A component that plays a clip: once on request, or looping.
class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  float volume = 1;
  bool loop = false;
  bool playOnAwake = false;

  bool mute() const { return mute_; }
  void set_mute(bool m);
  void set_volume(float v);
  void Play();  // from the start, replacing what this source plays
  void Stop();
  bool isPlaying() const;
  // Plays `oneShot` on top of whatever plays, at volume * volumeScale; silent while muted.
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);

  void Awake() override;
  void OnDestroy() override;

 private:
  int voice_ = 0;
  bool mute_ = false;
};

}  // namespace kestrova
