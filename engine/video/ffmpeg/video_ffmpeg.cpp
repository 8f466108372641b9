// The video module: clips read and written with FFmpeg's libraries. Built as
// a shared module of its own so that only a program that plays or makes a
// clip loads FFmpeg (over a hundred libraries).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <memory>

#include "engine/video/video_codecs.h"

namespace eng {
namespace {

std::string AvError(int rc) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(rc, buf, sizeof buf);
  return buf;
}

// For input contexts only; Encode's output context needs a different deleter. The FFmpeg calls in
// these deleters take the address of the pointer to null it, which here just clears the local
// copy.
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

// Reads packets from the file, decodes those of one video stream and converts each frame to
// tightly packed RGBA. The size is fixed when the clip is opened.
class FfmpegClip final : public ClipReader {
 public:
  // Empty unless everything opened; `error` says why not.
  static std::unique_ptr<FfmpegClip> Open(const std::filesystem::path& file, std::string& error) {
    auto c = std::unique_ptr<FfmpegClip>(new FfmpegClip);
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, file.string().c_str(), nullptr, nullptr);
    // On failure avformat_open_input has already freed its context, so raw is handed to fmt_ only
    // after this check. The comma expression sets error and returns an empty pointer.
    if (rc < 0) return error = "cannot open " + file.string() + ": " + AvError(rc), nullptr;
    c->fmt_.reset(raw);
    if ((rc = avformat_find_stream_info(c->fmt_.get(), nullptr)) < 0)
      return error = "no stream information: " + AvError(rc), nullptr;
    const AVCodec* codec = nullptr;
    c->stream_ = av_find_best_stream(c->fmt_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (c->stream_ < 0 || !codec) return error = "no video stream in " + file.string(), nullptr;
    AVStream* st = c->fmt_->streams[c->stream_];
    c->dec_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* dec = c->dec_.get();
    if (!dec || avcodec_parameters_to_context(dec, st->codecpar) < 0 || avcodec_open2(dec, codec, nullptr) < 0)
      return error = "cannot decode the video of " + file.string(), nullptr;
    // The limit also bounds the buffer Next fills: 4096 x 4096 x 4 bytes is 64 MiB.
    if (dec->width <= 0 || dec->height <= 0 || dec->width > 4096 || dec->height > 4096)
      return error = "the video's size is out of range", nullptr;
    c->sws_.reset(sws_getContext(dec->width, dec->height, dec->pix_fmt, dec->width, dec->height, AV_PIX_FMT_RGBA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!c->sws_) return error = "cannot convert the video's pixels", nullptr;
    c->frame_.reset(av_frame_alloc());
    c->packet_.reset(av_packet_alloc());
    c->timeBase_ = av_q2d(st->time_base);
    // Seconds per frame: 25 frames a second gives 0.04, which is also the fallback when the file
    // states no average rate.
    c->step_ = st->avg_frame_rate.num > 0 ? 1.0 / av_q2d(st->avg_frame_rate) : 1.0 / 25;
    return c;
  }

  int width() const override { return dec_->width; }
  int height() const override { return dec_->height; }
  double step() const override { return step_; }

  Read Next(std::vector<std::uint8_t>& rgba, std::optional<double>& time) override {
    // Asks the decoder for a frame before reading more, because one packet may yield no frame or
    // several. Packets of other streams are thrown away. After End, further calls keep returning
    // End until Rewind.
    for (;;) {
      if (avcodec_receive_frame(dec_.get(), frame_.get()) == 0) {
        rgba.resize(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * 4);
        std::uint8_t* dst[1] = {rgba.data()};
        int stride[1] = {width() * 4};
        sws_scale(sws_.get(), frame_->data, frame_->linesize, 0, height(), dst, stride);
        std::int64_t pts = frame_->best_effort_timestamp;
        // Converts stream ticks to seconds: 45000 ticks at a time base of 1/90000 is 0.5. With no
        // timestamp the time is left empty, and VideoDecoder::Run counts frames times step
        // instead.
        time = pts == AV_NOPTS_VALUE ? std::nullopt : std::optional(static_cast<double>(pts) * timeBase_);
        return Read::Frame;
      }
      if (draining_) return Read::End;
      if (av_read_frame(fmt_.get(), packet_.get()) >= 0) {
        if (packet_->stream_index == stream_) avcodec_send_packet(dec_.get(), packet_.get());
        // av_read_frame hands over a new reference each time, so it is released even when the
        // packet was not for this stream.
        av_packet_unref(packet_.get());
        continue;
      }
      avcodec_send_packet(dec_.get(), nullptr);  // the end: what the decoder still holds
      draining_ = true;
    }
  }

  bool Rewind() override {
    if (av_seek_frame(fmt_.get(), stream_, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // A drained decoder accepts no more packets until it is flushed; the flush also drops frames
    // left from before the seek.
    avcodec_flush_buffers(dec_.get());
    draining_ = false;
    return true;
  }

 private:
  FfmpegClip() = default;
  std::unique_ptr<AVFormatContext, FormatCloser> fmt_;
  std::unique_ptr<AVCodecContext, CodecFree> dec_;
  std::unique_ptr<SwsContext, SwsFree> sws_;
  std::unique_ptr<AVFrame, FrameFree> frame_;
  std::unique_ptr<AVPacket, PacketFree> packet_;
  int stream_ = -1;
  double timeBase_ = 0, step_ = 1.0 / 25;
  bool draining_ = false;
};

class FfmpegCodecs final : public VideoCodecs {
 public:
  std::unique_ptr<ClipReader> Open(const std::filesystem::path& file, std::string& error) override {
    return FfmpegClip::Open(file, error);
  }
  std::string Encode(const std::filesystem::path& out, const std::vector<VideoFrame>& frames, int fps,
                     int bitRate) override;
};

// Returns an empty string on success and the reason otherwise. The order is fixed: open the
// encoder, copy its parameters to the stream, open the file, write the header, the frames, the
// delayed packets and last the trailer.
std::string FfmpegCodecs::Encode(const std::filesystem::path& out, const std::vector<VideoFrame>& frames, int fps,
                                 int bitRate) {
  if (frames.empty()) return "no frames";
  // YUV420P stores colour at half resolution both ways, so the size is rounded down to even: 101 x
  // 57 becomes 100 x 56, losing the last column and row.
  const int w = frames[0].width & ~1, h = frames[0].height & ~1;
  AVFormatContext* raw = nullptr;
  int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", out.string().c_str());
  if (rc < 0 || !raw) return "cannot make an MP4: " + AvError(rc);
  // An output context doesn't own its file handle the way an opened input does, so the file is
  // closed here first. pb is still null if an early return comes before avio_open.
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
  // One tick is one frame, so pts is simply the frame number: at 30 fps frame 45 is shown at 1.5
  // seconds.
  enc->time_base = AVRational{1, fps};
  enc->framerate = AVRational{fps, 1};
  enc->bit_rate = bitRate;
  enc->gop_size = fps;
  // MP4 keeps the codec headers in the container instead of in the packets. The encoder reads this
  // flag when it opens, so it must be set before avcodec_open2.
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
  // Sends one frame, or null to drain, and writes every packet that is ready. EAGAIN means the
  // encoder wants more input and EOF that it is drained; both count as success.
  auto write = [&](AVFrame* f) -> int {
    int r = avcodec_send_frame(enc.get(), f);
    while (r >= 0) {
      r = avcodec_receive_packet(enc.get(), packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      // avformat_write_header may change the stream's time base. If it picked 1/15360, a pts of 1
      // at 1/30 would become 512.
      av_packet_rescale_ts(packet.get(), enc->time_base, st->time_base);
      packet->stream_index = st->index;
      av_interleaved_write_frame(fmt.get(), packet.get());
    }
    return r;
  };
  std::int64_t pts = 0;
  for (const VideoFrame& f : frames) {
    if (f.width != frames[0].width || f.height != frames[0].height) return "frames of different sizes";
    // The encoder may still hold a reference to the previous picture; this gives the frame a
    // buffer of its own before it is overwritten.
    av_frame_make_writable(frame.get());
    const std::uint8_t* src[1] = {f.rgba.data()};
    // The stride uses the full source width, not w, so a cropped odd column is skipped on every
    // row.
    int stride[1] = {f.width * 4};
    sws_scale(sws.get(), src, stride, 0, h, frame->data, frame->linesize);
    frame->pts = pts++;
    if ((rc = write(frame.get())) < 0) return "encoding failed: " + AvError(rc);
  }
  // The null frame brings out packets the encoder has held back; they have to be written before
  // the trailer, which completes the MP4's index.
  write(nullptr);
  av_write_trailer(fmt.get());
  return {};
}

}  // namespace
}  // namespace eng

// The module's entry point, with C linkage so it can be looked up by its plain name. A different
// abi number gets null, so the caller never uses a mismatched class layout. The object is static
// and belongs to the module: callers must not delete it.
extern "C" __attribute__((visibility("default"))) eng::VideoCodecs* ringfall_video_codecs(int abi) {
  static eng::FfmpegCodecs codecs;
  return abi == eng::kVideoCodecsAbi ? &codecs : nullptr;
}
