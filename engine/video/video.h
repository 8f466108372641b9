#pragma once
// Video clips decoded on a worker thread, through the video module (FFmpeg's
// libraries, loaded on first use: a program without it shows no clips).
//
// VideoDecoder reads a clip from the start, scales every frame to RGBA and
// keeps a few decoded frames ahead; at the end it starts again (looping).
// The frame thread takes the frame for a play time with TakeFrame, which
// never waits unless asked to (headless runs ask, so what a frame shows never
// depends on how fast the worker was).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/module.h"
#include "engine/video/video_codecs.h"

namespace eng {

// The video module, loaded on first use (once per process).
ModuleApi<VideoCodecs> LoadVideoModule();

class VideoDecoder {
 public:
  static constexpr std::size_t kAhead = 8;

  explicit VideoDecoder(std::filesystem::path file);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // The first frame is decoded (prepared), or the clip failed.
  bool prepared() const { return prepared_; }
  bool failed() const { return failed_; }
  std::string error() const;
  // Waits until the clip is prepared or has failed.
  void WaitPrepared();
  double duration() const { return duration_; }

  // The latest frame at or before `time` on the looping clip, if one is
  // newer than the last taken. With wait, waits for that frame's decoding.
  std::optional<VideoFrame> TakeFrame(double time, bool wait);
  // A line for the log when this decoder loaded the video module (once per process), else empty.
  std::string TakeModuleNote();

 private:
  void Run();
  void Fail(std::string why);

  std::filesystem::path file_;
  std::atomic<bool> prepared_{false}, failed_{false}, stop_{false};
  std::atomic<double> duration_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<VideoFrame> frames_;  // guarded; in decoding order, loops appended with growing time
  std::string error_;              // guarded
  std::string moduleNote_;         // guarded
  double lastTaken_ = -1;          // frame thread
  std::thread worker_;
};

// Encodes RGBA frames of one size into a small clip (MPEG-4 part 2 in an
// MP4 file, both built into libavcodec/libavformat) through the video
// module. Empty on success, else why.
std::string EncodeClip(const std::filesystem::path& out, const std::vector<VideoFrame>& frames, int fps,
                       int bitRate = 200'000);

}  // namespace eng

#include <memory>

#include "engine/core/engine.h"

namespace eng {

// The engine's video player: holds a clip, prepares it (first frames
// decoded), plays it on the game clock and hands out the frame due now.
class VideoSurface : public Component {
 public:
  std::filesystem::path clip;
  bool looping = true;
  // Headless runs: take the frame due now even if it means waiting for the decoder.
  bool waitForFrames = false;

  void Prepare();
  bool isPrepared() const;
  bool failed() const;
  std::string error() const;
  void Play();
  void Stop();
  bool playing() const { return playing_; }
  void Update() override;
  void OnDisable() override { Stop(); }

  // The frame last taken, and a count that grows with every new one.
  const VideoFrame* frame() const { return frame_ ? &*frame_ : nullptr; }
  std::uint64_t frameVersion() const { return version_; }

 private:
  void SayModuleNote();

  std::unique_ptr<VideoDecoder> decoder_;
  bool playing_ = false;
  double startedAt_ = 0;
  std::optional<VideoFrame> frame_;
  std::uint64_t version_ = 0;
};

}  // namespace eng
