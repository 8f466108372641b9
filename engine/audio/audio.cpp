/*
 * Plays mono clips through OpenAL, either on a sound device, into a loopback device that renders
 * to memory, or with no output at all. Callers hold handles made of a slot index and a generation;
 * the slot keeps clip, pitch and volume whether or not an OpenAL source stands behind it, so
 * settings and play reports work without sound. The backend owns device, context and one shared
 * buffer per clip, while the system owns the sources that use those buffers. Sources must
 * therefore go before buffers, and the right context must be current before sources, buffers or
 * the listener are touched.
 */
#include "engine/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

namespace eng {
namespace {

// The pitch limits bound what SetPitch stores. The rate limits serve twice: for the loopback
// output rate and for the sample rate of each clip.
constexpr float kMinPitch = 1.0f / 16.0f;
constexpr float kMaxPitch = 16.0f;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

std::string Quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

}  // namespace

// Owns the OpenAL objects of one system. It may be destroyed half built, with a device but no
// context, because the Open functions just drop it when a later step fails.
struct AudioSystem::Backend {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int rate = 0;                                    // loopback only
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;  // set for a loopback device only

  // The weak pointer lets the cache notice that a clip is gone without keeping it alive.
  struct CachedBuffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
  };
  // Keyed by address, which the allocator may hand to a new clip once the old one is freed.
  // BufferFor sweeps expired entries before its lookup, so a newcomer cannot be given the old
  // clip's sound.
  std::unordered_map<const AudioClip*, CachedBuffer> buffers;

  // Teardown runs in the order OpenAL demands: buffers while their context is current, then the
  // context released and destroyed, then the device, which cannot close while it still has a
  // context. Sources must already be deleted, as a buffer attached to one cannot be.
  ~Backend() {
    if (!context) {
      if (device) alcCloseDevice(device);
      return;
    }
    MakeCurrent();
    for (auto& [key, entry] : buffers) alDeleteBuffers(1, &entry.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  // Several systems may live in one process (tests); OpenAL has one current context.
  void MakeCurrent() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  // One AL buffer per clip object. Entries whose clip is gone are freed here: no
  // source can still use them, since every source keeps its clip alive.
  ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip, Log& log) {
    // Needs this system's context to be current, which the callers see to; buffer names mean
    // nothing in another device's context.
    std::erase_if(buffers, [](const auto& kv) {
      if (!kv.second.clip.expired()) return false;
      alDeleteBuffers(1, &kv.second.buffer);
      return true;
    });
    auto it = buffers.find(clip.get());
    if (it != buffers.end()) return it->second.buffer;

    ALuint buffer = 0;
    // Clears any error left by earlier calls, so the check below speaks for this upload alone.
    alGetError();
    alGenBuffers(1, &buffer);
    // A made clip's samples live in the AL buffer only.
    std::vector<int16_t> made;
    // The assignment yields made itself, so both branches are lvalues and the reference binds
    // without copying stored samples. Made samples live until the function returns, long enough
    // because alBufferData copies them.
    const std::vector<int16_t>& samples = clip->samples.empty() ? (made = clip->MakeSamples()) : clip->samples;
    const auto bytes = static_cast<ALsizei>(samples.size() * sizeof(int16_t));
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), bytes, clip->sampleRate);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
      log.Warn("audio: could not upload clip " + Quoted(clip->name) + " (AL error " + std::to_string(err) +
               ")");
      // A failed upload is not cached, so the next request for the clip tries again. The 0
      // returned is OpenAL's "no buffer", which a source accepts and plays as nothing.
      if (alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
      return 0;
    }
    buffers.emplace(clip.get(), CachedBuffer{clip, buffer});
    return buffer;
  }

  // Returns 0 when OpenAL has no source to give. Callers store that 0 as "no source" and skip
  // their AL calls on it.
  ALuint NewSource(Log& log) const {
    MakeCurrent();
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      log.Warn("audio: out of OpenAL sources; this source stays silent");
      return 0;
    }
    // Non-positional: every source is heard as recorded, whatever the listener does.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    return source;
  }

  // An empty name selects the default device through a null pointer. On failure the result is null
  // and the unique_ptr closes whatever was opened so far.
  static std::unique_ptr<Backend> OpenDevice(Log& log, const std::string& name) {
    auto backend = std::make_unique<Backend>();
    const std::string shown = name.empty() ? std::string("default") : Quoted(name);
    backend->device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!backend->device) {
      log.Warn("audio: no sound output device (" + shown + "); sound is off");
      return nullptr;
    }
    backend->context = alcCreateContext(backend->device, nullptr);
    if (!backend->context) {
      log.Warn("audio: could not start sound output on " + shown + " (ALC error " +
               std::to_string(alcGetError(backend->device)) + "); sound is off");
      return nullptr;
    }
    backend->MakeCurrent();
    return backend;
  }

  // Opens a device that mixes into memory on request instead of playing. The functions belong to
  // an extension, so they are looked up at run time and each must be found before the first is
  // called.
  static std::unique_ptr<Backend> OpenLoopback(Log& log, int rate) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      log.Warn("audio: OpenAL has no ALC_SOFT_loopback; loopback output is off");
      return nullptr;
    }
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !formatSupported || !render) {
      log.Warn("audio: OpenAL loopback functions are missing; loopback output is off");
      return nullptr;
    }
    auto backend = std::make_unique<Backend>();
    backend->device = openLoopback(nullptr);
    if (!backend->device) {
      log.Warn("audio: could not open an OpenAL loopback device; loopback output is off");
      return nullptr;
    }
    // Asked before the context is created, because the attributes below demand exactly this
    // format: mono, float, at the given rate.
    if (!formatSupported(backend->device, rate, ALC_MONO_SOFT, ALC_FLOAT_SOFT)) {
      log.Warn("audio: loopback cannot render mono float at " + std::to_string(rate) +
               " Hz; loopback output is off");
      return nullptr;
    }
    // Plain linear mixing: no limiter or HRTF, so levels can be measured exactly.
    // clang-format off
    const ALCint attributes[] = {
        ALC_FREQUENCY,            rate,
        ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT,
        ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
        ALC_HRTF_SOFT,            ALC_FALSE,
        ALC_OUTPUT_LIMITER_SOFT,  ALC_FALSE,
        0};
    // clang-format on
    backend->context = alcCreateContext(backend->device, attributes);
    if (!backend->context) {
      log.Warn("audio: could not create the loopback context (ALC error " +
               std::to_string(alcGetError(backend->device)) + "); loopback output is off");
      return nullptr;
    }
    // A set pointer is what marks the backend as loopback for RenderLoopback; rate serves there to
    // work out the length limit.
    backend->renderSamples = render;
    backend->rate = rate;
    backend->MakeCurrent();
    return backend;
  }
};

