// The route search takes over the way it found a frame before where the free
// cells are the same a step on: each plan must be the one a search from
// nothing finds. A search from nothing is one given no memo.
#include "autoplay/route.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rf::autoplay;

// The free cells at absolute step `t` with margin `m`: a gap that wanders
// round the circle, narrower the wider the margin.
Mask Gap(int t, std::size_t m) {
  const double centre = 90.0 + 50.0 * std::sin(t / 25.0);
  const int half = 8 + 3 * static_cast<int>(m);
  return Cells(static_cast<int>(std::lround(centre)) - half, 2 * half + 1);
}

struct Row {
  const char* what;
  int horizon;
  Mask (*free)(int frame, int t, std::size_t m);  // at absolute step t, as seen at `frame`
  int (*horizonAt)(int frame, int horizon);
  int (*startAt)(int frame, int planned);  // where the field stands, given where the plan took it
};

Forecast ForecastAt(const Row& r, int frame) {
  Forecast fc;
  fc.horizon = r.horizonAt(frame, r.horizon);
  fc.free.resize(static_cast<std::size_t>(kMaxHorizon) + 2);
  fc.cover.resize(fc.free.size());
  for (std::size_t k = 0; k < fc.free.size(); ++k)
    for (std::size_t m = 0; m < kMargins.size(); ++m) fc.free[k][m] = r.free(frame, frame + static_cast<int>(k), m);
  return fc;
}

bool SameDecision(const Decision& a, const Decision& b) {
  return a.delta == b.delta && a.needFinger == b.needFinger && a.holdSafe == b.holdSafe && a.horizon == b.horizon;
}

TEST(Route, AWayTakenOverIsTheWayFoundAfresh) {
  const Row rows[] = {
      {"the same gap a step on", 200, [](int, int t, std::size_t m) { return Gap(t, m); },
       [](int, int h) { return h; }, [](int, int planned) { return planned; }},
      {"a wall far ahead shows at the fifth frame", 200,
       [](int frame, int t, std::size_t m) {
         Mask f = Gap(t, m);
         if (frame >= 5 && t >= 150 && t < 160) f &= ~Cells(60, 40);
         return f;
       },
       [](int, int h) { return h; }, [](int, int planned) { return planned; }},
      {"the gap closes at the end", 120,
       [](int, int t, std::size_t m) { return t >= 100 ? Mask{} : Gap(t, m); }, [](int, int h) { return h; },
       [](int, int planned) { return planned; }},
      {"the horizon grows and shrinks", 150, [](int, int t, std::size_t m) { return Gap(t, m); },
       [](int frame, int h) { return h + (frame % 3 - 1) * 20; }, [](int, int planned) { return planned; }},
      {"a room whose way out shows past the last plan's end", 20,
       [](int, int t, std::size_t) {
         if (t >= 25) return Cells(108, 3);
         Mask room = Cells(70, 41);
         if (t == 22) room &= ~Cells(85, 11);
         return room;
       },
       [](int, int h) { return h; }, [](int, int planned) { return planned; }},
      {"the field does not go where the plan took it", 200, [](int, int t, std::size_t m) { return Gap(t, m); },
       [](int, int h) { return h; }, [](int frame, int planned) { return frame % 4 == 2 ? WrapBin(planned + 3) : planned; }},
  };
  const Perception seen;
  const Sight sight;
  RouteMemo memo;  // carried through every row
  for (const Row& r : rows) {
    int start = 90;
    for (int frame = 0; frame < 30; ++frame) {
      const Forecast fc = ForecastAt(r, frame);
      const float theta1 = BinAngle(start);
      const Decision got = PlanTurn(seen, sight, fc, theta1, start, true, 720.0f, &memo);
      const Decision fresh = PlanTurn(seen, sight, fc, theta1, start, true, 720.0f);
      ASSERT_TRUE(SameDecision(got, fresh)) << r.what << ", frame " << frame << ": delta " << got.delta << " vs "
                                            << fresh.delta << ", hold " << got.holdSafe << " vs " << fresh.holdSafe;
      start = r.startAt(frame, BinOf(theta1 + got.delta));
    }
  }
}

}  // namespace
