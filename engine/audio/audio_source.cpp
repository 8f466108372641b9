/*
 * Connects a component's clip, pitch and volume to the engine's sound system, looked up in the
 * engine's context. The component remembers pitch and volume itself and sends them again on each
 * play; until Awake has obtained a handle, calls through it do nothing.
 */
#include "engine/audio/audio_source.h"

namespace eng {

AudioSystem& AudioOf(Engine& engine) {
  if (auto* a = engine.FindContext<AudioSystem>()) return *a;
  std::shared_ptr<AudioSystem> silent = AudioSystem::Create(AudioSystem::Mode::Silent, engine.log());
  engine.SetContext<AudioSystem>(silent);
  return *silent;
}

void InstallAudio(Engine& engine, std::shared_ptr<AudioSystem> audio) { engine.SetContext<AudioSystem>(std::move(audio)); }

void AudioSource::Awake() { id_ = AudioOf(engine()).CreateSource(); }

void AudioSource::OnDestroy() {
  // Avoids AudioOf here, which would create a silent system merely to release a source.
  if (auto* a = engine().FindContext<AudioSystem>()) a->DestroySource(id_);
}

void AudioSource::SetPitch(float p) {
  pitch_ = p;
  AudioOf(engine()).SetPitch(id_, p);
}

void AudioSource::SetVolume(float v) {
  volume_ = v;
  AudioOf(engine()).SetVolume(id_, v);
}

void AudioSource::Play() {
  auto& a = AudioOf(engine());
  a.SetClip(id_, clip);
  a.SetPitch(id_, pitch_);
  a.SetVolume(id_, volume_);
  a.Play(id_);
}

void AudioSource::PlayClipOnce(Engine& engine, const std::shared_ptr<const AudioClip>& clip, float volume) {
  if (clip) AudioOf(engine).PlayOneShot(clip, volume);
}

}  // namespace eng
