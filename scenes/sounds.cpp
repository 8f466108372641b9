#include "scenes/sounds.h"

#include <utility>

#include "engine/audio/synth.h"

namespace rf::sounds {
namespace {

using eng::synth::Envelope;
using eng::synth::Mix;
using eng::synth::Shape;
using eng::synth::Signal;
using eng::synth::Wave;

constexpr int kRate = 44100;

eng::AudioClip MakeSuckIn() {
  // Mostly a pure sine so that the low pitches of a level's start stay round.
  Signal s = eng::synth::Sweep(kRate, 0.18f, 380.0f, 760.0f, Wave::Sine, {1.0f, 0.25f, 0.08f});
  Shape(s, kRate, Envelope{.attack = 0.012f, .decay = 0.07f, .release = 0.04f});
  return eng::synth::ToClip("suck_in", kRate, std::move(s), 0.55f);
}

eng::AudioClip MakeGameStart() {
  // C6, E6, G6 struck one after another, each ringing on under the next.
  const float notes[] = {1046.5f, 1318.5f, 1568.0f};
  Signal chime;
  float at = 0.0f;
  for (float hz : notes) {
    Signal note = eng::synth::Tone(kRate, 0.5f, hz, Wave::Sine, {1.0f, 0.4f, 0.15f, 0.06f});
    Shape(note, kRate, Envelope{.attack = 0.004f, .decay = 0.14f, .release = 0.08f});
    Mix(chime, note, kRate, 1.0f, at);
    at += 0.08f;
  }
  return eng::synth::ToClip("game_start", kRate, std::move(chime), 0.85f);
}

eng::AudioClip MakeGameOver() {
  Signal tone = eng::synth::Sweep(kRate, 0.75f, 320.0f, 95.0f, Wave::Triangle);
  // A slightly detuned twin beats against it; a sub-octave gives it weight.
  Mix(tone, eng::synth::Sweep(kRate, 0.75f, 323.0f, 96.0f, Wave::Triangle), kRate, 0.6f);
  Mix(tone, eng::synth::Sweep(kRate, 0.75f, 160.0f, 47.5f, Wave::Sine), kRate, 0.5f);
  eng::synth::LowPass(tone, kRate, 1800.0f);
  Shape(tone, kRate, Envelope{.attack = 0.01f, .decay = 0.5f, .release = 0.15f});
  return eng::synth::ToClip("game_over", kRate, std::move(tone), 0.7f);
}

eng::AudioClip MakeButtonClick() {
  Signal tick = eng::synth::Tone(kRate, 0.1f, 1800.0f, Wave::Sine, {1.0f, 0.3f});
  Shape(tick, kRate, Envelope{.attack = 0.001f, .decay = 0.012f, .release = 0.02f});
  Signal grain = eng::synth::Noise(kRate, 0.1f, 0x00c11c4bu);
  eng::synth::LowPass(grain, kRate, 4000.0f);
  Shape(grain, kRate, Envelope{.attack = 0.001f, .decay = 0.006f, .release = 0.02f});
  Mix(tick, grain, kRate, 0.3f);
  return eng::synth::ToClip("button_click", kRate, std::move(tick), 0.5f);
}

eng::AudioClip MakeDestruction() {
  Signal crunch = eng::synth::Noise(kRate, 0.4f, 0x5eed1234u);
  eng::synth::SampleHold(crunch, 4);
  eng::synth::LowPass(crunch, kRate, 3000.0f);
  Shape(crunch, kRate, Envelope{.attack = 0.002f, .decay = 0.09f, .release = 0.08f});

  Signal crackle = eng::synth::Noise(kRate, 0.25f, 0x0badf00du);
  eng::synth::SampleHold(crackle, 7);
  eng::synth::LowPass(crackle, kRate, 5000.0f);
  Shape(crackle, kRate, Envelope{.attack = 0.002f, .decay = 0.05f, .release = 0.05f});
  Mix(crunch, crackle, kRate, 0.5f, 0.05f);

  Signal thump = eng::synth::Sweep(kRate, 0.3f, 140.0f, 45.0f, Wave::Sine);
  Shape(thump, kRate, Envelope{.attack = 0.003f, .decay = 0.1f, .release = 0.05f});
  Mix(crunch, thump, kRate, 0.8f);
  return eng::synth::ToClip("destruction", kRate, std::move(crunch), 0.6f);
}

// Shared: the clips are immutable, so one copy serves every game in the
// process, and the audio system uploads each of them once. The samples are
// made at the first upload only (never in a run without sound output), once
// per process.
template <eng::AudioClip (*Make)()>
std::shared_ptr<const eng::AudioClip> Cached(const char* name) {
  static const std::shared_ptr<const eng::AudioClip> clip = [name] {
    eng::AudioClip c;
    c.name = name;
    c.sampleRate = kRate;
    c.synthesise = [] {
      static const eng::AudioClip made = Make();
      return made.samples;
    };
    return std::make_shared<const eng::AudioClip>(std::move(c));
  }();
  return clip;
}

}  // namespace

std::shared_ptr<const eng::AudioClip> SuckIn() {
  return Cached<MakeSuckIn>("suck_in");
}
std::shared_ptr<const eng::AudioClip> GameStart() {
  return Cached<MakeGameStart>("game_start");
}
std::shared_ptr<const eng::AudioClip> GameOver() {
  return Cached<MakeGameOver>("game_over");
}
std::shared_ptr<const eng::AudioClip> ButtonClick() {
  return Cached<MakeButtonClick>("button_click");
}
std::shared_ptr<const eng::AudioClip> Destruction() {
  return Cached<MakeDestruction>("destruction");
}

}  // namespace rf::sounds
