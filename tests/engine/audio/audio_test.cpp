/*
 * Plays generated sine clips through the audio system and measures the level, pitch and length of
 * the samples that come out, using OpenAL loopback rendering in place of a sound device. The
 * fixture opens a loopback system and collects its log lines, and skips the test where such
 * rendering is not available. Sound moves on only as it is rendered, so a test starts its plays,
 * renders a stretch, and then asks what is still playing. The tests outside the fixture run
 * without heard output and check that plays are reported through onPlay in the same way.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/audio/pitch_measure.h"

namespace eng {
namespace {

// Clips and rendered output share this rate, so a time in seconds gives the same frame index in
// both.
constexpr int kRate = 44100;
using audio_testing::FrequencyHz;

// The amplitude is a fraction of full scale, so the RMS level is amplitude / sqrt(2). An amplitude
// of 0 gives a silent clip that still occupies a voice for its full length. At 441 Hz one period
// is exactly 100 frames.
std::shared_ptr<const AudioClip> SineClip(std::string name, float hz, float seconds, float amplitude = 0.5f) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = kRate;
  const auto n = static_cast<size_t>(seconds * kRate);
  for (size_t i = 0; i < n; ++i) {
    const double s =
        amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
    clip->samples.push_back(static_cast<int16_t>(std::lround(s)));
  }
  return clip;
}

size_t At(float seconds) {
  return static_cast<size_t>(seconds * kRate);
}

// Root mean square over the half-open range [begin, end), or 0 when it is empty. The end must not
// pass the size of x.
double Rms(const std::vector<float>& x, size_t begin, size_t end) {
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) sum += static_cast<double>(x[i]) * x[i];
  return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

// Frames up to and including the last audible one.
size_t SoundingFrames(const std::vector<float>& x) {
  // The scan runs from the back so that the zero crossings inside a sine don't pass for its end.
  // The result is a frame count, and 0 means silence throughout.
  for (size_t i = x.size(); i > 0; --i) {
    if (std::abs(x[i - 1]) > 1e-3f) return i;
  }
  return 0;
}

class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_.SetEcho(false);
    // Subscribed before the system is created, so that a reason logged during creation can be
    // shown in the skip message.
    log_.Subscribe([this](LogLevel, std::string_view line) { lines_.emplace_back(line); });
    AudioOptions options;
    options.loopbackRate = kRate;
    audio_ = AudioSystem::Create(AudioSystem::Mode::Loopback, log_, options);
    if (!audio_->HasOutput()) {
      GTEST_SKIP() << "OpenAL loopback rendering (ALC_SOFT_loopback) is not available here: "
                   << (lines_.empty() ? std::string("no reason given") : lines_.back());
    }
  }

  std::vector<float> Render(float seconds) { return audio_->RenderLoopback(static_cast<int>(At(seconds))); }

  // The log and the lines are declared before the audio system, so they are destroyed after it and
  // can still take what it logs while closing.
  Log log_;
  std::vector<std::string> lines_;
  std::unique_ptr<AudioSystem> audio_;
};

TEST_F(LoopbackTest, OutputLevelFollowsSourceOneShotAndMasterVolume) {
  const auto clip = SineClip("sine", 441.0f, 0.5f, 0.5f);
  // The RMS of a full-length sine of amplitude 0.5, about 0.354.
  const double clipRms = 0.5 / std::sqrt(2.0);
  struct Case {
    bool oneShot;
    float volume;
    float master;
    double expectedGain;
  };
  // The expected gain is the product of the two volumes: 0.5 for the source under a master of 0.5
  // leaves 0.25.
  const Case cases[] = {
      {false, 1.0f, 1.0f, 1.0}, {false, 0.5f, 1.0f, 0.5}, {false, 1.0f, 0.0f, 0.0}, {false, 0.5f, 0.5f, 0.25},
      {true, 1.0f, 1.0f, 1.0},  {true, 0.5f, 1.0f, 0.5},  {true, 1.0f, 0.0f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "oneShot " << c.oneShot << " volume " << c.volume << " master " << c.master);
    audio_->SetMasterVolume(c.master);
    const auto source = audio_->CreateSource();
    if (c.oneShot) {
      audio_->PlayOneShot(clip, c.volume);
    } else {
      audio_->SetClip(source, clip);
      audio_->SetVolume(source, c.volume);
      audio_->Play(source);
    }
    // Rendering 0.6 s outlasts the 0.5 s clip, so nothing rings on into the next case. The level
    // is taken from 0.05 to 0.45 s, clear of the start and the end.
    const auto out = Render(0.6f);
    EXPECT_NEAR(Rms(out, At(0.05f), At(0.45f)), clipRms * c.expectedGain, 0.01 * clipRms);
    audio_->DestroySource(source);
  }
}

// A clip made on demand sounds like the same clip held, and is made once per
// upload, never by a system without output.
TEST_F(LoopbackTest, MadeClipIsSynthesisedAtUploadOnly) {
  const auto held = SineClip("sine", 441.0f, 0.5f, 0.5f);
  int made = 0;
  auto lazy = std::make_shared<AudioClip>();
  lazy->name = "sine";
  lazy->sampleRate = kRate;
  // The lambda refers to the counter and the held clip by reference, so both have to outlive the
  // plays of this clip.
  lazy->synthesise = [&] {
    ++made;
    return held->samples;
  };
  const std::shared_ptr<const AudioClip> clip = lazy;

  Log quiet;
  quiet.SetEcho(false);
  auto silent = AudioSystem::Create(AudioSystem::Mode::Silent, quiet);
  const auto s = silent->CreateSource();
  silent->SetClip(s, clip);
  silent->Play(s);
  silent->PlayOneShot(clip);
  EXPECT_EQ(made, 0);

  const auto source = audio_->CreateSource();
  audio_->SetClip(source, clip);
  audio_->Play(source);
  // Volume 0 makes a second use of the clip without adding to the level measured below. Both uses
  // share one upload, hence a single synthesis.
  audio_->PlayOneShot(clip, 0.0f);
  EXPECT_EQ(made, 1);
  const auto out = Render(0.6f);
  EXPECT_NEAR(Rms(out, At(0.05f), At(0.45f)), 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_TRUE(lines_.empty()) << lines_.front();
}

// Pitch acts as playback speed: at 2 the 0.5 s clip lasts 0.25 s and sounds at 882 Hz, at 0.5 it
// lasts 1 s and sounds at 220.5 Hz.
TEST_F(LoopbackTest, PitchScalesFrequencyAndShortensPlayback) {
  const auto clip = SineClip("sine", 441.0f, 0.5f);
  for (float pitch : {0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(::testing::Message() << "pitch " << pitch);
    const auto source = audio_->CreateSource();
    audio_->SetClip(source, clip);
    audio_->SetPitch(source, pitch);
    audio_->Play(source);
    // Long enough for the slowest case, which lasts 1 s.
    const auto out = Render(1.2f);
    const size_t sounding = SoundingFrames(out);
    EXPECT_NEAR(static_cast<double>(sounding) / kRate, 0.5 / pitch, 0.005);
    // The first and last 0.02 s are left out, so the edges of the clip don't disturb the count of
    // crossings.
    EXPECT_NEAR(FrequencyHz(out, At(0.02f), sounding - At(0.02f), kRate), 441.0 * pitch, 0.01 * 441.0 * pitch);
    EXPECT_FALSE(audio_->IsPlaying(source));
    audio_->DestroySource(source);
  }
}

TEST_F(LoopbackTest, PlayRestartsFromTheBeginning) {
  const auto source = audio_->CreateSource();
  audio_->SetClip(source, SineClip("sine", 441.0f, 0.5f));
  audio_->Play(source);
  Render(0.2f);
  EXPECT_TRUE(audio_->IsPlaying(source));
  audio_->Play(source);
  const auto out = Render(1.0f);
  // Resumed, it would fall silent after the remaining 0.3 s.
  EXPECT_NEAR(static_cast<double>(SoundingFrames(out)) / kRate, 0.5, 0.005);
  EXPECT_FALSE(audio_->IsPlaying(source));
}

TEST_F(LoopbackTest, BusyOneShotPoolCutsTheOldest) {
  const auto loud = SineClip("loud", 441.0f, 1.0f, 0.5f);
  const auto quiet = SineClip("quiet", 441.0f, 1.0f, 0.0f);
  audio_->PlayOneShot(loud, 1.0f);
  // Silent one-shots fill the rest of the pool. Each lasts 1 s and only 0.2 s is rendered in this
  // test, so no voice falls idle by itself.
  for (size_t i = 1; i < AudioSystem::kOneShotVoices; ++i) audio_->PlayOneShot(quiet, 1.0f);
  EXPECT_GT(Rms(Render(0.1f), 0, At(0.1f)), 0.3);
  // Every pooled voice is busy: the next one-shot takes the voice of the first.
  audio_->PlayOneShot(quiet, 1.0f);
  // The loud clip still had 0.9 s to go, so silence here means that its voice was the one taken.
  EXPECT_LT(Rms(Render(0.1f), 0, At(0.1f)), 1e-3);
}

TEST_F(LoopbackTest, OneBufferPerClipFreedWithTheClip) {
  auto clip = SineClip("a", 441.0f, 0.1f);
  const auto s1 = audio_->CreateSource();
  const auto s2 = audio_->CreateSource();
  audio_->SetClip(s1, clip);
  audio_->SetClip(s2, clip);
  audio_->PlayOneShot(clip, 1.0f);
  EXPECT_EQ(audio_->CachedClipCount(), 1u);

  // Lets the 0.1 s one-shot run out, which leaves its pooled source idle but still holding the
  // clip.
  Render(0.3f);
  audio_->SetClip(s1, nullptr);
  audio_->DestroySource(s2);
  audio_->PlayOneShot(SineClip("b", 441.0f, 0.1f), 1.0f);  // reuses the idle pooled source
  clip.reset();
  // Nothing has been rendered since "b" began, so its voice is still busy and "c" takes another.
  // These two are the buffers counted below.
  audio_->PlayOneShot(SineClip("c", 441.0f, 0.1f), 1.0f);
  // "a" is gone from every source and from the caller: its buffer went with it.
  EXPECT_EQ(audio_->CachedClipCount(), 2u);
}

TEST_F(LoopbackTest, StaleHandleIsEmpty) {
  const auto old = audio_->CreateSource();
  audio_->DestroySource(old);
  const auto fresh = audio_->CreateSource();  // takes over the freed slot
  // The index is the same, so something else in the handle has to tell the old source from the new
  // one.
  EXPECT_EQ(fresh.index, old.index);
  EXPECT_FALSE(audio_->IsAlive(old));
  EXPECT_TRUE(audio_->IsAlive(fresh));
  EXPECT_FALSE(audio_->IsAlive(AudioSystem::SourceId{}));

  int plays = 0;
  audio_->onPlay = [&](std::string_view, float, float) { ++plays; };
  audio_->SetClip(fresh, SineClip("sine", 441.0f, 0.2f));
  // Were the handle matched by its index alone, these calls would change, play or destroy the new
  // source.
  audio_->SetVolume(old, 0.25f);
  audio_->Play(old);
  audio_->DestroySource(old);
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(audio_->Volume(fresh), 1.0f);
  audio_->Play(fresh);
  EXPECT_EQ(plays, 1);
  EXPECT_TRUE(audio_->IsPlaying(fresh));
}

TEST_F(LoopbackTest, BadValuesAreLoggedAndReplacedBySaneOnes) {
  const auto source = audio_->CreateSource();
  audio_->SetPitch(source, 0.75f);
  audio_->SetPitch(source, std::nanf(""));
  // NaN has no nearest valid value, so the last good pitch stays. Zero, in contrast, is raised to
  // the lowest pitch of 1/16.
  EXPECT_EQ(audio_->Pitch(source), 0.75f);
  audio_->SetPitch(source, 0.0f);
  EXPECT_EQ(audio_->Pitch(source), 1.0f / 16.0f);
  audio_->SetVolume(source, 3.0f);
  EXPECT_EQ(audio_->Volume(source), 1.0f);
  audio_->SetMasterVolume(-1.0f);
  EXPECT_EQ(audio_->MasterVolume(), 0.0f);
  audio_->SetMasterVolume(INFINITY);
  // Infinity is turned down like NaN: it leaves the master volume at 0 and is not clamped to 1.
  EXPECT_EQ(audio_->MasterVolume(), 0.0f);

  auto empty = std::make_shared<AudioClip>();
  empty->name = "empty";
  audio_->SetClip(source, empty);
  audio_->Play(source);  // no clip was accepted
  auto badRate = SineClip("bad_rate", 441.0f, 0.1f);
  // The clip was created as a non-const object, so writing through the cast is well defined.
  std::const_pointer_cast<AudioClip>(badRate)->sampleRate = 0;
  audio_->PlayOneShot(badRate, 1.0f);
  EXPECT_EQ(lines_.size(), 6u);
  EXPECT_FALSE(audio_->IsPlaying(source));
  EXPECT_EQ(SoundingFrames(Render(0.2f)), 0u);
}

using Record = std::tuple<std::string, float, float>;

// Runs a fixed series of plays and returns what onPlay reported. The last Play goes to a destroyed
// source and adds nothing, so four calls to Play and PlayOneShot give three records.
std::vector<Record> PlayScript(AudioSystem& audio) {
  std::vector<Record> records;
  audio.onPlay = [&](std::string_view clip, float pitch, float volume) {
    records.emplace_back(std::string(clip), pitch, volume);
  };
  const auto clip = SineClip("tone", 441.0f, 0.1f);
  const auto source = audio.CreateSource();
  audio.SetClip(source, clip);
  audio.SetPitch(source, 0.7f);
  audio.Play(source);
  audio.SetMasterVolume(0.0f);  // heard or not, plays are still reported
  audio.SetVolume(source, 0.5f);
  audio.Play(source);
  audio.PlayOneShot(SineClip("chime", 880.0f, 0.1f), 0.1f);
  audio.DestroySource(source);
  audio.Play(source);
  return records;
}

TEST(AudioSystemTest, PlaysAreReportedAlikeInEveryMode) {
  // The reported volume is that of the source or one-shot, without the master, which is 0 for the
  // last two. The one-shot was given no pitch and reports 1.
  const std::vector<Record> expected = {{"tone", 0.7f, 1.0f}, {"tone", 0.7f, 0.5f}, {"chime", 1.0f, 0.1f}};
  for (auto mode : {AudioSystem::Mode::Silent, AudioSystem::Mode::Loopback}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Log log;
    auto audio = AudioSystem::Create(mode, log);
    EXPECT_EQ(PlayScript(*audio), expected);
  }
}

TEST(AudioSystemTest, MissingDeviceLogsOnceAndStaysUsable) {
  Log log;
  log.SetEcho(false);
  std::vector<std::string> lines;
  log.Subscribe([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
  AudioOptions options;
  options.deviceName = "ringfall-no-such-device";
  auto audio = AudioSystem::Create(AudioSystem::Mode::Device, log, options);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no sound output device"), std::string::npos) << lines[0];
  EXPECT_FALSE(audio->HasOutput());

  const std::vector<Record> expected = {{"tone", 0.7f, 1.0f}, {"tone", 0.7f, 0.5f}, {"chime", 1.0f, 0.1f}};
  EXPECT_EQ(PlayScript(*audio), expected);
  // The script set the master volume to 0, and that is kept though there is no device to apply it
  // to.
  EXPECT_EQ(audio->MasterVolume(), 0.0f);
  EXPECT_TRUE(audio->RenderLoopback(100).empty());
  // Still the one line from creation: plays without a device add no messages.
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace eng
