#pragma once
// An audio source on an object (clip, pitch, volume, play from the start) and
// the engine's sound system as a per-run service.
#include <memory>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"

namespace eng {

// The run's sound system; a silent one when the program installed none.
AudioSystem& AudioOf(Engine& engine);
void InstallAudio(Engine& engine, std::shared_ptr<AudioSystem> audio);

class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;

  void Awake() override;
  void OnDestroy() override;

  void SetPitch(float p);
  void SetVolume(float v);
  float pitch() const { return pitch_; }
  float volume() const { return volume_; }
  void Play();

  // Fire-and-forget playback of a clip at a volume.
  static void PlayClipOnce(Engine& engine, const std::shared_ptr<const AudioClip>& clip, float volume);

 private:
  AudioSystem::SourceId id_;
  float pitch_ = 1, volume_ = 1;
};

}  // namespace eng
