/*
 * Exercises the video decoder directly, then the player component inside a real engine, using the
 * committed promo clip and clips that cannot be decoded. Panel builds one object holding an image,
 * a video surface and the player, and records error log lines, trace events and loaded callbacks.
 * The player tests advance the engine by fixed time steps, then check those records and the
 * image's pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/video/video.h"
#include "ui/video_player.h"

namespace rf {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60;

fs::path CommittedClip() { return fs::path(RINGFALL_SOURCE_DIR) / "assets/promo/promo.mp4"; }

TEST(VideoDecoder, CommittedClipDecodesLoopsAndStaysSmall) {
  ASSERT_LT(fs::file_size(CommittedClip()), 1'000'000u);
  eng::VideoDecoder d(CommittedClip());
  d.WaitPrepared();
  ASSERT_FALSE(d.failed()) << d.error();
  auto first = d.TakeFrame(0, true);
  ASSERT_TRUE(first);
  EXPECT_GT(first->width, 0);
  // Four bytes per pixel with no row padding, so a 2x2 frame would hold 16 bytes.
  EXPECT_EQ(first->rgba.size(), static_cast<std::size_t>(first->width * first->height * 4));
  auto later = d.TakeFrame(2.0, true);
  ASSERT_TRUE(later);
  EXPECT_NE(later->rgba, first->rgba);
  // Past the end it plays again from the start.
  auto looped = d.TakeFrame(d.duration() > 0 ? d.duration() + 0.01 : 4.05, true);
  ASSERT_TRUE(looped);
  // Frame time keeps rising across the loop instead of restarting at zero, so asking again for the
  // same time below finds nothing newer.
  EXPECT_GT(looped->time, later->time);
  EXPECT_FALSE(d.TakeFrame(looped->time, false));  // nothing newer than what was taken
}

struct Panel {
  explicit Panel(const fs::path& clip) {
    engine.log().SetEcho(false);
    engine.log().Subscribe([this](eng::LogLevel l, std::string_view line) {
      if (l == eng::LogLevel::Error) errors.emplace_back(line);
    });
    engine.trace().SetSink([this](std::string_view ev, std::span<const eng::TraceField> f) {
      std::string line(ev);
      for (auto& x : f)
        if (auto* s = std::get_if<std::string>(&x.value)) line += " " + *s;
      events.push_back(line);
    });
    engine.BeginBatch();  // wakes once wired, as a scene's objects do
    auto& o = engine.CreateObject("promo video");
    image = eng::RefOf(&o.AddComponent<eng::RawImage>());
    auto& surface = o.AddComponent<eng::VideoSurface>();
    surface.clip = clip;
    surface.waitForFrames = true;
    auto& p = o.AddComponent<VideoPlayer>();
    p.videoPlayer = eng::RefOf(&surface);
    p.rawImage = image;
    // Must be attached before EndBatch: the first player test expects the count to be 1 before it
    // has run a frame.
    p.onVideoLoaded.AddListener([this] { ++loaded; });
    player = eng::RefOf(&p);
    obj = o.handle();
    engine.EndBatch();
  }
  eng::Engine engine;
  eng::ObjectHandle obj;
  eng::Ref<eng::RawImage> image;
  eng::Ref<VideoPlayer> player;
  std::vector<std::string> events, errors;
  int loaded = 0;
};

TEST(VideoPlayer, PreparedClipPlaysInTheSameFrameAndFramesChange) {
  Panel p(CommittedClip());
  EXPECT_EQ(p.loaded, 1);
  EXPECT_TRUE(p.player->showing());
  p.engine.Frame(kDt);
  auto first = p.image->pixels();
  ASSERT_FALSE(first.empty());
  // 90 steps of 1/60 s cover 1.5 s of playback.
  for (int i = 0; i < 90; ++i) p.engine.Frame(kDt);
  EXPECT_NE(p.image->pixels(), first);
  EXPECT_EQ(p.events, (std::vector<std::string>{"video prepared", "video playing"}));
}

TEST(VideoPlayer, MissingOrDamagedClipShowsAStillAndSaysSoOnce) {
  const fs::path damaged = fs::temp_directory_path() / ("rf-damaged-" + std::to_string(::getpid()) + ".mp4");
  {
    std::ifstream in(CommittedClip(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Flips bits in bytes 64, 71, 78 and so on, leaving the first 64 bytes intact.
    for (std::size_t i = 64; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, 2000);
  }
  for (const fs::path& clip : {fs::path("/nonexistent/promo.mp4"), damaged}) {
    SCOPED_TRACE(clip.string());
    Panel p(clip);
    for (int i = 0; i < 90; ++i) p.engine.Frame(kDt);
    // Loaded listeners fire even when the clip fails, so code waiting on them still continues.
    EXPECT_EQ(p.loaded, 1);
    EXPECT_FALSE(p.image->pixels().empty());  // the still
    EXPECT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.events.back(), "video failed");
  }
  fs::remove(damaged);
}

TEST(VideoPlayer, DisabledDuringTheWaitStartsNothing) {
  Panel p(CommittedClip());
  auto* surface = p.player->videoPlayer.Get();
  p.obj->SetActive(false);
  surface->waitForFrames = false;
  surface->clip = "/nonexistent/slow.mp4";  // never prepared: the routine waits
  // Building the panel already fired the callback and logged events, so both records are cleared
  // before the second activation.
  p.loaded = 0;
  p.events.clear();
  p.obj->SetActive(true);
  p.engine.Frame(kDt);
  // Switched off after a single frame; the later frames would reveal a routine that outlived its
  // object.
  p.obj->SetActive(false);
  for (int i = 0; i < 90; ++i) p.engine.Frame(kDt);
  EXPECT_EQ(p.loaded, 0);
  EXPECT_TRUE(p.events.empty());
}

}  // namespace
}  // namespace rf
