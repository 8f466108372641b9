/*
 * Turns a clip's held samples into a WAV file. EncodeWav builds the whole file in memory, header
 * first, through helpers that append each number low byte first; WriteWav then saves that buffer,
 * replacing an existing file.
 */
#include "engine/audio/wav.h"

#include <fstream>

namespace eng {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xffu));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xffu));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffffu);
  Put16(out, v >> 16);
}

// The array type accepts four-character literals, and the closing NUL is not copied.
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
  const auto rate = static_cast<uint32_t>(clip.sampleRate > 0 ? clip.sampleRate : 0);
  const auto dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // Counts everything after this field: 36 more header bytes plus the samples, so 100 samples give
  // 236.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);  // size of the format block
  Put16(out, 1);   // integer PCM
  Put16(out, 1);   // mono
  Put32(out, rate);
  Put32(out, rate * 2);  // bytes per second
  Put16(out, 2);         // bytes per frame
  Put16(out, 16);        // bits per sample
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : clip.samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWav(const std::string& path, const AudioClip& clip, Log& log) {
  const std::vector<uint8_t> bytes = EncodeWav(clip);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file)
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Catches a failed open as well as a failed write, since either leaves the stream in a failed
  // state.
  if (!file) {
    log.Warn("audio: could not write " + path);
    return false;
  }
  return true;
}

}  // namespace eng
