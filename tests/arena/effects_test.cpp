// The small visual behaviours: the endless pulse, the camera-facing object and
// the trigger volume that clears what enters it.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "arena/camera_shaker.h"
#include "arena/destroy_on_touch.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "levels/tags.h"

namespace rf {
namespace {

// Steps a real engine through frames of chosen length and reads object state back, so that each
// effect is checked at exact moments. Each test gets its own engine from the fixture, which also
// gathers the names of traced events. A test builds an object, adds the component, runs a frame to
// let it start, then checks scale, rotation or removal. Scales are compared to within 1e-4 on each
// axis.
class Effects : public ::testing::Test {
 protected:
  Effects() {
    engine.log().SetEcho(false);
    eng::Tweens::Of(engine);
    // Only the event's name is kept, copied into a string because the view need not outlive the
    // call.
    engine.trace().SetSink([this](std::string_view ev, std::span<const eng::TraceField>) { events.emplace_back(ev); });
  }
  void ExpectScale(const eng::GameObject& o, eng::Vec3 want, const char* when) {
    eng::Vec3 s = o.transform().localScale();
    EXPECT_NEAR(s.x, want.x, 1e-4) << when;
    EXPECT_NEAR(s.y, want.y, 1e-4) << when;
    EXPECT_NEAR(s.z, want.z, 1e-4) << when;
  }
  eng::Engine engine;
  std::vector<std::string> events;
};

TEST_F(Effects, WobblePulsesWiderAndBackWithoutEnd) {
  eng::GameObject& o = engine.CreateObject("pulse");
  o.transform().SetLocalScale({1, 2, 3});
  o.AddComponent<Wobble>();
  engine.Frame(0);  // starts the pulse
  // x and z each gain 0.2 whatever their size (1 to 1.2, 3 to 3.2) while y stays at 2: an
  // addition, not a factor.
  const eng::Vec3 rest{1, 2, 3}, wide{1.2f, 2, 3.2f};
  // A beat lasts 0.16 s, so a pulse that ran only once would fail at the top of the second.
  for (int beat = 0; beat < 3; ++beat) {
    engine.Frame(0.08f);
    ExpectScale(o, wide, "at the top of a beat");
    engine.Frame(0.08f);
    ExpectScale(o, rest, "back at the start of a beat");
  }
}

TEST_F(Effects, BillboardFacesTheMainCameraWithItsUpHint) {
  struct Case {
    const char* name;
    eng::Vec3 camera, rot;
  };
  // No hint lies along the line to the camera, since nothing of it would be left to compare; hence
  // +z for the camera overhead.
  const Case cases[] = {
      {"camera straight above, up hint towards +z", {0, 10, 0}, {0, 0, 1}},
      {"camera to the side, world up", {6, 0, 0}, {0, 1, 0}},
      {"camera above and behind, world up", {0, 4, -3}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    eng::GameObject& camObj = engine.CreateObject("camera");
    camObj.transform().SetPosition(c.camera);
    camObj.AddComponent<eng::Camera>();
    eng::GameObject& o = engine.CreateObject("sign");
    o.transform().SetPosition({0, 0, 0});
    o.AddComponent<Billboard>().rot = c.rot;
    engine.Frame(1.0f / 60);
    eng::Vec3 toCamera = c.camera.Normalized();
    EXPECT_NEAR(eng::Dot(o.transform().forward(), toCamera), 1, 1e-4) << c.name;
    // The object's up leans towards the hint as far as facing the camera allows.
    eng::Vec3 hint = (c.rot - toCamera * eng::Dot(c.rot, toCamera)).Normalized();
    // For the camera at (0, 4, -3), toCamera is (0, 0.8, -0.6), and the up hint less its share
    // along that is (0, 0.36, 0.48), or (0, 0.6, 0.8) at unit length.
    EXPECT_NEAR(eng::Dot(o.transform().up(), hint), 1, 1e-4) << c.name;
    engine.DestroyImmediate(camObj);
    engine.DestroyImmediate(o);
  }
}

TEST_F(Effects, BillboardWithoutACameraKeepsItsTurn) {
  eng::GameObject& o = engine.CreateObject("sign");
  eng::Quat turn = eng::Quat::Euler(10, 20, 30);
  o.transform().SetRotation(turn);
  o.AddComponent<Billboard>();
  engine.Frame(1.0f / 60);
  EXPECT_EQ(o.transform().rotation(), turn);
}

TEST_F(Effects, TriggerVolumeRemovesWhatEntersAtOnceAndPunchesUnlessIgnored) {
  struct Case {
    const char* name;
    bool ignored;
  };
  for (Case c : {Case{"a piece is removed", false}, Case{"an ignored object is left alone", true}}) {
    // The list runs on from row to row; the first row's "destroyed" would otherwise count against
    // the second, which expects none.
    events.clear();
    eng::GameObject& volume = engine.CreateObject("volume");
    volume.transform().SetLocalScale({2, 1, 2});
    auto& trigger = volume.AddComponent<TriggerDestroy>();
    engine.Frame(0);  // records the scale
    eng::GameObject& other = engine.CreateObject("piece");
    if (c.ignored) other.AddTag(Tag::Ignore);
    auto& collider = other.AddComponent<eng::CircleCollider>(0.2f);
    // Taken before the trigger fires, because the reference must not be used once the object may
    // be gone, while the handle can still be tested.
    eng::ObjectHandle handle = other.handle();
    trigger.OnTriggerEnter(collider);
    engine.Frame(0);
    EXPECT_EQ(!handle, !c.ignored) << c.name;
    EXPECT_EQ(std::count(events.begin(), events.end(), "destroyed"), c.ignored ? 0 : 1) << c.name;
    engine.Frame(0.04f);
    ExpectScale(volume, c.ignored ? eng::Vec3{2, 1, 2} : eng::Vec3{2.5f, 1, 2.5f}, c.name);
    engine.Frame(0.04f);
    ExpectScale(volume, {2, 1, 2}, c.name);
    engine.Frame(0.04f);
    ExpectScale(volume, {2, 1, 2}, "the punch runs once");
    engine.DestroyImmediate(volume);
    if (handle) engine.DestroyImmediate(*handle.Get());
  }
}

}  // namespace
}  // namespace rf
