#pragma once
// The forecast the plan works on: for every coming step, the field angles at
// which no piece meets an arm, a breaker or a cannon ball (one mask for each
// margin, from the widest to the narrowest), and the angles at which a piece
// stands in a kill ball's way.
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "autoplay/arc_mask.h"
#include "autoplay/arm_paths.h"
#include "autoplay/forecast.h"
#include "autoplay/perception.h"
#include "autoplay/piece_bands.h"

namespace rf::autoplay {

inline constexpr std::array<float, 3> kMargins{7.0f, 3.5f, 0.5f};  // degrees kept clear of a piece
// Each margin goes with a time a piece is taken to arrive early and leave late.
static_assert(kTimeMargins.size() == kMargins.size());
inline constexpr std::array<float, 3> kArmRadialMargins{kRadialMargin, kRadialMargin, 0.03f};  // with each margin
inline constexpr std::size_t kMaxBalls = 2;  // kill balls planned for, the soonest in

struct Forecast {
  // Each active arm's shape at each step, 0 to kMaxHorizon + 1, and the
  // nearest any comes to the centre.
  std::vector<std::vector<Polar>> armAt;
  float minArm = std::numeric_limits<float>::max();
  // The last step at which something has to be dodged.
  int horizon = 0;
  std::vector<std::array<Mask, kMargins.size()>> free;  // [step][margin]
  // [step][ball]: the cells that put a piece in the ball's way; and the step
  // by which it must have been stopped.
  std::vector<std::array<Mask, kMaxBalls>> cover;
  std::array<int, kMaxBalls> deadline{};
  std::vector<int> fires;   // steps at which the cannons will fire
  std::vector<int> broken;  // the step at which each piece is broken
};

// Keeps the kMaxBalls balls that arrive soonest.
void KeepSoonestBalls(std::vector<Ball>& balls);
// Whether there is anything to forecast: arms, and pieces or balls.
bool WorthForecasting(const Sight& sight);
// The arms' paths, the balls' deadlines and the pieces' breaks, with the
// field at `theta`; every cell still free. `paths` carries the arms' paths
// from frame to frame.
Forecast ForecastField(const Perception& seen, const Sight& sight, float theta, ArmPaths* paths = nullptr);
// The free cells worked out in earlier frames, and what they were worked
// out from: while what is seen stays as foreseen, they hold a step on, and
// only the steps newly in view are worked out. They are kept for each set
// of pieces alike (a ring, most often), so that where one set is not as
// foreseen only its cells are worked out afresh.
struct FreeCellsMemo {
  struct Seen {
    const Track* track = nullptr;
    double firstSeen = 0;
    Piece piece;
  };
  // The field as a set's cells were worked out from it.
  struct Look {
    double time = 0;
    std::vector<int> active;
    std::vector<bool> cannons;
    std::vector<std::vector<Polar>> armAt;
    std::array<BreakerSeen, kBreakers> breakers{};
    bool driftingCut = false;
  };
  struct Set {
    std::shared_ptr<const Look> look;
    std::vector<Seen> pieces;  // in the set's order
    std::vector<int> broken;   // the step at which each was foreseen to break
    // The nearest and the furthest steps at which it cleared anything (0 for none).
    int first = 0, horizon = 0;
    // [step][margin]: kept off the arms and the breakers.
    std::vector<std::array<Mask, kMargins.size()>> free;
  };
  bool valid = false;
  std::vector<Set> sets;
};

// Clears, step by step, the cells where a piece would meet an arm, a breaker
// or a shot, and marks those that stop a ball. With a memo, the cells of an
// earlier frame are taken over where nothing seen has changed.
void MarkFreeCells(const Perception& seen, const Sight& sight, Forecast& fc, FreeCellsMemo* memo = nullptr);

}  // namespace rf::autoplay
