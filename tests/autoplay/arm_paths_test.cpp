// A sliding arm's path carried from look to look is the path worked out
// afresh, and is worked out afresh once the slide's rhythm changes.
#include "autoplay/arm_paths.h"

#include <gtest/gtest.h>

#include <vector>

#include "autoplay/forecast.h"

namespace {

using namespace rf::autoplay;

constexpr int kPathSteps = kMaxHorizon + 2;

// An arm seen every step, sliding with legs of a little over 1.2 s. The
// turns lie off the steps so that no look-up falls on a sample's time, and
// each sample has its own shape, so that a wrong one shows.
struct Slide {
  ArmTrack arm;
  int seenTo = -1;

  Slide() {
    arm.slides = true;
    const double turn = 2.4 + 0.2 * kStep;
    arm.turns = {turn - (1.2 + 0.137 * kStep), turn};
    SeeTo(200);
  }
  void SeeTo(int n) {
    for (++seenTo; seenTo <= n; ++seenTo) {
      const double t = seenTo * kStep;
      const float a = static_cast<float>(20.0 * t);
      arm.history.push_back({t, {}, {2.0f, 3.0f, a, a + 4.0f, true}});
    }
    --seenTo;
  }
};

void ExpectSamePath(const std::vector<Polar>& got, const std::vector<Polar>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].a0, want[k].a0) << what << " step " << k;
    EXPECT_EQ(got[k].a1, want[k].a1) << what << " step " << k;
    EXPECT_EQ(got[k].r0, want[k].r0) << what << " step " << k;
  }
}

TEST(ArmPaths, ASlideCarriedOnIsTheSlideWorkedOutAfresh) {
  struct Row {
    const char* what;
    int frames;  // steps seen since the first look
    void (*change)(ArmTrack&);
  } rows[] = {
      {"a step on", 1, [](ArmTrack&) {}},
      {"three steps on", 3, [](ArmTrack&) {}},
      {"the same look", 0, [](ArmTrack&) {}},
      {"a new turn", 1, [](ArmTrack& a) { a.turns.push_back(a.history.back().t); }},
      {"a turn read later", 1, [](ArmTrack& a) { a.turns.back() += 0.05; }},
      {"the samples before the turn forgotten", 1,
       [](ArmTrack& a) {
         while (a.history.front().t <= a.turns[0]) a.history.pop_front();
       }},
      {"no longer sliding", 1, [](ArmTrack& a) { a.slides = false; }},
  };
  for (const Row& r : rows) {
    Slide s;
    ArmPaths paths;
    ASSERT_TRUE(SlideRepeats(s.arm));
    ExpectSamePath(paths.Of(1, s.arm, kPathSteps), ArmPath(s.arm, kPathSteps), "first look");
    s.SeeTo(s.seenTo + r.frames);
    r.change(s.arm);
    ExpectSamePath(paths.Of(1, s.arm, kPathSteps), ArmPath(s.arm, kPathSteps), r.what);
  }
}

}  // namespace
