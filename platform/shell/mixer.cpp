/*
 * Mixes playing clips into 16-bit audio and feeds it to an SDL device. Play adds a voice to a
 * list, and each Mix call advances every voice's fractional position, sums the resampled,
 * volume-scaled samples in a float buffer and drops one-shot voices that have ended.
 * SdlAudioOutput owns a mixer that SDL's audio thread pulls from through Fill, so its other
 * methods hold the device lock while they touch the voice list. Mixer itself does no locking.
 */
#include "platform/shell/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrova::shell {

Mixer::Mixer(int sampleRate, int channels) : rate_(std::max(1, sampleRate)), channels_(std::clamp(channels, 1, 8)) {}

int Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  // Ids count up from 1 and are not handed out twice, so a Stop or SetVolume for a voice that has
  // ended matches nothing.
  int id = ++next_;
  // A clip with no samples is over at once; its voice id is still valid to stop.
  if (clip && clip->channels > 0 && clip->sampleRate > 0 && clip->samples.size() >= static_cast<size_t>(clip->channels))
    voices_.push_back({id, std::move(clip), std::max(0.f, volume), loop, 0.0});
  return id;
}

void Mixer::Stop(int voice) {
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void Mixer::SetVolume(int voice, float volume) {
  for (auto& v : voices_)
    if (v.id == voice) v.volume = std::max(0.f, volume);
}

bool Mixer::IsPlaying(int voice) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

void Mixer::Mix(int16_t* out, int frames) {
  if (frames <= 0) return;
  accum_.assign(static_cast<size_t>(frames) * channels_, 0.f);
  for (auto& v : voices_) {
    const AudioClip& c = *v.clip;
    const int srcCh = c.channels;
    // At least 1, because Play refuses a clip shorter than one frame; the modulo and fmod below
    // rely on that.
    const size_t srcFrames = c.samples.size() / srcCh;
    // Source frames per output frame: a 22050 Hz clip on a 44100 Hz device steps by 0.5, so every
    // second output frame lies halfway between two samples.
    const double step = static_cast<double>(c.sampleRate) / rate_;
    auto sampleAt = [&](size_t frame, int ch) -> float {
      if (frame >= srcFrames) {
        if (!v.loop) return 0.f;
        frame %= srcFrames;
      }
      // An output channel beyond the clip's last one repeats that last one, so a mono clip sounds
      // on both stereo channels.
      return c.samples[frame * srcCh + std::min(ch, srcCh - 1)];
    };
    for (int i = 0; i < frames; ++i) {
      if (v.position >= static_cast<double>(srcFrames)) {
        if (!v.loop) break;
        // The fraction survives the wrap, so a loop keeps its timing over many rounds.
        v.position = std::fmod(v.position, static_cast<double>(srcFrames));
      }
      size_t at = static_cast<size_t>(v.position);
      float frac = static_cast<float>(v.position - static_cast<double>(at));
      float* dst = &accum_[static_cast<size_t>(i) * channels_];
      if (channels_ == 1 && srcCh > 1) {
        // Down to mono: the average of the source channels.
        float sum = 0;
        for (int ch = 0; ch < srcCh; ++ch) sum += sampleAt(at, ch) * (1 - frac) + sampleAt(at + 1, ch) * frac;
        dst[0] += sum / srcCh * v.volume;
      } else {
        for (int ch = 0; ch < channels_; ++ch)
          dst[ch] += (sampleAt(at, ch) * (1 - frac) + sampleAt(at + 1, ch) * frac) * v.volume;
      }
      v.position += step;
    }
  }
  std::erase_if(voices_, [](const Voice& v) {
    return !v.loop && v.position >= static_cast<double>(v.clip->samples.size() / v.clip->channels);
  });
  // The float sum may pass the 16-bit range while voices add up; it is clamped only here, once all
  // are in.
  for (size_t i = 0; i < accum_.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(std::lround(accum_[i]), -32768L, 32767L));
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(std::string* why) {
  std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::Fill;
  want.userdata = out.get();
  SDL_AudioSpec have{};
  // The device may pick its own rate and channel count; only the sample format is fixed.
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                              SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (dev == 0) {
    if (why) *why = SDL_GetError();
    return nullptr;
  }
  // A device opens paused, so the mixer can be replaced with the real rate and channel count
  // before the first Fill.
  out->mixer_ = Mixer(have.freq, have.channels);
  out->device_ = dev;
  SDL_PauseAudioDevice(dev, 0);
  return out;
}

SdlAudioOutput::~SdlAudioOutput() {
  // Closing ends the callbacks while mixer_ still exists.
  if (device_) SDL_CloseAudioDevice(device_);
}

void SdlAudioOutput::Fill(void* self, uint8_t* stream, int bytes) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  // Bytes to frames: 4096 bytes of stereo are 2048 samples, or 1024 frames.
  int frames = bytes / static_cast<int>(sizeof(int16_t)) / out->mixer_.channels();
  out->mixer_.Mix(reinterpret_cast<int16_t*>(stream), frames);
}

int SdlAudioOutput::Play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  SDL_LockAudioDevice(device_);
  int id = mixer_.Play(std::move(clip), volume, loop);
  SDL_UnlockAudioDevice(device_);
  return id;
}

void SdlAudioOutput::Stop(int voice) {
  SDL_LockAudioDevice(device_);
  mixer_.Stop(voice);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioOutput::SetVolume(int voice, float volume) {
  SDL_LockAudioDevice(device_);
  mixer_.SetVolume(voice, volume);
  SDL_UnlockAudioDevice(device_);
}

bool SdlAudioOutput::IsPlaying(int voice) const {
  SDL_LockAudioDevice(device_);
  bool playing = mixer_.IsPlaying(voice);
  SDL_UnlockAudioDevice(device_);
  return playing;
}

}  // namespace kestrova::shell
