#include "ui/video_player.h"

namespace rf {

void VideoPlayer::OnEnable() {
  showing_ = false;
  shownVersion_ = 0;
  eng::VideoSurface* v = videoPlayer.Get();
  if (!v) return;
  v->Prepare();
  if (v->isPrepared()) {
    engine().trace().Emit("video", {{"state", "prepared"}});
    GoOn();
    return;
  }
  // One wait, then on whatever the state: no second check.
  wait_ = Invoke([this] {
    wait_ = 0;
    if (auto* s = videoPlayer.Get(); s && s->isPrepared()) engine().trace().Emit("video", {{"state", "prepared"}});
    GoOn();
  }, kPrepareWait);
}

void VideoPlayer::OnDisable() {
  if (wait_) CancelInvoke(wait_);
  wait_ = 0;
  showing_ = false;
  if (auto* v = videoPlayer.Get()) v->Stop();
}

void VideoPlayer::GoOn() {
  onVideoLoaded.Invoke();
  eng::VideoSurface* v = videoPlayer.Get();
  if (!v) return;
  if (v->failed()) return ShowPlaceholder();
  // The picture is copied into the raw image frame by frame; a copied frame
  // is drawn clamped to its edges.
  showing_ = true;
  v->Play();
  engine().trace().Emit("video", {{"state", "playing"}});
}

void VideoPlayer::ShowPlaceholder() {
  if (eng::RawImage* img = rawImage.Get()) {
    // A still: the panel's dark card with a lighter band across the middle.
    const int w = 16, h = 28;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool band = y >= h / 2 - 2 && y <= h / 2 + 1;
        std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
        p[0] = band ? 255 : 40;
        p[1] = band ? 199 : 44;
        p[2] = band ? 64 : 56;
        p[3] = 255;
      }
    img->SetPixels(w, h, std::move(px));
  }
  if (!failedSaid_) {
    failedSaid_ = true;
    std::string why = videoPlayer ? videoPlayer->error() : std::string("no video player");
    engine().log().Error("promo: the clip cannot be played, showing a still: " + why);
  }
  engine().trace().Emit("video", {{"state", "failed"}});
}

void VideoPlayer::Update() {
  eng::VideoSurface* v = videoPlayer.Get();
  if (!showing_ || !v) return;
  if (v->failed()) {
    showing_ = false;
    ShowPlaceholder();
    return;
  }
  const eng::VideoFrame* f = v->frame();
  if (!f || v->frameVersion() == shownVersion_) return;
  shownVersion_ = v->frameVersion();
  if (eng::RawImage* img = rawImage.Get()) img->SetPixels(f->width, f->height, f->rgba);
}

}  // namespace rf