std::unique_ptr<AudioSystem> AudioSystem::Create(Mode mode, Log& log, const Options& options) {
  return std::make_unique<AudioSystem>(mode, log, options);
}

// Failing to open an output does not fail construction: backend_ stays null, and the system then
// behaves as in Silent mode.
AudioSystem::AudioSystem(Mode mode, Log& log, const Options& options) : mode_(mode), log_(log) {
  switch (mode) {
    case Mode::Device:
      backend_ = Backend::OpenDevice(log_, options.deviceName);
      break;
    case Mode::Loopback: {
      int rate = options.loopbackRate;
      // A bad rate is replaced, not clamped: 4000 becomes 44100, not 8000.
      if (rate < kMinRate || rate > kMaxRate) {
        log_.Warn("audio: loopback rate " + std::to_string(rate) + " Hz is out of range; using 44100 Hz");
        rate = 44100;
      }
      backend_ = Backend::OpenLoopback(log_, rate);
      break;
    }
    case Mode::Silent:
      break;
  }
}

AudioSystem::~AudioSystem() {
  if (!backend_) return;
  backend_->MakeCurrent();
  // Destroyed slots hold 0 here and are skipped.
  for (auto& slot : slots_) {
    if (slot.alSource) alDeleteSources(1, &slot.alSource);
  }
  for (auto& shot : oneShots_) {
    if (shot.alSource) alDeleteSources(1, &shot.alSource);
  }
  // The backend deletes the buffers, now that no source refers to them.
}

// True for loopback as well as for a real device; false in Silent mode and when opening failed.
bool AudioSystem::HasOutput() const {
  return backend_ != nullptr;
}

// The generation tells a reused slot from its former owner. If slot 3 had generation 5 when a
// handle was made, destroying it moves the slot to 6, and the old handle {3, 5} stays invalid even
// after the slot is alive again.
bool AudioSystem::Valid(SourceId id) const {
  return id.index < slots_.size() && slots_[id.index].alive && slots_[id.index].generation == id.generation;
}

// Reuses the most recently freed slot before growing the list. The handle is valid even without an
// OpenAL source behind it, in which case the source is merely silent.
AudioSystem::SourceId AudioSystem::CreateSource() {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.alive = true;
  // Same as the defaults of a new OpenAL source, so neither value has to be sent to it.
  slot.pitch = 1.0f;
  slot.volume = 1.0f;
  slot.clip.reset();
  slot.alSource = backend_ ? backend_->NewSource(log_) : 0;
  return SourceId{index, slot.generation};
}

