#pragma once
// Small building blocks for sounds made in code: oscillators, glides, seeded
// noise, envelopes, filters and mixing on float signals (full scale +-1), and the
// final conversion to a clip. Everything is deterministic for given arguments.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace eng::synth {

using Signal = std::vector<float>;

enum class Wave { Sine, Triangle };

// Frames in `seconds` at `rate` (negative or non-finite durations give 0).
size_t Frames(int rate, float seconds);

// A tone gliding exponentially from `fromHz` to `toHz` (equal values: a steady
// tone). `harmonics` are the amplitudes of partials 1, 2, 3...; partials at or
// above half the rate are left out so nothing aliases.
Signal Sweep(int rate, float seconds, float fromHz, float toHz, Wave wave = Wave::Sine,
             std::initializer_list<float> harmonics = {1.0f});
inline Signal Tone(int rate, float seconds, float hz, Wave wave = Wave::Sine,
                   std::initializer_list<float> harmonics = {1.0f}) {
  return Sweep(rate, seconds, hz, hz, wave, harmonics);
}

// White noise in [-1, 1] from a seeded generator of our own.
Signal Noise(int rate, float seconds, uint32_t seed);

// Amplitude shape over the whole signal: a raised-cosine fade in over `attack`
// seconds, an exponential decay with time constant `decay` seconds (0 = none), and
// a raised-cosine fade out over the last `release` seconds. A signal shaped with a
// non-zero attack and release starts and ends at exactly 0.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.0f;
  float release = 0.01f;
};
void Shape(Signal& signal, int rate, const Envelope& envelope);

// One-pole low-pass; softens noise and bright partials.
void LowPass(Signal& signal, int rate, float cutoffHz);
// Holds every `hold`-th sample for `hold` frames: a gritty, lo-fi texture.
void SampleHold(Signal& signal, int hold);
void Scale(Signal& signal, float gain);

// Adds `source` * `gain` into `into` starting `atSeconds` in, growing `into` as needed.
void Mix(Signal& into, const Signal& source, int rate, float gain = 1.0f, float atSeconds = 0.0f);

float Peak(const Signal& signal);

// Scales the signal so its peak is `peak` (0..1 of full scale), fades the first
// and last 2 ms so it cannot click, and rounds to 16-bit samples.
AudioClip ToClip(std::string name, int rate, Signal signal, float peak = 0.8f);

}  // namespace eng::synth
