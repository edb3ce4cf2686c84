// The audio mixer: voices that each play a clip once or in a loop at their own volume, summed
// into one interleaved 16-bit stream. Clips of any rate and channel count are resampled
// (linearly) to the output's; the sum saturates instead of wrapping.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio.h"

namespace kestrova::shell {

class Mixer {
 public:
  explicit Mixer(int sampleRate = 44100, int channels = 2);

  int Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
  void Stop(int voice);
  void SetVolume(int voice, float volume);
  bool IsPlaying(int voice) const;
  size_t playingCount() const { return voices_.size(); }

  // Writes the next `frames` frames of the mix to `out` (frames * channels() samples); a voice
  // whose one-shot clip ends is over afterwards.
  void Mix(int16_t* out, int frames);

  int sampleRate() const { return rate_; }
  int channels() const { return channels_; }

 private:
  struct Voice {
    int id;
    std::shared_ptr<const AudioClip> clip;
    float volume;
    bool loop;
    double position;  // in source frames
  };
  int rate_;
  int channels_;
  int next_ = 0;
  std::vector<Voice> voices_;
  std::vector<float> accum_;
};

// AudioOutput through the default SDL audio device. SDL's audio subsystem must be initialised.
class SdlAudioOutput final : public AudioOutput {
 public:
  // Null (with the reason) when no device opens.
  static std::unique_ptr<SdlAudioOutput> Open(std::string* why);
  ~SdlAudioOutput() override;

  int Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) override;
  void Stop(int voice) override;
  void SetVolume(int voice, float volume) override;
  bool IsPlaying(int voice) const override;

 private:
  SdlAudioOutput() = default;
  static void Fill(void* self, uint8_t* stream, int bytes);
  uint32_t device_ = 0;
  Mixer mixer_;
};

}  // namespace kestrova::shell
