#pragma once
// 16-bit mono PCM WAV output, so synthesized clips can be listened to and measured
// with ordinary tools.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace eng {

std::vector<uint8_t> EncodeWav(const AudioClip& clip);
// False (with a log line) when the file cannot be written.
bool WriteWav(const std::string& path, const AudioClip& clip, Log& log);

}  // namespace eng
