// How the "Game" scene looks on targets of several shapes: pixels of the
// drawn frame, read back from a headless render target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/device/device.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/shape_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "scenes/game_scene.h"
#include "scenes/templates.h"

namespace rf {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The game scene on an offscreen target of w x h, on a stored level.
struct Screen {
  eng::Engine engine;
  std::shared_ptr<eng::RenderSystem> rs;
  std::vector<std::uint32_t> px;

  Screen(int w, int h, int level = 0) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The driver's own allocations would read as leaks once SDL unloads it.
    eng::KeepGraphicsDriverLoaded();
    engine.log().SetEcho(false);
    auto prefs = std::make_shared<eng::MemoryPreferences>();
    prefs->SetInt("CurrentLevel", level);
    engine.SetContext<eng::Preferences>(prefs);
    auto& device = eng::Device::Of(engine);
    device.useHapticDevice = false;
    device.dryRun = true;
    eng::RenderOptions o;
    o.width = w;
    o.height = h;
    rs = eng::RenderSystem::Install(engine, o);
    eng::UISystem::Of(engine);
    scene::RegisterScenes(engine);
    engine.LoadSceneNow("Game");
    Frames(30);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
  }
  void Draw() {
    rs->Draw();
    px = rs->ReadPixels();
  }
  int w() const { return rs->width(); }
  int h() const { return rs->height(); }
  Rgb At(int x, int y) const {
    std::uint32_t p = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w()) + static_cast<std::size_t>(x)];
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
  }
  eng::Camera& camera() { return *eng::Camera::main(engine); }
  eng::Vec2 ToScreen(eng::Vec3 world) {
    eng::Vec3 s = camera().WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  eng::CanvasMapping mapping() const {
    return eng::CanvasMapping::ForTarget({static_cast<float>(w()), static_cast<float>(h())});
  }
  // A UI element's rectangle in target pixels (top-left origin).
  eng::UIRect RectOf(const std::string& name) {
    eng::GameObject* o = engine.FindObject(name);
    EXPECT_NE(o, nullptr) << name;
    if (!o) return {};
    return mapping().ToScreen(eng::FrameOf(*o).World());
  }
};

constexpr float kRimHeight = -1.4f;  // the rim object's height