void AudioSystem::DestroySource(SourceId id) {
  Slot* slot = Find(id);
  if (!slot) return;
  // A non-zero alSource implies a backend, since NewSource is where it comes from. That is why
  // backend_ is not tested here or in the setters.
  if (slot->alSource) {
    backend_->MakeCurrent();
    alDeleteSources(1, &slot->alSource);
    slot->alSource = 0;
  }
  // Released after the source is deleted: once the clip is gone, a later sweep may delete its
  // buffer, which must not be attached any more.
  slot->clip.reset();
  slot->alive = false;
  // Skip 0 on wrap-around: a default-constructed handle must never match.
  if (++slot->generation == 0) slot->generation = 1;
  freeSlots_.push_back(id.index);
}

bool AudioSystem::IsAlive(SourceId id) const {
  return Find(id) != nullptr;
}

// Tells whether a clip may be attached. Null passes because SetClip uses it to clear a source;
// PlayOneShot turns null away before coming here.
bool AudioSystem::CheckClip(const std::shared_ptr<const AudioClip>& clip) {
  if (!clip) return true;  // clearing is allowed
  if (!clip->HasSound()) {
    log_.Warn("audio: clip " + Quoted(clip->name) + " has no samples; ignored");
    return false;
  }
  if (clip->sampleRate < kMinRate || clip->sampleRate > kMaxRate) {
    log_.Warn("audio: clip " + Quoted(clip->name) + " has sample rate " + std::to_string(clip->sampleRate) +
              " Hz; ignored");
    return false;
  }
  return true;
}

void AudioSystem::SetClip(SourceId id, std::shared_ptr<const AudioClip> clip) {
  Slot* slot = Find(id);
  if (!slot) return;
  // An unusable clip clears the source instead of leaving the previous one in place.
  if (!CheckClip(clip)) clip.reset();
  if (slot->alSource) {
    backend_->MakeCurrent();
    // OpenAL refuses to change the buffer of a source that is playing or paused, so it is stopped
    // first.
    alSourceStop(slot->alSource);
    // The slot still holds the old clip during this call, so the sweep inside cannot delete the
    // buffer that is still attached. Storing the new clip before this point would break that.
    ALuint buffer = clip ? backend_->BufferFor(clip, log_) : 0;
    alSourcei(slot->alSource, AL_BUFFER, static_cast<ALint>(buffer));
  }
  slot->clip = std::move(clip);
}

void AudioSystem::SetPitch(SourceId id, float pitch) {
  Slot* slot = Find(id);
  if (!slot) return;
  // Has to come before the range test: NaN compares false with both limits and would slip through
  // to the source.
  if (!std::isfinite(pitch)) {
    log_.Warn("audio: pitch is not a number; kept at " + std::to_string(slot->pitch));
    return;
  }
  if (pitch < kMinPitch || pitch > kMaxPitch) {
    log_.Warn("audio: pitch " + std::to_string(pitch) + " is out of range; clamped");
    // For example 20 becomes 16 and 0 becomes 0.0625.
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  }
  slot->pitch = pitch;
  if (slot->alSource) {
    backend_->MakeCurrent();
    alSourcef(slot->alSource, AL_PITCH, pitch);
  }
}

void AudioSystem::SetVolume(SourceId id, float volume) {
  Slot* slot = Find(id);
  if (!slot) return;
  if (!std::isfinite(volume)) {
    log_.Warn("audio: volume is not a number; kept at " + std::to_string(slot->volume));
    return;
  }
  // Out-of-range volumes are clamped without a warning, unlike pitch: 1.5 becomes 1 and -0.2
  // becomes 0.
  slot->volume = std::clamp(volume, 0.0f, 1.0f);
  if (slot->alSource) {
    backend_->MakeCurrent();
    alSourcef(slot->alSource, AL_GAIN, slot->volume);
  }
}

// A dead handle reads as the neutral value 1, as it does in Volume.
float AudioSystem::Pitch(SourceId id) const {
  const Slot* slot = Find(id);
  return slot ? slot->pitch : 1.0f;
}

float AudioSystem::Volume(SourceId id) const {
  const Slot* slot = Find(id);
  return slot ? slot->volume : 1.0f;
}

// Restarts the clip from its beginning, even when it is already playing. The report goes out
// whether or not there is an OpenAL source, so an observer also hears of plays in Silent mode.
void AudioSystem::Play(SourceId id) {
  Slot* slot = Find(id);
  if (!slot) return;
  if (!slot->clip) {
    log_.Warn("audio: play on a source without a clip; nothing played");
    return;
  }
  if (slot->alSource) {
    backend_->MakeCurrent();
    alSourceRewind(slot->alSource);
    alSourcePlay(slot->alSource);
  }
  // Copies: the observer may change or destroy this source.
  const std::shared_ptr<const AudioClip> clip = slot->clip;
  const float pitch = slot->pitch;
  const float volume = slot->volume;
  Report(*clip, pitch, volume);
}

