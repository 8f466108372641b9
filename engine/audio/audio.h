#pragma once
// Sound output over OpenAL Soft: sources with their own clip, pitch and volume,
// fire-and-forget one-shots, and a master volume (the listener gain).
//
// All calls belong to the frame thread. A source handle reads as empty once its
// source is destroyed; calls with an empty or stale handle do nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace eng {

// Mono 16-bit samples. Shared and immutable: a clip uploaded once is kept as one
// OpenAL buffer for as long as the clip object lives.
//
// A clip made in code may hold no samples and say how to make them instead:
// `synthesise` runs when the clip is first uploaded to an output, so a run
// without sound output never spends the time or the memory.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<int16_t> samples;
  std::function<std::vector<int16_t>()> synthesise = nullptr;

  bool HasSound() const { return !samples.empty() || static_cast<bool>(synthesise); }
  // Held samples; or, made now, those `synthesise` gives.
  std::vector<int16_t> MakeSamples() const { return samples.empty() && synthesise ? synthesise() : samples; }
};

struct AudioOptions {
  int loopbackRate = 44100;  // frames per second of RenderLoopback
  std::string deviceName;    // Device mode: empty = the system's default device
};

class AudioSystem {
 public:
  enum class Mode {
    Device,    // the default output device (or AudioOptions::deviceName); silent with one log line if none
               // opens
    Loopback,  // no device: the mix is rendered on demand by RenderLoopback (tests, headless checks)
    Silent,    // no OpenAL at all
  };

  using Options = AudioOptions;

  // A source slot: index + generation, so a handle to a destroyed source reads as empty.
  struct SourceId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = never valid
    friend bool operator==(SourceId, SourceId) = default;
  };

  // Every play reports here: the clip's name, the pitch and the volume (before the
  // master volume). Also called when nothing can be heard, so a trace of the sounds
  // is the same with or without an output device.
  std::function<void(std::string_view clip, float pitch, float volume)> onPlay;

  // `log` must outlive the system.
  static std::unique_ptr<AudioSystem> Create(Mode mode, Log& log, const Options& options = {});
  AudioSystem(Mode mode, Log& log, const Options& options);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  Mode GetMode() const { return mode_; }
  // False in Silent mode and when no device or loopback could be opened.
  bool HasOutput() const;

  SourceId CreateSource();
  void DestroySource(SourceId id);
  bool IsAlive(SourceId id) const;

  void SetClip(SourceId id, std::shared_ptr<const AudioClip> clip);
  void SetPitch(SourceId id, float pitch);    // 1 = as recorded; clamped to [1/16, 16]
  void SetVolume(SourceId id, float volume);  // clamped to [0, 1]
  float Pitch(SourceId id) const;             // 1 for an empty handle
  float Volume(SourceId id) const;            // 1 for an empty handle
  // Starts the source's clip from its beginning, also when it is already playing.
  void Play(SourceId id);
  void Stop(SourceId id);
  // False without output: a silent system never reports a playing source.
  bool IsPlaying(SourceId id) const;

  // Plays a clip once at pitch 1 on a pooled source; the oldest one-shot is cut
  // when all kOneShotVoices are busy.
  static constexpr size_t kOneShotVoices = 16;
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume = 1.0f);

  // The listener gain, clamped to [0, 1]; 1 at start.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return masterVolume_; }

  // Loopback mode only: mixes the next `frames` mono frames (floats, full scale
  // +-1) and returns them. Empty in the other modes.
  std::vector<float> RenderLoopback(int frames);

  // Number of distinct clips that hold an OpenAL buffer right now.
  size_t CachedClipCount() const;

 private:
  struct Backend;  // OpenAL device, context and buffers
  struct Slot {
    uint32_t generation = 1;
    bool alive = false;
    unsigned alSource = 0;
    std::shared_ptr<const AudioClip> clip;
    float pitch = 1.0f;
    float volume = 1.0f;
  };
  struct OneShot {
    unsigned alSource = 0;
    std::shared_ptr<const AudioClip> clip;
    uint64_t startedAt = 0;
  };

  bool Valid(SourceId id) const;
  Slot* Find(SourceId id) { return Valid(id) ? &slots_[id.index] : nullptr; }
  const Slot* Find(SourceId id) const { return Valid(id) ? &slots_[id.index] : nullptr; }
  bool CheckClip(const std::shared_ptr<const AudioClip>& clip);
  void Report(const AudioClip& clip, float pitch, float volume);

  Mode mode_;
  Log& log_;
  std::unique_ptr<Backend> backend_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<OneShot> oneShots_;
  uint64_t playCounter_ = 0;
  float masterVolume_ = 1.0f;
};

}  // namespace eng
