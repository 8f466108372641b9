/*
 * Builds sounds as float buffers and turns them into 16-bit clips. Generators return a new signal,
 * shaping functions change one in place, Mix adds one into another, and ToClip comes last. A
 * signal does not carry its sample rate, so every step must be given the same one.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace eng::synth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Starts at 0 and rises, like the sine, so a tone begins without a step.
double Triangle(double phase) {
  // The quarter-cycle shift puts phase 0 on the rising zero crossing: phase 0 gives f = 0.25 and a
  // value of 0, phase 0.25 gives the peak of 1.
  double f = phase + 0.25;
  f -= std::floor(f);
  return 1.0 - 4.0 * std::abs(f - 0.5);
}

double Oscillate(Wave wave, double phase) {
  return wave == Wave::Sine ? std::sin(kTwoPi * phase) : Triangle(phase);
}

bool Positive(float hz) {
  return std::isfinite(hz) && hz > 0.0f;
}

// Raised-cosine ramp from 0 (at x = 0) to 1 (at x = 1).
float Ramp(double x) {
  return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0)));
}

}  // namespace

size_t Frames(int rate, float seconds) {
  if (rate <= 0 || !std::isfinite(seconds) || seconds <= 0.0f) return 0;
  return static_cast<size_t>(std::lround(static_cast<double>(seconds) * rate));
}

Signal Sweep(int rate, float seconds, float fromHz, float toHz, Wave wave,
             std::initializer_list<float> harmonics) {
  Signal out(Frames(rate, seconds), 0.0f);
  if (out.empty() || !Positive(fromHz) || !Positive(toHz)) return out;
  const double nyquist = 0.5 * rate;
  const double ratio = static_cast<double>(toHz) / fromHz;
  const double n = static_cast<double>(out.size());
  double phase = 0.0;  // in cycles of the fundamental
  for (size_t i = 0; i < out.size(); ++i) {
    // Equal times multiply the pitch by equal factors: from 200 to 800 Hz the ratio is 4, so
    // halfway gives 400 Hz. The last frame stops just short of `toHz`.
    const double hz = fromHz * std::pow(ratio, static_cast<double>(i) / n);
    double value = 0.0;
    int k = 1;
    for (float amplitude : harmonics) {
      const double partialHz = hz * k;
      // Fade a partial out over the last tenth below the Nyquist limit instead of cutting it.
      const double keep = std::clamp((nyquist - partialHz) / (0.1 * nyquist), 0.0, 1.0);
      if (keep > 0.0) value += amplitude * keep * Oscillate(wave, phase * k);
      ++k;
    }
    out[i] = static_cast<float>(value);
    phase += hz / rate;
    // Dropping whole cycles keeps the phase small and precise; partials stay continuous because k
    // is an integer.
    phase -= std::floor(phase);
  }
  return out;
}

Signal Noise(int rate, float seconds, uint32_t seed) {
  Signal out(Frames(rate, seconds));
  uint32_t state = seed ? seed : 0x9e3779b9u;  // xorshift32 must not start at 0
  for (float& v : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits map 0 to -1 and 16777215 to just below 1.
    v = static_cast<float>(static_cast<double>(state >> 8) * (2.0 / 16777216.0) - 1.0);
  }
  return out;
}

void Shape(Signal& signal, int rate, const Envelope& envelope) {
  if (rate <= 0 || signal.empty()) return;
  const size_t n = signal.size();
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Counted from the last frame, so the release ramp reaches exactly 0 there.
    const double toEnd = static_cast<double>(n - 1 - i) / rate;
    double gain = 1.0;
    if (envelope.attack > 0.0f && t < envelope.attack) gain *= Ramp(t / envelope.attack);
    if (envelope.decay > 0.0f) gain *= std::exp(-t / envelope.decay);
    if (envelope.release > 0.0f && toEnd < envelope.release) gain *= Ramp(toEnd / envelope.release);
    signal[i] = static_cast<float>(signal[i] * gain);
  }
}

void LowPass(Signal& signal, int rate, float cutoffHz) {
  if (rate <= 0 || !Positive(cutoffHz)) return;
  // Lies between 0 and 1 for a positive cutoff, so y moves part of the way to each sample and
  // cannot overshoot it.
  const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / rate);
  double y = 0.0;
  for (float& v : signal) {
    y += a * (v - y);
    v = static_cast<float>(y);
  }
}

void SampleHold(Signal& signal, int hold) {
  if (hold <= 1) return;
  const auto step = static_cast<size_t>(hold);
  // Works in place because the first sample of each group keeps its value: with a hold of 3,
  // frames 3 to 5 all take sample 3.
  for (size_t i = 0; i < signal.size(); ++i) signal[i] = signal[i - i % step];
}

void Scale(Signal& signal, float gain) {
  for (float& v : signal) v *= gain;
}

void Mix(Signal& into, const Signal& source, int rate, float gain, float atSeconds) {
  const size_t offset = Frames(rate, atSeconds);
  if (into.size() < offset + source.size()) into.resize(offset + source.size(), 0.0f);
  for (size_t i = 0; i < source.size(); ++i) into[offset + i] += source[i] * gain;
}

float Peak(const Signal& signal) {
  float peak = 0.0f;
  for (float v : signal) peak = std::max(peak, std::abs(v));
  return peak;
}

AudioClip ToClip(std::string name, int rate, Signal signal, float peak) {
  const float target = std::isfinite(peak) ? std::clamp(peak, 0.0f, 1.0f) : 0.8f;
  // Silence is left alone to avoid dividing by zero, and an infinite peak would give no usable
  // factor.
  if (const float p = Peak(signal); p > 0.0f && std::isfinite(p)) Scale(signal, target / p);
  const size_t n = signal.size();
  // Capping at half the length keeps the two fades from overlapping in very short clips; at 44100
  // Hz the edge is normally 88 frames.
  const size_t edge = std::min(Frames(rate, 0.002f), n / 2);
  for (size_t i = 0; i < edge; ++i) {
    const float g = Ramp(static_cast<double>(i) / static_cast<double>(edge));
    signal[i] *= g;
    signal[n - 1 - i] *= g;
  }
  AudioClip clip;
  clip.name = std::move(name);
  clip.sampleRate = rate;
  clip.samples.reserve(n);
  for (float v : signal) {
    const double s = std::isfinite(v) ? std::round(static_cast<double>(v) * 32767.0) : 0.0;
    clip.samples.push_back(static_cast<int16_t>(std::clamp(s, -32767.0, 32767.0)));
  }
  return clip;
}

}  // namespace eng::synth
