/*
 * Routes each AudioSource's plays to the current output, or to a silent recorder when none is set.
 * A source remembers just one voice id, which has meaning only in the output that issued it, so
 * set the output before playing.
 */
#include "platform/audio.h"

#include <algorithm>

namespace kestrova {

namespace {
// Borrowed, not owned: the output must outlive its use here.
AudioOutput* g_output = nullptr;
}

AudioOutput& Audio() {
  static RecordingAudioOutput fallback;
  return g_output ? *g_output : fallback;
}

void SetAudioOutput(AudioOutput* output) { g_output = output; }

int RecordingAudioOutput::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  plays_.push_back({clip ? clip->name : std::string(), volume, loop});
  // Ids start at 1, leaving 0 to mean "no voice" in AudioSource.
  voices_.emplace_back(++next_, loop);
  return next_;
}

void RecordingAudioOutput::Stop(int voice) {
  for (auto& v : voices_)
    if (v.first == voice) v.second = false;
}

void RecordingAudioOutput::SetVolume(int, float) {}

bool RecordingAudioOutput::IsPlaying(int voice) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](auto& v) { return v.first == voice && v.second; });
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::set_mute(bool m) {
  mute_ = m;
  // Muting leaves the voice running at volume 0, so unmuting brings it back.
  if (voice_) Audio().SetVolume(voice_, mute_ ? 0.f : volume);
}

void AudioSource::set_volume(float v) {
  volume = std::clamp(v, 0.f, 1.f);
  if (voice_) Audio().SetVolume(voice_, mute_ ? 0.f : volume);
}

void AudioSource::Play() {
  // Stops first, since overwriting voice_ would leave an old loop unreachable.
  Stop();
  if (!clip) return;
  voice_ = Audio().Play(clip, mute_ ? 0.f : volume, loop);
}

void AudioSource::Stop() {
  if (voice_) Audio().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ && Audio().IsPlaying(voice_); }

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
  if (!oneShot || mute_) return;
  // The id is dropped, so a later Stop or mute does not reach this voice.
  Audio().Play(std::move(oneShot), volume * volumeScale, false);
}

}  // namespace kestrova
