#include "engine/video/video.h"

#ifndef __EMSCRIPTEN__
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#endif

#include <memory>

namespace eng {

#ifndef __EMSCRIPTEN__
namespace {

std::string AvError(int rc) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, buf, sizeof buf);
  return buf;
}

struct FormatCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

#endif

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

#ifdef __EMSCRIPTEN__
std::string EncodeClip(const std::filesystem::path&, const std::vector<VideoFrame>&, int, int) {
  return "no video encoding in the web build";
}
#else
void VideoDecoder::Run() {
  AVFormatContext* raw = nullptr;
  int rc = avformat_open_input(&raw, file_.string().c_str(), nullptr, nullptr);
  if (rc < 0) return Fail("cannot open " + file_.string() + ": " + AvError(rc));
  std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
  if ((rc = avformat_find_stream_info(fmt.get(), nullptr)) < 0) return Fail("no stream information: " + AvError(rc));
  const AVCodec* codec = nullptr;
  int stream = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return Fail("no video stream in " + file_.string());
  AVStream* st = fmt->streams[stream];
  std::unique_ptr<AVCodecContext, CodecFree> dec(avcodec_alloc_context3(codec));
  if (!dec || avcodec_parameters_to_context(dec.get(), st->codecpar) < 0 || avcodec_open2(dec.get(), codec, nullptr) < 0)
    return Fail("cannot decode the video of " + file_.string());
  if (dec->width <= 0 || dec->height <= 0 || dec->width > 4096 || dec->height > 4096)
    return Fail("the video's size is out of range");
  std::unique_ptr<SwsContext, SwsFree> sws(sws_getContext(dec->width, dec->height, dec->pix_fmt, dec->width,
                                                          dec->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                                          nullptr, nullptr));
  if (!sws) return Fail("cannot convert the video's pixels");
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  const double tb = av_q2d(st->time_base);
  const double step = st->avg_frame_rate.num > 0 ? 1.0 / av_q2d(st->avg_frame_rate) : 1.0 / 25;
  double loopStart = 0, last = 0;
  int decoded = 0;

  auto emit = [&]() -> bool {
    VideoFrame f;
    f.width = dec->width;
    f.height = dec->height;
    f.rgba.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) * 4);
    std::uint8_t* dst[1] = {f.rgba.data()};
    int stride[1] = {f.width * 4};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, dec->height, dst, stride);
    std::int64_t pts = frame->best_effort_timestamp;
    double t = pts == AV_NOPTS_VALUE ? decoded * step : static_cast<double>(pts) * tb;
    f.time = loopStart + t;
    last = t;
    ++decoded;
    std::unique_lock l(mutex_);
    changed_.wait(l, [&] { return stop_ || frames_.size() < kAhead; });
    if (stop_) return false;
    frames_.push_back(std::move(f));
    prepared_ = true;
    l.unlock();
    changed_.notify_all();
    return true;
  };
  auto drain = [&]() -> bool {
    while (avcodec_receive_frame(dec.get(), frame.get()) == 0)
      if (!emit()) return false;
    return true;
  };

  while (!stop_) {
    rc = av_read_frame(fmt.get(), packet.get());
    if (rc >= 0) {
      if (packet->stream_index == stream) avcodec_send_packet(dec.get(), packet.get());
      av_packet_unref(packet.get());
      if (!drain()) return;
      continue;
    }
    avcodec_send_packet(dec.get(), nullptr);  // the end: what the decoder still holds
    if (!drain()) return;
    if (decoded == 0) return Fail("no frame could be decoded from " + file_.string());
    duration_ = last + step;
    loopStart += last + step;
    if (av_seek_frame(fmt.get(), stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return Fail("cannot loop the video");
    avcodec_flush_buffers(dec.get());
  }
}

std::string EncodeClip(const std::filesystem::path& out, const std::vector<VideoFrame>& frames, int fps, int bitRate) {
  if (frames.empty()) return "no frames";
  const int w = frames[0].width & ~1, h = frames[0].height & ~1;
  AVFormatContext* raw = nullptr;
  int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", out.string().c_str());
  if (rc < 0 || !raw) return "cannot make an MP4: " + AvError(rc);
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmt(raw, [](AVFormatContext* f) {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  });
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) return "no MPEG-4 encoder";
  AVStream* st = avformat_new_stream(fmt.get(), nullptr);
  std::unique_ptr<AVCodecContext, CodecFree> enc(avcodec_alloc_context3(codec));
  enc->width = w;
  enc->height = h;
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  enc->time_base = AVRational{1, fps};
  enc->framerate = AVRational{fps, 1};
  enc->bit_rate = bitRate;
  enc->gop_size = fps;
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(enc.get(), codec, nullptr)) < 0) return "cannot open the encoder: " + AvError(rc);
  avcodec_parameters_from_context(st->codecpar, enc.get());
  st->time_base = enc->time_base;
  if ((rc = avio_open(&fmt->pb, out.string().c_str(), AVIO_FLAG_WRITE)) < 0) return "cannot write " + out.string();
  if ((rc = avformat_write_header(fmt.get(), nullptr)) < 0) return "cannot write the header: " + AvError(rc);
  std::unique_ptr<SwsContext, SwsFree> sws(
      sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = w;
  frame->height = h;
  av_frame_get_buffer(frame.get(), 0);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  auto write = [&](AVFrame* f) -> int {
    int r = avcodec_send_frame(enc.get(), f);
    while (r >= 0) {
      r = avcodec_receive_packet(enc.get(), packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      av_packet_rescale_ts(packet.get(), enc->time_base, st->time_base);
      packet->stream_index = st->index;
      av_interleaved_write_frame(fmt.get(), packet.get());
    }
    return r;
  };
  std::int64_t pts = 0;
  for (const VideoFrame& f : frames) {
    if (f.width != frames[0].width || f.height != frames[0].height) return "frames of different sizes";
    av_frame_make_writable(frame.get());
    const std::uint8_t* src[1] = {f.rgba.data()};
    int stride[1] = {f.width * 4};
    sws_scale(sws.get(), src, stride, 0, h, frame->data, frame->linesize);
    frame->pts = pts++;
    if ((rc = write(frame.get())) < 0) return "encoding failed: " + AvError(rc);
  }
  write(nullptr);
  av_write_trailer(fmt.get());
  return {};
}
#endif

}  // namespace eng

namespace eng {

void VideoSurface::Prepare() {
  if (!decoder_) decoder_ = std::make_unique<VideoDecoder>(clip);
  if (waitForFrames) decoder_->WaitPrepared();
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
  if (!playing_ || !decoder_ || decoder_->failed()) return;
  double t = engine().time() - startedAt_;
  if (!looping && decoder_->duration() > 0 && t >= decoder_->duration()) return;
  if (auto f = decoder_->TakeFrame(t, waitForFrames && decoder_->prepared())) {
    frame_ = std::move(f);
    ++version_;
  }
}

}  // namespace eng
