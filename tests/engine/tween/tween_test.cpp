/*
 * These tests drive the tween layer of an engine frame by frame and compare positions, scales,
 * colours and callback counts with values worked out by hand. The usual path is to create an
 * object, start a tween through the chained setters, step whole frames, then read the transform
 * and ask the layer whether the id is still live. Most times are multiples of one fixed step, so a
 * tween of four steps should sit at its quarter points after frames 1 to 4 and finish in the
 * fourth. Intermediate values are mostly compared with a tolerance, while end values are usually
 * compared exactly, because a finished tween must land on its target and not merely near it.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using eng::Ease;
using eng::Engine;
using eng::GameObject;
using eng::Tweens;
using eng::Vec3;

// A power of two, so frame times add up exactly.
constexpr float kDt = 1.0f / 16.0f;

class TweenTest : public ::testing::Test {
 protected:
  // Turning echo off does not silence subscribers: the bad-times test still counts log lines
  // through its own subscription.
  TweenTest() { engine.log().SetEcho(false); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt);
  }
  Engine engine;
  // Must stay declared after engine, since members are initialised in declaration order and Of
  // needs a constructed engine.
  Tweens& tweens = Tweens::Of(engine);
};

// A renderer stand-in.
class Tint : public eng::Component, public eng::ColorTarget {
 public:
  explicit Tint(eng::Color c) : color(c) {}
  eng::Color GetColor() const override { return color; }
  void SetColor(eng::Color c) override { color = c; }
  eng::Color color;
};

TEST_F(TweenTest, PingPongVisitsBothEndsAndCompletesOnceBackAtTheStart) {
  struct Case {
    int roundTrips;
    int framesToEnd;  // time 4 frames per leg
    float endScale;
  };
  // A count of 0 plays the outward leg only and stays at the target. One round trip takes 4 frames
  // out and 4 back, so 1 ends at frame 8 and 2 at frame 16, both at the starting scale.
  const Case cases[] = {{0, 4, 3.0f}, {1, 8, 1.0f}, {2, 16, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("round trips " + std::to_string(c.roundTrips));
    GameObject& obj = engine.CreateObject("piece");
    obj.transform().SetLocalScale({1, 1, 1});
    int completed = 0;
    int id = tweens.Scale(obj, {3, 3, 3}, 4 * kDt).SetLoopPingPong(c.roundTrips).SetOnComplete([&] {
      ++completed;
    });
    // Quarter points of each leg: 1.5, 2, 2.5, 3 out, then 2.5, 2, 1.5, 1 back.
    const float path[] = {1.5f, 2.0f, 2.5f, 3.0f, 2.5f, 2.0f, 1.5f, 1.0f};
    for (int f = 1; f <= c.framesToEnd; ++f) {
      Frames(1);
      // The path leaves out the starting value because frame 1 has already moved. Frame 8 reads
      // index 7, which is 1, and frame 9 wraps to index 0, which is 1.5 on the second trip out.
      float want = path[(f - 1) % 8];
      EXPECT_NEAR(obj.transform().localScale().x, want, 1e-5f) << "frame " << f;
      EXPECT_EQ(completed, f == c.framesToEnd ? 1 : 0) << "frame " << f;
    }
    EXPECT_EQ(obj.transform().localScale(), (Vec3{c.endScale, c.endScale, c.endScale}));
    EXPECT_FALSE(tweens.IsTweening(id));
    // One more leg's worth of frames would show a tween that kept running or a completion that
    // fired twice.
    Frames(4);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(obj.transform().localScale().x, c.endScale);
  }
}

TEST_F(TweenTest, EndlessPingPongNeverCompletes) {
  GameObject& obj = engine.CreateObject("piece");
  bool completed = false;
  int id = tweens.MoveLocalY(obj, 2, 4 * kDt).SetLoopPingPong().SetOnComplete([&] { completed = true; });
  // 50 round trips of 8 frames plus one outward leg of 4, so the object must be at the far end, y
  // = 2, when it is checked.
  Frames(8 * 50 + 4);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(tweens.IsTweening(id));
  EXPECT_NEAR(obj.transform().localPosition().y, 2.0f, 1e-5f);
}

TEST_F(TweenTest, EveryEaseEndsExactlyOnItsTargetAndKeepsItsShape) {
  struct Case {
    Ease ease;
    float atQuarter;  // the textbook curve at t = 0.25
  };
  const Case cases[] = {
      {Ease::Linear, 0.25f},
      {Ease::InQuad, 0.0625f},
      {Ease::OutQuad, 0.4375f},
      {Ease::InOutQuad, 0.125f},
      {Ease::OutCirc, std::sqrt(1 - 0.5625f)},
      {Ease::InOutSine, (1 - std::cos(3.14159265f / 4)) / 2},
      {Ease::InSine, 1 - std::cos(3.14159265f / 8)},
      {Ease::InOutExpo, 0.5f * std::pow(2.0f, -5.0f)},
      {Ease::OutCubic, 1 - 0.75f * 0.75f * 0.75f},
      {Ease::OutQuint, 1 - std::pow(0.75f, 5.0f)},
  };
  // Components that binary floats cannot hold exactly, so from + (to - from) may round away from
  // to. The exact comparison below therefore needs the end value to be the target itself.
  const Vec3 from{0.1f, -3.7f, 2.3f}, to{0.3f, 7.9f, -1.1f};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_EQ(eng::Eased(c.ease, 0.0f), 0.0f);
    EXPECT_EQ(eng::Eased(c.ease, 1.0f), 1.0f);
    EXPECT_NEAR(eng::Eased(c.ease, 0.25f), c.atQuarter, 1e-5f);

    GameObject& obj = engine.CreateObject("piece");
    obj.transform().SetPosition(from);
    // 1/60 steps do not add up to the time exactly.
    tweens.Move(obj, to, 0.7f).SetEase(c.ease);
    // 42 steps of 1/60 come to 0.7 only nominally. The tween must have ended by then whichever
    // side of 0.7 the float sum lands on.
    for (int i = 0; i < 42; ++i) engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(obj.transform().position(), to);
    EXPECT_FALSE(tweens.IsTweening(obj));
  }
}

TEST_F(TweenTest, PauseFreezesTheTweenAndItsDelay) {
  struct Case {
    int delayFrames;
    int pauseAtFrame;
    int pausedFrames;
    bool byObject;
  };
  // The third case pauses inside the delay. The last one pauses and resumes before the same frame,
  // which must cost no time at all.
  const Case cases[] = {{0, 3, 5, false}, {0, 3, 5, true}, {4, 2, 3, false}, {0, 1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delayFrames << " pause at " << c.pauseAtFrame << " for "
                                    << c.pausedFrames << (c.byObject ? " by object" : ""));
    GameObject& obj = engine.CreateObject("piece");
    bool done = false;
    int id = tweens.MoveLocal(obj, {8, 0, 0}, 8 * kDt)
                 .SetDelay(static_cast<float>(c.delayFrames) * kDt)
                 .SetOnComplete([&] { done = true; });
    // Paused frames push the end back one for one. With delay 4, pause after 2 and 3 frames
    // paused, the end is 4 + 8 + 3 = 15: frames 3 to 5 are frozen, 6 and 7 finish the delay, and 8
    // to 15 move the object.
    const int end = c.delayFrames + 8 + c.pausedFrames;
    float frozenAt = 0;
    for (int f = 1; f <= end; ++f) {
      if (f == c.pauseAtFrame + 1) {
        c.byObject ? tweens.Pause(obj) : tweens.Pause(id);
        EXPECT_TRUE(tweens.IsPaused(id));
        EXPECT_TRUE(tweens.IsTweening(id));
        frozenAt = obj.transform().localPosition().x;
      }
      // Has to come after the pause check: with zero paused frames both conditions hold for the
      // same f, and resuming first would leave the tween paused.
      if (f == c.pauseAtFrame + 1 + c.pausedFrames) c.byObject ? tweens.Resume(obj) : tweens.Resume(id);
      Frames(1);
      if (f > c.pauseAtFrame && f <= c.pauseAtFrame + c.pausedFrames) {
        EXPECT_EQ(obj.transform().localPosition().x, frozenAt) << "frame " << f;
      }
      // Checking on each frame catches an early finish as well as a late one. In the delay case
      // this is what proves the delay froze, as the position would stand still either way.
      EXPECT_EQ(done, f == end) << "frame " << f;
    }
    EXPECT_EQ(obj.transform().localPosition().x, 8.0f);
  }
}

TEST_F(TweenTest, EndedIdsAreInertAndNeverReused) {
  GameObject& obj = engine.CreateObject("piece");
  int first = tweens.MoveLocalY(obj, 1, kDt);
  Frames(1);
  EXPECT_FALSE(tweens.IsTweening(first));
  int cancelled = tweens.MoveLocalY(obj, 5, kDt);
  tweens.Cancel(cancelled);

  bool done = false;
  int newer = tweens.MoveLocalY(obj, 2, 4 * kDt).SetOnComplete([&] { done = true; });
  EXPECT_GT(newer, cancelled);
  EXPECT_GT(cancelled, first);
  // Two ids that have ended, two that are not positive and one not handed out yet. Calling all
  // three operations on them must leave the newer tween on the same object unpaused and on
  // schedule.
  for (int stale : {first, cancelled, -1, 0, newer + 100}) {
    tweens.Pause(stale);
    tweens.Cancel(stale);
    tweens.Resume(stale);
    EXPECT_FALSE(tweens.IsTweening(stale));
  }
  EXPECT_FALSE(tweens.IsPaused(newer));
  Frames(4);
  EXPECT_TRUE(done);
  EXPECT_EQ(obj.transform().localPosition().y, 2.0f);
}

TEST_F(TweenTest, CancelSkipsCompletionActions) {
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  int runs = 0;
  auto count = [&] { ++runs; };
  tweens.Scale(a, {2, 2, 2}, 4 * kDt).SetOnComplete(count);
  // The first argument ties the value tween to a, so cancelling by object must remove it along
  // with the scale tween.
  tweens.Value(&a, 0, 1, 4 * kDt, [](float) {}).SetOnComplete(count);
  int onB = tweens.Move(b, {1, 0, 0}, 4 * kDt).SetOnComplete(count);
  Frames(1);
  tweens.Cancel(a);
  EXPECT_FALSE(tweens.IsTweening(a));
  EXPECT_TRUE(tweens.IsTweening(onB));
  Frames(4);
  EXPECT_EQ(runs, 1);  // b's only

  // Cancel all takes delayed calls and tweens still in their delay too.
  tweens.DelayedCall(kDt, count);
  tweens.Scale(b, {3, 3, 3}, 4 * kDt).SetDelay(kDt).SetOnComplete(count);
  // Tied to no object, and its setter counts into runs too, so even a single update after
  // CancelAll would break the final check.
  tweens.Value(nullptr, 0, 1, kDt, [&](float) { ++runs; });
  EXPECT_EQ(tweens.Count(), 3u);
  tweens.CancelAll();
  EXPECT_EQ(tweens.Count(), 0u);
  // Longer than the longest of the three, which needs 1 frame of delay plus 4 of scaling.
  Frames(8);
  EXPECT_EQ(runs, 1);
}

TEST_F(TweenTest, TweensStartedWhileAdvancingCountFromTheNextAdvance) {
  GameObject& obj = engine.CreateObject("piece");
  // The second tween is added while the layer is advancing. Had it been stepped in that same pass,
  // y would already be 2 after frame 1; instead it starts from 1 and gains (5 - 1) / 4 in frame 2.
  tweens.MoveLocalY(obj, 1, kDt).SetOnComplete([&] { tweens.MoveLocalY(obj, 5, 4 * kDt); });
  Frames(1);
  EXPECT_EQ(obj.transform().localPosition().y, 1.0f);
  Frames(1);
  EXPECT_NEAR(obj.transform().localPosition().y, 2.0f, 1e-6f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  GameObject& obj = engine.CreateObject("piece");
  tweens.MoveLocalY(obj, 10, 2 * kDt).SetDelay(2 * kDt);
  Frames(1);
  // Moved during the delay, which ends with frame 2. Frame 3 is then halfway from 6 to 10, giving
  // 8; a start value captured at creation would give 5.
  obj.transform().SetLocalPosition({0, 6, 0});
  Frames(2);
  EXPECT_NEAR(obj.transform().localPosition().y, 8.0f, 1e-6f);
}

TEST_F(TweenTest, TimeScaleDrivesTheLayer) {
  GameObject& obj = engine.CreateObject("piece");
  bool called = false;
  tweens.MoveLocalY(obj, 4, 4 * kDt);
  tweens.DelayedCall(kDt, [&] { called = true; });
  engine.SetTimeScale(0);
  Frames(10);
  EXPECT_EQ(obj.transform().localPosition().y, 0.0f);
  EXPECT_FALSE(called);
  // Each frame now counts as two steps, so one frame covers half of the 4-step move and more than
  // the delayed call needs.
  engine.SetTimeScale(2);
  Frames(1);
  EXPECT_TRUE(called);
  EXPECT_NEAR(obj.transform().localPosition().y, 2.0f, 1e-6f);
  Frames(1);
  EXPECT_EQ(obj.transform().localPosition().y, 4.0f);
}

TEST_F(TweenTest, TweensOfDestroyedObjectsAreDropped) {
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  GameObject& child = engine.CreateObject("child", &b.transform());
  std::vector<Tweens::Event> events;
  tweens.SetObserver([&](int, Tweens::Event e) { events.push_back(e); });
  int runs = 0;
  float lastValue = 0;
  // a's completion tears b down in the middle of the advance, before b's
  // tweens (later in the list) get their turn.
  tweens.MoveLocalY(a, 1, kDt).SetOnComplete([&] { engine.DestroyImmediate(b); });
  int onB = tweens.Scale(b, {2, 2, 2}, 4 * kDt).SetOnComplete([&] { ++runs; });
  int onChild = tweens.Rotate(child, {0, 90, 0}, 4 * kDt).SetOnComplete([&] { ++runs; });
  int value = tweens.Value(&a, 0, 1, 4 * kDt, [&](float v) { lastValue = v; }).SetOnComplete([&] { ++runs; });
  Frames(1);
  EXPECT_FALSE(tweens.IsTweening(onB));
  EXPECT_FALSE(tweens.IsTweening(onChild));
  engine.Destroy(a);  // deferred: dropped as soon as it is marked
  EXPECT_FALSE(tweens.IsTweening(value));
  const float valueWhenDestroyed = lastValue;
  Frames(6);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(lastValue, valueWhenDestroyed);
  EXPECT_EQ(tweens.Count(), 0u);
  int dropped = 0;
  for (auto e : events) dropped += e == Tweens::Event::Dropped ? 1 : 0;
  // The scale on b, the rotation on its child and the value tween on a. The move on a ended by
  // completing, so it does not count as dropped.
  EXPECT_EQ(dropped, 3);
}

TEST_F(TweenTest, RotateTakesTheShorterWayForEachAngle) {
  struct Case {
    float from, to, halfway;
  };
  // 350 to 10 goes up through 360 and 10 to 350 goes down through it, so both are at 0 halfway.
  // From 30 to 200 is 170 degrees, still the shorter way, with its middle at 115.
  const Case cases[] = {{350, 10, 0}, {10, 350, 0}, {0, 90, 45}, {270, 0, 315}, {30, 200, 115}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    GameObject& obj = engine.CreateObject("arm");
    obj.transform().SetEulerAngles({0, c.from, 0});
    tweens.Rotate(obj, {0, c.to, 0}, 2 * kDt);
    Frames(1);
    float y = obj.transform().eulerAngles().y;
    // The remainder folds the difference into -180 to 180, so a reading of 359.9999 counts as
    // close to 0.
    EXPECT_NEAR(std::remainder(y - c.halfway, 360.0f), 0.0f, 1e-3f) << "at " << y;
    Frames(1);
    EXPECT_EQ(obj.transform().rotation(), eng::Quat::Euler({0, c.to, 0}).Normalized());
  }
}

TEST_F(TweenTest, ColorReachesEveryTargetBelowIncludingAlpha) {
  GameObject& root = engine.CreateObject("panel");
  GameObject& child = engine.CreateObject("label", &root.transform());
  GameObject& hidden = engine.CreateObject("icon", &child.transform());
  // An inactive object two levels down must be coloured as well.
  hidden.SetActive(false);
  auto& r = root.AddComponent<Tint>(eng::Color{1, 0, 0, 1});
  auto& c = child.AddComponent<Tint>(eng::Color{0, 1, 0, 1});
  auto& h = hidden.AddComponent<Tint>(eng::Color{0, 1, 0, 1});
  const eng::Color to{0.2f, 0.4f, 1.0f, 0.0f};
  tweens.Color(root, to, 2 * kDt);
  Frames(1);
  // All start from the first target's colour.
  const eng::Color half{0.6f, 0.2f, 0.5f, 0.5f};
  for (const Tint* t : {&r, &c, &h}) {
    EXPECT_NEAR(t->color.r, half.r, 1e-6f);
    EXPECT_NEAR(t->color.g, half.g, 1e-6f);
    EXPECT_NEAR(t->color.b, half.b, 1e-6f);
    EXPECT_NEAR(t->color.a, half.a, 1e-6f);
  }
  Frames(1);
  for (const Tint* t : {&r, &c, &h}) EXPECT_EQ(t->color, to);

  // Nothing to colour: a log line, and the tween still completes.
  GameObject& bare = engine.CreateObject("bare");
  bool done = false;
  tweens.Color(bare, to, kDt).SetOnComplete([&] { done = true; });
  Frames(1);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, DelayedCallOutlivesItsCreator) {
  struct Creator : eng::Component {
    explicit Creator(bool& fired) : fired_(fired) {}
    void Start() override {
      // A local reference lets the lambda bind to the test's bool. Using fired_ would capture
      // this, and the component is gone by the time the call fires.
      bool& fired = fired_;
      Tweens::Of(engine()).DelayedCall(8 * kDt, [&fired] { fired = true; });
      engine().Destroy(gameObject());
    }
    bool& fired_;
  };
  bool fired = false;
  engine.CreateObject("creator").AddComponent<Creator>(fired);
  Frames(7);  // Start runs in frame 1, whose late step already counts
  EXPECT_FALSE(fired);
  EXPECT_EQ(engine.objectCount(), 0u);
  Frames(1);
  EXPECT_TRUE(fired);
}

TEST_F(TweenTest, BadTimesFallBackToImmediate) {
  GameObject& obj = engine.CreateObject("piece");
  int logged = 0;
  engine.log().Subscribe([&](eng::LogLevel, std::string_view) { ++logged; });
  // The loop is endless, yet the tween must be at its target and gone after one frame, so an
  // unusable time must not leave it bouncing for ever.
  tweens.MoveLocalY(obj, 3, std::nanf("")).SetDelay(-1).SetLoopPingPong();
  Frames(1);
  EXPECT_EQ(obj.transform().localPosition().y, 3.0f);
  EXPECT_EQ(tweens.Count(), 0u);
  EXPECT_EQ(logged, 3);
}

}  // namespace

namespace {

// Builds its own engine rather than using the fixture. The starting calls must still return
// something the setters can be chained on, even though the resulting id is not live and nothing
// remains after the next frame.
TEST(TweenOnDyingObject, StartingATweenOnAnObjectMarkedForDestructionIsHarmless) {
  eng::Engine e;
  auto& tweens = eng::Tweens::Of(e);
  eng::GameObject& o = e.CreateObject("dying");
  e.Destroy(o);
  // Flashing what was just destroyed happens in contact handling.
  int id = tweens.Color(o, eng::Color(1, 1, 1, 1), 0.1f).SetLoopPingPong(1);
  tweens.Scale(o, {2, 2, 2}, 0.1f);
  tweens.Value(&o, 0, 1, 0.1f, [](float) {});
  EXPECT_FALSE(tweens.IsTweening(id));
  e.Frame(1.0f / 60.0f);
  EXPECT_EQ(tweens.Count(), 0u);
}

}  // namespace
