// The shortcuts the plan takes from frame to frame: a hold carried on only
// while nothing new shows, the free cells of the sets of pieces that go as
// foreseen carried over, and the steps at which a piece can meet anything
// at all found by halving, as a step-by-step look would find them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "autoplay/forecast.h"
#include "autoplay/free_cells.h"
#include "autoplay/hold.h"
#include "autoplay/piece_bands.h"

namespace {

using namespace rf::autoplay;

// A field with one active arm and one piece. The piece holds a pointer to this object's own track,
// so a Field must stay where it was built; a copy's piece would still point into the first one.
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
    // The radii grow with the scale and the angles don't: scale 1.6 gives radii 8 and 9, scale 0.8
    // gives 4 and 4.5.
    p.shape = {8.0f * scale / 1.6f, 9.0f * scale / 1.6f, 10, 30, true};
    p.scale = scale;
    p.track = &track;
    p.size = ShrinkCurve(seen.shrink, 0, track, scale);
    return p;
  }
};

TEST(HeldPlan, CarriesAHoldOnlyWhileNothingNewShows) {
  Decision hold;
  // The hold is good for the whole horizon of 40 steps, so what is left after carrying can be read
  // as 40 less the steps gone by.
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
    // The plan is kept before the change is made, so the change is the one thing that differs
    // between the look it was made on and the look that asks for it.
    held.Keep(r.made, f.seen, f.sight, 1.0);
    r.change(f);
    const auto d = held.Carry(f.seen, f.sight, 1.0 + r.later);
    EXPECT_EQ(d.has_value(), r.carried) << r.what;
    if (d && r.carried) {
      // Five steps have gone by since the plan, so 40 - 5 = 35 are left.
      EXPECT_EQ(d->holdSafe, 35) << r.what;
      EXPECT_EQ(d->delta, 0) << r.what;
    }
  }
}

TEST(PieceBands, ReachFoundByHalvingIsTheFirstStepThatReaches) {
  Field f;
  f.seen.shrink.shrinkSeconds = 3.0;
  const float outer = 5.7f, inner = 2.4f;
  // At scale 1.6 the piece starts at radius 8, well beyond the outer bound of 5.7; at 0.2 its
  // outer edge is at 1.125, already inside the inner bound of 2.4. The scales between start it
  // nearer to or within the band.
  for (float scale : {1.6f, 1.2f, 0.8f, 0.5f, 0.2f}) {
    std::vector<Piece> pieces{f.PieceAt(scale)};
    PieceBands bands(pieces, outer, inner);
    const Piece& p = pieces[0];
    // kBandSteps stands for a step that was not found.
    int near = kBandSteps, gone = kBandSteps;
    // Walking down and overwriting leaves the lowest step that passes, with no need for the
    // condition to hold at each step after it. That makes it a fair check on a search by halving.
    for (int k = kBandSteps - 1; k >= 1; --k) {
      if (p.shape.r0 * SizeFactor(p, (k - 1) * kStep + kTimeMargins[0]) < outer + kRadialMargin) near = k;
      if (p.shape.r1 * SizeFactor(p, (k - 1) * kStep - kTimeMargins[0]) < inner) gone = k;
    }
    EXPECT_EQ(bands.Near(0), near) << scale;
    EXPECT_EQ(bands.Gone(0), gone) << scale;
    EXPECT_LE(bands.Near(0), bands.Gone(0)) << scale;
  }
}

// Two rings of pieces at rest, each a set of its own, beside an arm that
// stands still: whatever is carried over is then what a fresh look finds.
struct Rings {
  Perception seen;
  // Four tracks serve the pieces built here; the fifth is spare for the row where a piece joins a
  // ring.
  std::array<Track, 5> tracks;
  Sight sight;

  Rings() {
    ArmTrack& arm = seen.arms[0];
    arm.history.push_back({0.0, {0, 3}, {}});
    arm.now = {2.0f, 4.0f, -5.0f, 5.0f, true};
    sight.active = {0};
    for (Track& t : tracks) t.still = 6;
    // Both rings have the same radii, 3.0 to 3.5. Scale 1.0 for the first two pieces and 1.2 for
    // the others makes them two sets.
    Add(0, 1.0f, 30);
    Add(1, 1.0f, 100);
    Add(2, 1.2f, 200);
    Add(3, 1.2f, 250);
  }
  void Add(std::size_t track, float scale, float a0) {
    Piece p;
    p.shape = {3.0f, 3.5f, a0, a0 + 30.0f, true};
    p.scale = scale;
    p.track = &tracks[track];
    p.size = ShrinkCurve(seen.shrink, seen.lastGameTime, tracks[track], scale);
    sight.pieces.push_back(p);
  }
  // With a null memo this is a look from nothing, the yardstick for the look that carries sets
  // over.
  Forecast Cells(FreeCellsMemo* memo) const {
    Forecast fc = ForecastField(seen, sight, 0, nullptr);
    MarkFreeCells(seen, sight, fc, memo);
    return fc;
  }
};

TEST(FreeCellsMemo, CarriesTheSetsThatGoAsForeseenAndWorksOutTheRest) {
  struct Row {
    const char* what;
    void (*change)(Rings&);
    std::size_t sets, carried;  // in the memo after the second look
  } rows[] = {
      {"nothing new", [](Rings&) {}, 2, 2},
      {"a ring turned",
       [](Rings& r) {
         // The piece goes from 200..230 to 220..250 degrees, up to its neighbour but not over it.
         // One moved piece is enough to have its whole set worked out again.
         r.sight.pieces[2].shape.a0 += 20;
         r.sight.pieces[2].shape.a1 += 20;
       },
       2, 1},
      {"a ring gone", [](Rings& r) { r.sight.pieces.resize(2); }, 1, 1},
      {"a piece joins a ring", [](Rings& r) { r.Add(4, 1.0f, 160); }, 2, 1},
      {"a ring sucked in",
       [](Rings& r) {
         for (std::size_t i : {0, 1}) {
           r.tracks[i].still = 0;
           r.tracks[i].collapsing = true;
           r.tracks[i].collapseEnd = 1.1;
         }
       },
       2, 1},
  };
  for (const Row& r : rows) {
    Rings f;
    f.seen.lastGameTime = 1.0;
    FreeCellsMemo memo;
    f.Cells(&memo);
    ASSERT_EQ(memo.sets.size(), 2u) << r.what;
    f.seen.lastGameTime = 1.0 + 3 * kStep;
    r.change(f);
    // The size curves are taken at the time of the look, so they are drawn afresh after the clock
    // and the tracks have changed.
    for (Piece& p : f.sight.pieces)
      p.size = ShrinkCurve(f.seen.shrink, f.seen.lastGameTime, *p.track, p.scale);
    // The look with the memo runs first and the fresh one leaves the memo alone, so the counts
    // below describe the carried look.
    const Forecast carried = f.Cells(&memo), fresh = f.Cells(nullptr);
    EXPECT_EQ(carried.free, fresh.free) << r.what;
    EXPECT_EQ(carried.horizon, fresh.horizon) << r.what;
    EXPECT_EQ(memo.sets.size(), r.sets) << r.what;
    // A carried set still holds the look it was worked out on, at time 1.0; a set worked out anew
    // holds the later time. The exact comparison works because the time is stored, not computed.
    const auto kept = std::count_if(memo.sets.begin(), memo.sets.end(),
                                    [](const FreeCellsMemo::Set& s) { return s.look->time == 1.0; });
    EXPECT_EQ(static_cast<std::size_t>(kept), r.carried) << r.what;
  }
}

}  // namespace
