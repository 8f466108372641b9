// The shortcuts the plan takes from frame to frame: a hold carried on only
// while nothing new shows, and the steps at which a piece can meet anything
// at all found by halving, as a step-by-step look would find them.
#include <gtest/gtest.h>

#include <vector>

#include "autoplay/forecast.h"
#include "autoplay/hold.h"
#include "autoplay/piece_bands.h"

namespace {

using namespace rf::autoplay;

struct Field {
  Perception seen;
  Track track;
  Sight sight;

  Field() {
    track.s0 = 1.6f;
    track.lastScale = 1.6f;
    seen.arms[0].history.push_back({0.0, {0, 3}, {}});
    sight.active = {0};
    sight.pieces.push_back(PieceAt(1.6f));
  }
  Piece PieceAt(float scale) {
    Piece p;
    p.shape = {8.0f * scale / 1.6f, 9.0f * scale / 1.6f, 10, 30, true};
    p.scale = scale;
    p.track = &track;
    p.size = ShrinkCurve(seen.shrink, 0, track, scale);
    return p;
  }
};

TEST(HeldPlan, CarriesAHoldOnlyWhileNothingNewShows) {
  Decision hold;
  hold.holdSafe = 40;
  hold.horizon = 40;
  Decision turn = hold;
  turn.delta = 3;
  struct Row {
    const char* what;
    Decision made;
    double later;  // seconds after the plan
    void (*change)(Field&);
    bool carried;
  } rows[] = {
      {"nothing new", hold, 5 * kStep, [](Field&) {}, true},
      {"a turn is never carried", turn, kStep, [](Field&) {}, false},
      {"the same look", hold, 0, [](Field&) {}, false},
      {"held too long", hold, kHoldFrames * kStep, [](Field&) {}, false},
      {"a new piece", hold, kStep, [](Field& f) { f.sight.pieces.push_back(f.sight.pieces.front()); }, false},
      {"a ball", hold, kStep, [](Field& f) { f.sight.balls.push_back({}); }, false},
      {"sucked in", hold, kStep, [](Field& f) { f.track.collapsing = true; }, false},
      {"an arm turns faster", hold, kStep, [](Field& f) { f.seen.arms[0].omega = 30; }, false},
      {"an arm slides", hold, kStep, [](Field& f) { f.seen.arms[0].slides = true; }, false},
      {"a breaker shows", hold, kStep, [](Field& f) { f.seen.breakers[1].on = true; }, false},
  };
  for (const Row& r : rows) {
    Field f;
    HeldPlan held;
    held.Keep(r.made, f.seen, f.sight, 1.0);
    r.change(f);
    const auto d = held.Carry(f.seen, f.sight, 1.0 + r.later);
    EXPECT_EQ(d.has_value(), r.carried) << r.what;
    if (d && r.carried) {
      EXPECT_EQ(d->holdSafe, 35) << r.what;
      EXPECT_EQ(d->delta, 0) << r.what;
    }
  }
}

TEST(PieceBands, ReachFoundByHalvingIsTheFirstStepThatReaches) {
  Field f;
  f.seen.shrink.shrinkSeconds = 3.0;
  const float outer = 5.7f, inner = 2.4f;
  for (float scale : {1.6f, 1.2f, 0.8f, 0.5f, 0.2f}) {
    std::vector<Piece> pieces{f.PieceAt(scale)};
    PieceBands bands(pieces, outer, inner);
    const Piece& p = pieces[0];
    int near = kBandSteps, gone = kBandSteps;
    for (int k = kBandSteps - 1; k >= 1; --k) {
      if (p.shape.r0 * SizeFactor(p, (k - 1) * kStep + kTimeMargins[0]) < outer + kRadialMargin) near = k;
      if (p.shape.r1 * SizeFactor(p, (k - 1) * kStep - kTimeMargins[0]) < inner) gone = k;
    }
    EXPECT_EQ(bands.Near(0), near) << scale;
    EXPECT_EQ(bands.Gone(0), gone) << scale;
    EXPECT_LE(bands.Near(0), bands.Gone(0)) << scale;
  }
}

}  // namespace
