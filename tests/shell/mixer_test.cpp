// The audio mixer: overlapping one-shots, loops, volume, resampling, saturation, voice ends.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/shell/mixer.h"

namespace kestrova::shell {
namespace {

// Samples are interleaved when channels is 2. The default rate equals the 1000 Hz most of these
// mixers run at, so one source frame gives one output frame and expected values can be read
// straight off the clip.
std::shared_ptr<const AudioClip> Clip(std::vector<int16_t> samples, int rate = 1000, int channels = 1) {
  auto c = std::make_shared<AudioClip>();
  c->name = "clip";
  c->sampleRate = rate;
  c->channels = channels;
  c->samples = std::move(samples);
  return c;
}

std::vector<int16_t> MixFrames(Mixer& m, int frames) {
  // Prefilled with -1 so that expected zeros prove Mix wrote silence, rather than leaving the
  // buffer untouched.
  std::vector<int16_t> out(static_cast<size_t>(frames) * m.channels(), -1);
  m.Mix(out.data(), frames);
  return out;
}

using Samples = std::vector<int16_t>;

TEST(Mixer, OneShotsOverlapAndEachEndsOnItsOwn) {
  Mixer m(1000, 1);
  int a = m.Play(Clip({100, 100, 100, 100}), 1, false);
  int b = m.Play(Clip({10, 10}), 1, false);
  EXPECT_EQ(MixFrames(m, 2), (Samples{110, 110}));
  EXPECT_TRUE(m.IsPlaying(a));
  // A voice ends in the same Mix call that consumes its last frame; no further call is needed to
  // retire it.
  EXPECT_FALSE(m.IsPlaying(b));
  EXPECT_EQ(MixFrames(m, 4), (Samples{100, 100, 0, 0}));
  EXPECT_FALSE(m.IsPlaying(a));
  EXPECT_EQ(m.playingCount(), 0u);
}

TEST(Mixer, LoopWrapsAroundUntilStopped) {
  Mixer m(1000, 1);
  int loop = m.Play(Clip({1, 2, 3}), 1, true);
  // Seven frames from a three-frame clip wrap twice within a single Mix call.
  EXPECT_EQ(MixFrames(m, 7), (Samples{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_TRUE(m.IsPlaying(loop));
  m.Stop(loop);
  EXPECT_FALSE(m.IsPlaying(loop));
  EXPECT_EQ(MixFrames(m, 2), (Samples{0, 0}));
}

TEST(Mixer, LoopAndOneShotPlayTogether) {
  Mixer m(1000, 1);
  m.Play(Clip({1000, 1000}), 1, true);
  m.Play(Clip({5, 5, 5}), 1, false);
  EXPECT_EQ(MixFrames(m, 4), (Samples{1005, 1005, 1005, 1000}));
}

struct VolumeCase {
  float volume;
  int16_t expected;
};

class MixerVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(MixerVolume, ScalesTheVoice) {
  Mixer m(1000, 1);
  int v = m.Play(Clip({1000, 1000, 1000}), 1, false);
  // Replaces the volume of 1 given to Play. A negative volume counts as silence: -2 yields 0, not
  // an inverted -2000.
  m.SetVolume(v, GetParam().volume);
  EXPECT_EQ(MixFrames(m, 1), (Samples{GetParam().expected}));
}

INSTANTIATE_TEST_SUITE_P(Volumes, MixerVolume,
                         ::testing::Values(VolumeCase{1, 1000}, VolumeCase{0.5f, 500}, VolumeCase{0, 0},
                                           VolumeCase{-2, 0}));

TEST(Mixer, VolumeChangeOfOneVoiceLeavesTheOthers) {
  Mixer m(1000, 1);
  int a = m.Play(Clip({100, 100}), 1, false);
  m.Play(Clip({10, 10}), 0.5f, false);
  m.SetVolume(a, 0);
  // 100 * 0 + 10 * 0.5 = 5.
  EXPECT_EQ(MixFrames(m, 1), (Samples{5}));
}

TEST(Mixer, SumSaturatesInsteadOfWrapping) {
  Mixer m(1000, 1);
  m.Play(Clip({30000, -30000}), 1, false);
  m.Play(Clip({30000, -30000}), 1, false);
  // The sums are 60000 and -60000; wrapped to 16 bits they would come out as -5536 and 5536.
  EXPECT_EQ(MixFrames(m, 2), (Samples{32767, -32768}));
}

TEST(Mixer, MonoClipPlaysOnBothStereoChannelsAndStereoFoldsToMono) {
  Mixer stereo(1000, 2);
  stereo.Play(Clip({7, 9}), 1, false);
  EXPECT_EQ(MixFrames(stereo, 2), (Samples{7, 7, 9, 9}));

  Mixer mono(1000, 1);
  mono.Play(Clip({100, 300, 10, 30}, 1000, 2), 1, false);
  // Each stereo pair is averaged: (100 + 300) / 2 = 200 and (10 + 30) / 2 = 20.
  EXPECT_EQ(MixFrames(mono, 2), (Samples{200, 20}));
}

TEST(Mixer, ClipOfAnotherRateIsResampledToTheOutputRate) {
  Mixer m(2000, 1);  // twice the clip's rate: every source frame spans two output frames
  int v = m.Play(Clip({0, 100, 200}, 1000), 1, false);
  // The source position advances by 0.5 per output frame, interpolating linearly. The last frame,
  // at 2.5, lies between 200 and the silence after the clip, hence 100.
  EXPECT_EQ(MixFrames(m, 6), (Samples{0, 50, 100, 150, 200, 100}));
  EXPECT_FALSE(m.IsPlaying(v));
}

TEST(Mixer, EmptyClipsAndUnknownVoicesAreHarmless) {
  Mixer m(1000, 1);
  int none = m.Play(nullptr, 1, true);
  // Looping is requested on purpose: a clip with no frames has nothing to wrap around to, so it
  // must not stay playing. Both calls still return distinct positive ids.
  int empty = m.Play(Clip({}), 1, true);
  EXPECT_GT(none, 0);
  EXPECT_NE(none, empty);
  EXPECT_FALSE(m.IsPlaying(none));
  EXPECT_FALSE(m.IsPlaying(empty));
  m.Stop(12345);
  m.SetVolume(12345, 1);
  EXPECT_EQ(MixFrames(m, 2), (Samples{0, 0}));
}

}  // namespace
}  // namespace kestrova::shell
