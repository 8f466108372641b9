/*
 * Checks sound synthesis on the sample values themselves, with no audio output involved. Signals
 * of floats are generated, shaped, mixed and scaled, then turned into 16-bit clips, and a clip is
 * finally encoded as WAV bytes. The tests feed in signals whose result can be worked out by hand,
 * such as a run of ones that shows the bare envelope.
 */
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/audio/wav.h"
#include "tests/engine/audio/pitch_measure.h"

namespace eng::synth {
namespace {

constexpr int kRate = 44100;
using audio_testing::FrequencyHz;

TEST(SynthTest, SweepGlidesBetweenItsEndFrequencies) {
  struct Case {
    Wave wave;
    float from, to;
  };
  for (const Case& c : {Case{Wave::Sine, 500.0f, 500.0f}, Case{Wave::Triangle, 300.0f, 300.0f},
                        Case{Wave::Sine, 200.0f, 800.0f}, Case{Wave::Triangle, 800.0f, 200.0f}}) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    const Signal s = Sweep(kRate, 1.0f, c.from, c.to, c.wave);
    ASSERT_EQ(s.size(), 44100u);
    EXPECT_EQ(s[0], 0.0f);  // starts on a zero crossing: no click before any envelope
    EXPECT_NEAR(Peak(s), 1.0f, 0.01f);
    // Exponential glide: at a fraction f of the way, the frequency is from * ratio^f.
    const double ratio = static_cast<double>(c.to) / c.from;
    // The first tenth of a second is centred on f = 0.05. For 200 to 800 Hz the ratio is 4, so
    // about 214 Hz is expected.
    EXPECT_NEAR(FrequencyHz(s, 0, 4410, kRate), c.from * std::pow(ratio, 0.05), 0.03 * c.from);
    // This window is centred on frame 22050, halfway through: 200 to 800 Hz passes through 400 Hz
    // there, the geometric mean and not 500.
    EXPECT_NEAR(FrequencyHz(s, 20948, 23152, kRate), c.from * std::pow(ratio, 0.5),
                0.03 * c.from * std::sqrt(ratio));
    EXPECT_NEAR(FrequencyHz(s, 39690, 44100, kRate), c.to * std::pow(ratio, -0.05), 0.03 * c.to);
  }
}

TEST(SynthTest, PartialsAtOrAboveHalfTheRateAreLeftOut) {
  // At 8 kHz the second partial of 3 kHz (6 kHz) would alias down to 2 kHz.
  const Signal withPartial = Tone(8000, 0.1f, 3000.0f, Wave::Sine, {1.0f, 1.0f});
  // Half of 8 kHz is 4 kHz: the 3 kHz base stays and its 6 kHz partial goes, so both signals have
  // to match sample for sample.
  const Signal pure = Tone(8000, 0.1f, 3000.0f, Wave::Sine, {1.0f});
  ASSERT_EQ(withPartial.size(), pure.size());
  for (size_t i = 0; i < pure.size(); ++i) ASSERT_FLOAT_EQ(withPartial[i], pure[i]) << i;
  // Below the limit the partial is there.
  EXPECT_GT(Peak(Tone(8000, 0.1f, 1000.0f, Wave::Sine, {1.0f, 1.0f})), 1.5f);
}

TEST(SynthTest, NoiseIsSeededAndBounded) {
  const Signal a = Noise(kRate, 0.5f, 7);
  EXPECT_EQ(a, Noise(kRate, 0.5f, 7));
  EXPECT_NE(a, Noise(kRate, 0.5f, 8));
  double sum = 0.0, squares = 0.0;
  for (float v : a) {
    ASSERT_LE(std::abs(v), 1.0f);
    sum += v;
    squares += static_cast<double>(v) * v;
  }
  const auto n = static_cast<double>(a.size());
  // With 22050 samples the mean of uniform noise strays by about 0.004, so 0.02 leaves ample room.
  EXPECT_NEAR(sum / n, 0.0, 0.02);
  EXPECT_NEAR(std::sqrt(squares / n), 1.0 / std::sqrt(3.0), 0.02);  // uniform on [-1, 1]
  EXPECT_EQ(Noise(kRate, 0.01f, 0), Noise(kRate, 0.01f, 0));        // seed 0 is usable too
  EXPECT_NE(Peak(Noise(kRate, 0.01f, 0)), 0.0f);
}

TEST(SynthTest, EnvelopeFadesBothEndsToZeroAndDecays) {
  // A constant 1 makes the shaped signal equal to the envelope.
  Signal s(kRate, 1.0f);
  Shape(s, kRate, Envelope{.attack = 0.01f, .decay = 0.1f, .release = 0.05f});
  EXPECT_EQ(s.front(), 0.0f);
  EXPECT_EQ(s.back(), 0.0f);
  // Frame 441 is 0.01 s. The expected exp(-0.01 / 0.1) shows that the decay counts from the start
  // of the signal, not from the end of the attack.
  EXPECT_NEAR(s[441], std::exp(-0.1), 1e-3);  // attack done, decay under way
  // These frames lie at 0.1 and 0.2 s, one decay time apart, so they differ by a factor of e.
  EXPECT_NEAR(s[4410] / s[8820], std::exp(1.0), 1e-3);
  for (size_t i = 1; i < s.size(); ++i) ASSERT_LT(std::abs(s[i] - s[i - 1]), 0.01f) << i;  // no step anywhere
}

TEST(SynthTest, MixPlacesAndGrows) {
  Signal into(10, 1.0f);
  // At a rate of 10, an offset of 0.5 s is frame 5, and the gain of 0.5 turns 2 into 1. Frames 5
  // to 9 become 1 + 1 = 2, and the signal grows to 5 + 10 = 15 frames, where the new ones hold 1.
  Mix(into, Signal(10, 2.0f), 10, 0.5f, 0.5f);
  ASSERT_EQ(into.size(), 15u);
  EXPECT_EQ(into[4], 1.0f);
  EXPECT_EQ(into[5], 2.0f);
  EXPECT_EQ(into[14], 1.0f);
}

TEST(SynthTest, ClipIsNormalisedInRangeAndSilentAtBothEnds) {
  // A loud signal that is far from zero at both ends.
  Signal loud = Tone(kRate, 0.3f, 220.0f, Wave::Triangle, {1.0f, 0.5f, 0.3f});
  Scale(loud, 3.0f);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] += 2.0f;
  const AudioClip clip = ToClip("loud", kRate, loud, 0.8f);
  EXPECT_EQ(clip.name, "loud");
  EXPECT_EQ(clip.sampleRate, kRate);
  ASSERT_EQ(clip.samples.size(), loud.size());
  int peak = 0;
  for (int16_t s : clip.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // The clip is scaled to the asked peak, whatever the level of the input: 0.8 * 32767 is about
  // 26214.
  EXPECT_NEAR(peak, 0.8 * 32767, 2);
  EXPECT_EQ(clip.samples.front(), 0);
  EXPECT_EQ(clip.samples.back(), 0);
  // The edge fade is short and smooth: no sample-to-sample jump near the ends.
  for (size_t i = 1; i < 200; ++i) ASSERT_LT(std::abs(clip.samples[i] - clip.samples[i - 1]), 1500) << i;

  EXPECT_TRUE(ToClip("empty", kRate, {}).samples.empty());
  // A silent signal has a peak of 0 and so no factor that would bring it up to the target; it has
  // to stay silent.
  const AudioClip silent = ToClip("silent", kRate, Signal(100, 0.0f));
  EXPECT_EQ(silent.samples, std::vector<int16_t>(100, 0));
}

TEST(WavTest, HeaderDescribesMono16BitPcm) {
  AudioClip clip{"x", 22050, {0, 1, -1, 32767, -32768}};
  const std::vector<uint8_t> wav = EncodeWav(clip);
  // A 44-byte header and five samples of two bytes.
  ASSERT_EQ(wav.size(), 44u + 10u);
  auto u16 = [&](size_t at) { return uint32_t{wav[at]} | uint32_t{wav[at + 1]} << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  // The RIFF size leaves out the first 8 bytes, the tag and the size field: 54 - 8 = 46.
  EXPECT_EQ(u32(4), wav.size() - 8);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u16(20), 1u);  // PCM
  EXPECT_EQ(u16(22), 1u);  // one channel
  EXPECT_EQ(u32(24), 22050u);
  // Bytes per second: 22050 frames of 2 bytes.
  EXPECT_EQ(u32(28), 44100u);
  EXPECT_EQ(u16(32), 2u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
  EXPECT_EQ(u32(40), 10u);
  EXPECT_EQ(u16(44 + 4), 0xffffu);  // -1, little-endian two's complement
  EXPECT_EQ(u16(44 + 8), 0x8000u);
}

}  // namespace
}  // namespace eng::synth
