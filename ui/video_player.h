#pragma once
// The promotion panel's video: at every enabling it prepares the clip, waits
// at most once for a second, raises onVideoLoaded, shows the video's picture
// on the raw image and plays it. Disabled during the wait, it starts nothing.
// A clip that cannot be played leaves a still placeholder and one log line.
#include <cstdint>

#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/ui/graphic.h"
#include "engine/video/video.h"

namespace rf {

class VideoPlayer : public eng::Component {
 public:
  static constexpr float kPrepareWait = 1.0f;

  eng::Ref<eng::VideoSurface> videoPlayer;
  eng::Ref<eng::RawImage> rawImage;
  eng::Event onVideoLoaded;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  bool showing() const { return showing_; }

 private:
  void GoOn();
  void ShowPlaceholder();

  std::uint64_t wait_ = 0;  // the pending 1-second wait, 0 when none
  bool showing_ = false;
  bool failedSaid_ = false;
  std::uint64_t shownVersion_ = 0;
};

}  // namespace rf