// The arena and the UI fit every window shape alike: the arena's rim stays
// whole on the target and clear of the HUD, it lands where the UI's reference
// screen puts it, a touch at that reference point reaches that world point,
// and nothing of the target is left unpainted.
TEST(GameLooks, ArenaAndCanvasFitEveryWindowShape) {
  // Where the rim's left point lies on the 720 x 1280 reference screen.
  eng::Vec2 rimLeftReference;
  {
    Screen ref(720, 1280);
    rimLeftReference = ref.ToScreen({-scene::kArenaRadius, kRimHeight, 0});
  }
  struct Case {
    int w, h;
  } cases[] = {{720, 1280}, {540, 1280}, {600, 1400}, {450, 800}, {1280, 720}, {1280, 1400}, {900, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen s(c.w, c.h);
    ASSERT_TRUE(s.rs);
    const float R = scene::kArenaRadius + 0.25f;  // the rim's outer edge
    eng::Vec2 left = s.ToScreen({-R, kRimHeight, 0}), right = s.ToScreen({R, kRimHeight, 0});
    eng::Vec2 top = s.ToScreen({0, kRimHeight, R}), bottom = s.ToScreen({0, kRimHeight, -R});
    EXPECT_GE(left.x, 0);
    EXPECT_LE(right.x, static_cast<float>(c.w));
    EXPECT_GE(top.y, 0);
    EXPECT_LE(bottom.y, static_cast<float>(c.h));
    eng::UIRect bar = s.RectOf("progress");
    EXPECT_GT(top.y, bar.min.y + bar.size.y) << "the rim runs through the progress bar";

    // The world follows the UI's mapping of the reference screen.
    eng::Vec2 want = s.mapping().ToScreen(eng::ReferenceToCanvas(rimLeftReference));
    eng::Vec2 got = s.ToScreen({-scene::kArenaRadius, kRimHeight, 0});
    EXPECT_NEAR(got.x, want.x, 0.5f);
    EXPECT_NEAR(got.y, want.y, 0.5f);
    // And back: a touch there is a ray onto that world point.
    eng::Ray ray = s.camera().ScreenPointToRay(want);
    float t = (kRimHeight - ray.origin.y) / ray.direction.y;
    eng::Vec3 hit = ray.GetPoint(t);
    EXPECT_NEAR(hit.x, -scene::kArenaRadius, 0.05f);
    EXPECT_NEAR(hit.z, 0, 0.05f);

    // The corners show the floor's colour, as the middle of the floor does.
    s.Draw();
    // A floor point beside the centre, clear of the start screen's controls.
    const eng::Vec2 onFloor = s.ToScreen({-6, -1.5f, 0});
    Rgb floor = s.At(static_cast<int>(onFloor.x), static_cast<int>(onFloor.y));
    for (auto [x, y] : {std::pair{0, 0}, {c.w - 1, 0}, {0, c.h - 1}, {c.w - 1, c.h - 1}})
      EXPECT_EQ(s.At(x, y), floor) << "corner " << x << "," << y;
  }
}

// The pixels of a rectangle of the target, row by row.
std::vector<Rgb> Region(const Screen& s, const eng::UIRect& r) {
  std::vector<Rgb> out;
  int x0 = static_cast<int>(std::ceil(r.min.x)), x1 = static_cast<int>(r.min.x + r.size.x);
  int y0 = static_cast<int>(std::ceil(r.min.y)), y1 = static_cast<int>(r.min.y + r.size.y);
  for (int y = std::max(y0, 0); y < std::min(y1, s.h()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, s.w()); ++x) out.push_back(s.At(x, y));
  return out;
}

// Recolours everything the camera draws: floor, rim, arms, breakers, centre.
void RepaintArena(Screen& s) {
  for (auto* r : s.engine.FindComponents<eng::ShapeRenderer>()) r->SetColor({1, 0, 1, 1});
  s.Frames(1);
}

// Words on a panel must read the same whatever the arena behind them shows:
// the start screen's title and best score on levels with breakers (42, 99), a
// long arm (29) and plain ones, and the level-completed card.
TEST(GameLooks, TextPanelsHideTheArenaBehindThem) {
  struct Case {
    int level;
    bool completedCard;
    std::vector<std::string> rects;
  } cases[] = {
      {29, false, {"title", "best line"}},
      {42, false, {"title", "best line"}},
      {99, false, {"title", "best line"}},
      {30, false, {"title", "best line"}},
      {0, true, {"completed title", "completed score", "completed best"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level index " + std::to_string(c.level));
    Screen s(720, 1280, c.level);
    ASSERT_TRUE(s.rs);
    if (c.completedCard) {
      eng::GameObject* done = s.engine.FindObject("level completed");
      ASSERT_NE(done, nullptr);
      done->SetActive(true);
      s.Frames(30);  // the card has grown to its full size
    }
    s.Draw();
    std::vector<std::vector<Rgb>> before;
    for (const auto& name : c.rects) before.push_back(Region(s, s.RectOf(name)));
    RepaintArena(s);
    s.Draw();
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      std::vector<Rgb> after = Region(s, s.RectOf(c.rects[i]));
      ASSERT_EQ(after.size(), before[i].size());
      int showing = 0;
      for (std::size_t k = 0; k < after.size(); ++k) showing += after[k] == before[i][k] ? 0 : 1;
      EXPECT_EQ(showing, 0) << c.rects[i] << ": pixels of the arena show through";
    }
  }
}

// The controls hint names what works on the device in use.
TEST(GameLooks, HintSaysWhatWorksOnTheDevice) {
  struct Case {
    eng::RuntimePlatform platform;
    std::vector<std::string> says;
    std::string never;
  } cases[] = {
      {eng::RuntimePlatform::Android, {"Tap to start", "Drag"}, "Click"},
      {eng::RuntimePlatform::IPhonePlayer, {"Tap to start", "Drag"}, "Click"},
      {eng::RuntimePlatform::LinuxPlayer, {"Click", "Space", "arrow keys"}, "Tap"},
      {eng::RuntimePlatform::WindowsPlayer, {"Click", "Space", "arrow keys"}, "Tap"},
      {eng::RuntimePlatform::OSXPlayer, {"Click", "Space", "arrow keys"}, "Tap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(eng::ToString(c.platform));
    eng::Engine engine;
    engine.log().SetEcho(false);
    engine.SetContext<eng::Preferences>(std::make_shared<eng::MemoryPreferences>());
    auto& device = eng::Device::Of(engine);
    device.useHapticDevice = false;
    device.dryRun = true;
    device.info.platform = c.platform;
    scene::RegisterScenes(engine);
    engine.LoadSceneNow("Game");
    std::string words;
    for (const char* name : {"hint text", "hint tap"}) {
      eng::GameObject* o = engine.FindObject(name);
      ASSERT_NE(o, nullptr) << name;
      words += o->GetComponent<eng::Text>()->text() + "\n";
    }
    for (const auto& w : c.says) EXPECT_NE(words.find(w), std::string::npos) << w << " in: " << words;
    EXPECT_EQ(words.find(c.never), std::string::npos) << words;
  }
}

}  // namespace
}  // namespace rf
