#include "engine/video/video.h"

#include <memory>
#include <utility>

namespace eng {

ModuleApi<VideoCodecs> LoadVideoModule() {
  return LoadModuleApi<VideoCodecs>(kVideoModuleFile, kVideoModuleEntry, kVideoCodecsAbi);
}

VideoDecoder::VideoDecoder(std::filesystem::path file) : file_(std::move(file)) {
#ifdef __EMSCRIPTEN__
  // The page carries no FFmpeg: every clip fails at once, and its panel shows
  // the still it shows for a missing clip.
  Fail("no video decoding in the web build");
#else
  worker_ = std::thread([this] { Run(); });
#endif
}

VideoDecoder::~VideoDecoder() {
  stop_ = true;
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::string VideoDecoder::error() const {
  std::lock_guard l(mutex_);
  return error_;
}

void VideoDecoder::Fail(std::string why) {
  {
    std::lock_guard l(mutex_);
    error_ = std::move(why);
  }
  failed_ = true;
  changed_.notify_all();
}

void VideoDecoder::WaitPrepared() {
  std::unique_lock l(mutex_);
  changed_.wait(l, [&] { return prepared_ || failed_; });
}

std::optional<VideoFrame> VideoDecoder::TakeFrame(double time, bool wait) {
  std::optional<VideoFrame> out;
  std::unique_lock l(mutex_);
  for (;;) {
    bool popped = false;
    while (!frames_.empty() && frames_.front().time <= time) {
      out = std::move(frames_.front());
      frames_.pop_front();
      popped = true;
    }
    if (popped) changed_.notify_all();  // room for the worker
    // Done once a frame after `time` shows the one taken is the latest due.
    if (!wait || failed_ || stop_ || !frames_.empty()) break;
    changed_.wait(l);
  }
  l.unlock();
  if (!out || out->time <= lastTaken_) return std::nullopt;
  lastTaken_ = out->time;
  return out;
}

std::string EncodeClip(const std::filesystem::path& out, const std::vector<VideoFrame>& frames, int fps, int bitRate) {
#ifdef __EMSCRIPTEN__
  (void)out, (void)frames, (void)fps, (void)bitRate;
  return "no video encoding in the web build";
#else
  ModuleApi<VideoCodecs> m = LoadVideoModule();
  return m.api ? m.api->Encode(out, frames, fps, bitRate) : "video encoding is unavailable: " + m.error;
#endif
}

std::string VideoDecoder::TakeModuleNote() {
  std::lock_guard l(mutex_);
  return std::exchange(moduleNote_, {});
}

void VideoDecoder::Run() {
  // Loaded here, not on the frame thread: FFmpeg's hundred-odd libraries take
  // tens of milliseconds the first time. Without the module every clip fails,
  // as on the page.
  ModuleApi<VideoCodecs> codecs = LoadVideoModule();
  if (!codecs.api) return Fail("video decoding is unavailable: " + codecs.error);
  if (codecs.first) {
    std::lock_guard l(mutex_);
    moduleNote_ = "video: decoding through " + codecs.path;
  }
  std::string error;
  std::unique_ptr<ClipReader> clip = codecs.api->Open(file_, error);
  if (!clip) return Fail(error);
  const double step = clip->step();
  double loopStart = 0, last = 0;
  int decoded = 0;
  while (!stop_) {
    VideoFrame f;
    std::optional<double> pts;
    if (clip->Next(f.rgba, pts) == ClipReader::Read::Frame) {
      f.width = clip->width();
      f.height = clip->height();
      double t = pts ? *pts : decoded * step;
      f.time = loopStart + t;
      last = t;
      ++decoded;
      std::unique_lock l(mutex_);
      changed_.wait(l, [&] { return stop_ || frames_.size() < kAhead; });
      if (stop_) return;
      frames_.push_back(std::move(f));
      prepared_ = true;
      l.unlock();
      changed_.notify_all();
      continue;
    }
    if (decoded == 0) return Fail("no frame could be decoded from " + file_.string());
    duration_ = last + step;
    loopStart += last + step;
    if (!clip->Rewind()) return Fail("cannot loop the video");
  }
}

}  // namespace eng

namespace eng {

void VideoSurface::Prepare() {
  if (!decoder_) decoder_ = std::make_unique<VideoDecoder>(clip);
  if (waitForFrames) decoder_->WaitPrepared();
  SayModuleNote();
}

void VideoSurface::SayModuleNote() {
  // Where the module came from, once per process; without it the clip's own failure says why.
  if (std::string note = decoder_->TakeModuleNote(); !note.empty()) engine().log().Info(note);
}

bool VideoSurface::isPrepared() const { return decoder_ && decoder_->prepared(); }
bool VideoSurface::failed() const { return decoder_ && decoder_->failed(); }
std::string VideoSurface::error() const { return decoder_ ? decoder_->error() : std::string(); }

void VideoSurface::Play() {
  if (!decoder_) Prepare();
  playing_ = true;
  startedAt_ = engine().time();
}

void VideoSurface::Stop() {
  playing_ = false;
  // From the beginning at the next preparation.
  decoder_.reset();
}

void VideoSurface::Update() {
  if (decoder_) SayModuleNote();
  if (!playing_ || !decoder_ || decoder_->failed()) return;
  double t = engine().time() - startedAt_;
  if (!looping && decoder_->duration() > 0 && t >= decoder_->duration()) return;
  if (auto f = decoder_->TakeFrame(t, waitForFrames && decoder_->prepared())) {
    frame_ = std::move(f);
    ++version_;
  }
}

}  // namespace eng