void AudioSystem::Stop(SourceId id) {
  Slot* slot = Find(id);
  if (!slot || !slot->alSource) return;
  backend_->MakeCurrent();
  alSourceStop(slot->alSource);
}

// Without an OpenAL source the answer is false even right after Play, so code that waits for a
// sound to end does not hang in Silent mode.
bool AudioSystem::IsPlaying(SourceId id) const {
  const Slot* slot = Find(id);
  if (!slot || !slot->alSource) return false;
  backend_->MakeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(slot->alSource, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

// Fire-and-forget playback on a pool of voices separate from the slots. It takes an idle voice
// first, then adds one while the pool is below kOneShotVoices, and otherwise cuts off the voice
// that started longest ago.
void AudioSystem::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume) {
  if (!clip) {
    log_.Warn("audio: one-shot without a clip; nothing played");
    return;
  }
  if (!CheckClip(clip)) return;
  if (!std::isfinite(volume)) {
    log_.Warn("audio: one-shot volume is not a number; using 1");
    volume = 1.0f;
  }
  volume = std::clamp(volume, 0.0f, 1.0f);

  if (backend_) {
    backend_->MakeCurrent();
    OneShot* shot = nullptr;
    for (auto& candidate : oneShots_) {
      ALint state = AL_STOPPED;
      alGetSourcei(candidate.alSource, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING) {
        shot = &candidate;
        break;
      }
    }
    if (!shot && oneShots_.size() < kOneShotVoices) {
      // If OpenAL has no source left the pool stays as it is, and the step below takes over an
      // existing voice, if there is one.
      if (ALuint source = backend_->NewSource(log_))
        shot = &oneShots_.emplace_back(OneShot{source, nullptr, 0});
    }
    if (!shot && !oneShots_.empty()) {
      // With startedAt values 7, 5 and 9 the second voice is taken.
      shot = &*std::min_element(oneShots_.begin(), oneShots_.end(),
                                [](const OneShot& a, const OneShot& b) { return a.startedAt < b.startedAt; });
    }
    if (shot) {
      alSourceStop(shot->alSource);
      // As in SetClip, the voice keeps its previous clip until the new buffer is attached;
      // shot->clip is replaced further down.
      alSourcei(shot->alSource, AL_BUFFER, static_cast<ALint>(backend_->BufferFor(clip, log_)));
      alSourcef(shot->alSource, AL_GAIN, volume);
      alSourcePlay(shot->alSource);
      shot->clip = clip;
      // A running count, not a time, so two voices cannot tie when both start within the same
      // frame.
      shot->startedAt = ++playCounter_;
    }
  }
  // Reached without a backend too. One-shots have no pitch setting, hence the fixed 1.
  Report(*clip, 1.0f, volume);
}

void AudioSystem::Report(const AudioClip& clip, float pitch, float volume) {
  if (onPlay) onPlay(clip.name, pitch, volume);
}

// Applied as listener gain, so OpenAL scales every source of this context by it. The volumes
// stored in slots and passed to onPlay do not include it.
void AudioSystem::SetMasterVolume(float volume) {
  if (!std::isfinite(volume)) {
    log_.Warn("audio: master volume is not a number; kept at " + std::to_string(masterVolume_));
    return;
  }
  masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
  if (backend_) {
    backend_->MakeCurrent();
    alListenerf(AL_GAIN, masterVolume_);
  }
}

// Renders the next stretch of mixed sound, one float per frame as the format is mono. A loopback
// device advances its sources by what is rendered here, so playback stands still between calls.
// Gives an empty vector for other modes or a count of zero or less.
std::vector<float> AudioSystem::RenderLoopback(int frames) {
  if (!backend_ || !backend_->renderSamples || frames <= 0) return {};
  // At 44100 Hz the limit is 2,646,000 frames. The highest rate gives 192000 * 60 = 11,520,000,
  // which still fits an int.
  if (const int limit = backend_->rate * 60; frames > limit) {
    log_.Warn("audio: loopback render of " + std::to_string(frames) + " frames cut to one minute");
    frames = limit;
  }
  std::vector<float> out(static_cast<size_t>(frames));
  backend_->renderSamples(backend_->device, out.data(), frames);
  return out;
}

// Expired entries stay in the map until the next BufferFor call, so they are left out of the count
// here.
size_t AudioSystem::CachedClipCount() const {
  if (!backend_) return 0;
  return static_cast<size_t>(std::count_if(backend_->buffers.begin(), backend_->buffers.end(),
                                           [](const auto& kv) { return !kv.second.clip.expired(); }));
}

}  // namespace eng
