#pragma once
// The local ad service's own full-screen advert: a few seconds of animation
// with a countdown to the reward, and a "close ad" control. Watching to the
// end earns the reward; closing before that forfeits it. It runs on the
// unscaled clock, because game time stands still while a video is shown.
#include <cstdint>
#include <memory>

#include "engine/core/engine.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace rf {

class LocalAdProvider;

class AdvertView : public eng::Component {
 public:
  static constexpr int kSortOrder = 1000;  // over every canvas of the game

  // Builds the advert on a canvas of its own and returns its object. When the
  // viewer does not decide (a headless run, where the service's timeline
  // does), the advert still covers the game and takes its touches, but has no
  // "close ad" control and reports nothing.
  static eng::ObjectHandle Create(eng::Engine& engine, std::weak_ptr<LocalAdProvider> provider, std::uint64_t adId,
                                  float seconds, bool viewerDecides = true);

  void Update() override;
  void Advance(float dt);
  void OnDestroy() override;
  void Close();

  bool watched() const { return watched_; }

 private:
  std::weak_ptr<LocalAdProvider> provider_;
  std::uint64_t adId_ = 0;
  float seconds_ = 5;
  float elapsed_ = 0;
  bool viewerDecides_ = true;
  bool watched_ = false;
  bool closed_ = false;
  eng::Ref<eng::Image> ring_;
  eng::Ref<eng::Image> disc_;
  eng::Ref<eng::Text> countdown_;
  eng::ObjectHandle discObject_;
};

}  // namespace rf
