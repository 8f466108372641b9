#pragma once
// What the video module (FFmpeg behind these few calls, built as
// ringfall-video.so and loaded on first use) offers the player: clips read
// frame by frame as RGBA, and clips encoded from RGBA frames. The module is
// built with the program, so the two share these C++ types; kVideoCodecsAbi
// tells a module built from other sources.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct VideoFrame {
  double time = 0;  // seconds from the clip's start
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

constexpr int kVideoCodecsAbi = 1;
inline constexpr const char* kVideoModuleFile = "ringfall-video.so";
inline constexpr const char* kVideoModuleEntry = "ringfall_video_codecs";

// One clip, read from its start; reads again from the start after Rewind.
class ClipReader {
 public:
  enum class Read { Frame, End, Failed };
  virtual ~ClipReader() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Seconds between frames, from the clip's rate (1/25 if it gives none).
  virtual double step() const = 0;
  // The next frame's pixels into `rgba` (width * height * 4 bytes) and its
  // time in seconds from the clip's start, if the clip gives one.
  virtual Read Next(std::vector<std::uint8_t>& rgba, std::optional<double>& time) = 0;
  virtual bool Rewind() = 0;
};

class VideoCodecs {
 public:
  virtual ~VideoCodecs() = default;
  // Null with the reason in `error` when the clip cannot be read.
  virtual std::unique_ptr<ClipReader> Open(const std::filesystem::path& file, std::string& error) = 0;
  // Empty on success, else why.
  virtual std::string Encode(const std::filesystem::path& out, const std::vector<VideoFrame>& frames, int fps,
                             int bitRate) = 0;
};

// The module's entry point: its codecs for this ABI, or null.
using VideoCodecsEntry = VideoCodecs* (*)(int abi);

}  // namespace eng
