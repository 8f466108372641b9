#include "autoplay/route.h"

#include <array>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "autoplay/cell_words.h"

namespace rf::autoplay {

namespace {

// The cells reached at each step, one mask for each set of balls stopped on
// the way there (a bit for each ball): a step's masks side by side, as many
// as there are sets. The masks live in `store`, kept from plan to plan and
// only ever grown, never cleared: the search writes a step before it reads it.
class Reached {
 public:
  Reached() = default;
  Reached(std::vector<CellWords>& store, int steps, std::size_t layers) : layers_(layers) {
    const std::size_t n = static_cast<std::size_t>(steps) * layers;
    if (store.size() < n) store.resize(n);
    cells_ = store.data();
  }
  std::size_t layers() const { return layers_; }
  CellWords* operator[](int k) { return cells_ + static_cast<std::size_t>(k) * layers_; }
  const CellWords* operator[](int k) const { return cells_ + static_cast<std::size_t>(k) * layers_; }

 private:
  std::size_t layers_ = 1;
  CellWords* cells_ = nullptr;
};

// A way with no ball to stop as the last search at its margin and speed
// found it, and the free cells it went through. From where a way now comes
// to the cells that one reached a step later, it goes on as that one did for
// as long as the free cells are those it went through: the plan a frame on
// takes it over rather than spreading again.
// The same goes for the cells still good, worked out back from the way's end.
struct EarlierWay {
  bool kept = false;  // worked out at this plan
  int move = 0;
  std::size_t margin = 0;
  int last = 0;                  // the last step it got to
  std::vector<CellWords> cells;  // reached, steps 0 to last
  std::vector<CellWords> free;   // steps 0 to last
  int goodFrom = 0;              // the step the good cells were worked out back from; 0 for none
  std::vector<CellWords> good;   // steps 2 to goodFrom
};
// A plan reads the ways the last plan at each margin and speed kept, and keeps its own.
struct EarlierWays {
  EarlierWay before, now;
};

}  // namespace

struct RouteMemo::State {
  // The two searches' space: the best way so far and the one being tried.
  std::vector<CellWords> best, tried;
  // Kept by the last plan, a margin and speed each.
  std::array<EarlierWays, 6> ways;
};

namespace {

// The steps at which a way went as an earlier way had, a step later, over
// the same free cells: from `from`, where it came to the same cells, to `to`.
struct TakenOver {
  int from = 0, to = -1;
};

// The free cells at step k with margin m.
CellWords Free(const Forecast& fc, int k, std::size_t m) {
  return CellWords::Of(fc.free[static_cast<std::size_t>(k)][m]);
}

// The kill balls a way stops: a piece put in a ball's way stops it, and a
// ball not stopped by its deadline ends the way.
class Stops {
 public:
  Stops(const Forecast& fc, std::size_t balls, int startBin) : fc_(fc), balls_(balls) {
    for (std::size_t b = 0; b < balls_; ++b)
      if (fc_.cover[1][b].test(static_cast<std::size_t>(startBin))) start_ |= std::size_t{1} << b;
  }
  // How many sets of stopped balls there are.
  std::size_t layers() const { return std::size_t{1} << balls_; }
  // Those stopped where the field stands now.
  std::size_t start() const { return start_; }
  // The cells at step k that stop exactly the balls in `add` among those not in `have`.
  CellWords Exactly(int k, std::size_t have, std::size_t add) const {
    CellWords m = CellWords::All();
    for (std::size_t b = 0; b < balls_; ++b) {
      if (have & (std::size_t{1} << b)) continue;
      const CellWords c = CellWords::Of(fc_.cover[static_cast<std::size_t>(k)][b]);
      if (add & (std::size_t{1} << b))
        m &= c;
      else
        m &= ~c;
    }
    return m;
  }
  // The balls' cells at one step, taken once for all the pairs Exactly asks about.
  struct AtStep {
    std::array<CellWords, kMaxBalls> c, notC;
  };
  AtStep At(int k) const {
    AtStep s;
    for (std::size_t b = 0; b < balls_; ++b) {
      s.c[b] = CellWords::Of(fc_.cover[static_cast<std::size_t>(k)][b]);
      s.notC[b] = ~s.c[b];
    }
    return s;
  }
  // As Exactly, from the step's cells.
  CellWords Exactly(const AtStep& s, std::size_t have, std::size_t add) const {
    CellWords m = CellWords::All();
    for (std::size_t b = 0; b < balls_; ++b) {
      if (have & (std::size_t{1} << b)) continue;
      m &= (add & (std::size_t{1} << b)) ? s.c[b] : s.notC[b];
    }
    return m;
  }
  // Whether every ball not in `stopped` is still short of its deadline at step k.
  bool Alive(int k, std::size_t stopped) const {
    for (std::size_t b = 0; b < balls_; ++b)
      if (!(stopped & (std::size_t{1} << b)) && k >= fc_.deadline[b]) return false;
    return true;
  }
  // The furthest step a way can get to, up to T: a step short of the
  // deadline of a ball that no cell stops in time.
  int Furthest(int T) const {
    int furthest = T;
    for (std::size_t b = 0; b < balls_; ++b) {
      const int deadline = fc_.deadline[b];
      if (deadline > T) continue;
      bool stoppable = false;
      for (int k = 1; k <= deadline && !stoppable; ++k)
        stoppable = fc_.cover[static_cast<std::size_t>(k)][b].any();
      if (!stoppable) furthest = std::min(furthest, deadline - 1);
    }
    return furthest;
  }
  // `stopped` and the balls that cell `c` stops at step k.
  std::size_t With(int k, int c, std::size_t stopped) const {
    for (std::size_t b = 0; b < balls_; ++b)
      if (fc_.cover[static_cast<std::size_t>(k)][b].test(static_cast<std::size_t>(c))) stopped |= std::size_t{1} << b;
    return stopped;
  }

 private:
  const Forecast& fc_;
  std::size_t balls_;
  std::size_t start_ = 0;
};

// A step's move starts anywhere in `x` and passes only through free cells.
// Once a spread adds nothing, no later one does.
inline CellWords Dilate(CellWords x, const CellWords& f, int steps) {
  if (steps > 0) {
    x = (x | RotL(x) | RotR(x)) & f;
    for (int s = 1; s < steps; ++s) {
      const CellWords grown = x | ((RotL(x) | RotR(x)) & f);
      if (grown == x) break;
      x = grown;
    }
  }
  return x & f;
}

// The cells from which a step's move can end in `y`.
inline CellWords Undilate(CellWords y, const CellWords& f, int steps) {
  if (steps > 0) {
    for (int s = 1; s < steps; ++s) {
      const CellWords grown = y | ((RotL(y) | RotR(y)) & f);
      if (grown == y) break;
      y = grown;
    }
    y |= RotL(y) | RotR(y);
  }
  return y;
}

// The first step only sets the drag's reference point when the finger is not down yet.
int StepsAt(int k, int move, bool fingerDown) { return (k == 1 && !fingerDown) ? 0 : move; }

// The way found through the free cells.
struct Way {
  Reached reach;              // steps 0 to T, of which 0 to last hold the way
  int last = -1;              // the last step it gets to
  std::size_t margin = 0;
  int move = 1;  // cells a step
  EarlierWays* earlier = nullptr;  // of its margin and speed
  TakenOver took;
};

// The cells reached at each step with margin m at `move` cells a step, up to
// step `T`, into `reach`; the last step reached.
int Reach(const Forecast& fc, const Stops& stops, int startBin, std::size_t m, int move, bool fingerDown,
          int T, Reached& reach, EarlierWays& ways, TakenOver& took) {
  // Only the first stops.layers() of a step's layers are ever set.
  const std::size_t layers = stops.layers();
  for (std::size_t l = 0; l < layers; ++l) reach[1][l] = {};
  if (fc.free[1][m].test(static_cast<std::size_t>(startBin)) && stops.Alive(1, stops.start()))
    reach[1][stops.start()].Set(startBin);
  int last = reach[1][stops.start()].None() ? 0 : 1;
  if (layers == 1) {
    // No ball to stop: a mask a step.
    const EarlierWay& earlier = ways.before;
    took = {};
    CellWords x = reach[1][0];
    bool takenOver = !earlier.kept || earlier.move != move || earlier.margin != m;
    for (int k = last; k >= 1 && k < T; ++k) {
      x = Dilate(x, Free(fc, k + 1, m), StepsAt(k, move, fingerDown));
      if (x.None()) break;
      reach[k + 1][0] = x;
      last = k + 1;
      // The earlier way reached these cells a step later: from here on it
      // went as this one goes (from step 2 on every step moves `move`
      // cells), for as long as the free cells are those it went through.
      const auto at = [](int step) { return static_cast<std::size_t>(step); };
      if (!takenOver && last + 1 <= earlier.last && earlier.cells[at(last + 1)] == x) {
        takenOver = true;
        took.from = last;
        while (last < T && last + 2 <= earlier.last && Free(fc, last + 1, m) == earlier.free[at(last + 2)]) {
          reach[last + 1][0] = earlier.cells[at(last + 2)];
          ++last;
        }
        took.to = last;
        x = reach[last][0];
        k = last - 1;
      }
    }
    // Kept for the next plan.
    EarlierWay& now = ways.now;
    now.kept = true;
    now.move = move;
    now.margin = m;
    now.last = last;
    now.goodFrom = 0;
    now.cells.resize(static_cast<std::size_t>(last) + 1);
    now.free.resize(static_cast<std::size_t>(last) + 1);
    for (int k = 1; k <= last; ++k) {
      now.cells[static_cast<std::size_t>(k)] = reach[k][0];
      now.free[static_cast<std::size_t>(k)] = Free(fc, k, m);
    }
    return last;
  }
  for (int k = 1; k < T && last == k; ++k) {
    const CellWords f = Free(fc, k + 1, m);
    CellWords* next = reach[k + 1];
    for (std::size_t l = 0; l < layers; ++l) next[l] = {};
    const Stops::AtStep cover = stops.At(k + 1);
    for (std::size_t have = 0; have < layers; ++have) {
      const CellWords& from = reach[k][have];
      if (from.None()) continue;
      const CellWords x = Dilate(from, f, StepsAt(k, move, fingerDown));
      for (std::size_t add = 0; add < layers; ++add) {
        if (add & have) continue;
        if (!stops.Alive(k + 1, have | add)) continue;
        next[have | add] |= x & stops.Exactly(cover, have, add);
      }
    }
    for (std::size_t l = 0; l < layers && last == k; ++l)
      if (!next[l].None()) last = k + 1;
  }
  return last;
}

// Tries from the safest plan (wide margins, half speed) to the boldest, and
// keeps the one that gets furthest: the first to get to step T, or as far as
// any way can. The best so far and the one being tried swap buffers rather
// than copy them.
Way FarthestWay(const Forecast& fc, const Stops& stops, int startBin, bool fingerDown, float maxTurnSpeed, int T,
                RouteMemo::State& memo) {
  struct Tier {
    std::size_t margin;
    float speed;
  };
  const Tier tiers[] = {{0, 0.5f}, {0, kPlanSpeedShare}, {1, 0.5f}, {1, kPlanSpeedShare}, {2, kPlanSpeedShare}, {2, 1.0f}};
  Reached reach(memo.tried, T + 1, stops.layers());
  Way best;
  best.reach = Reached(memo.best, T + 1, stops.layers());
  const int furthest = stops.Furthest(T);
  static_assert(std::size(tiers) == std::tuple_size_v<decltype(memo.ways)>);
  // What the last plan kept is what this one reads.
  for (EarlierWays& e : memo.ways)
    if (e.now.kept) {
      std::swap(e.before, e.now);
      e.now.kept = false;
    }
  for (const Tier& tier : tiers) {
    const int move = CellsPerStep(maxTurnSpeed, tier.speed);
    EarlierWays& earlier = memo.ways[static_cast<std::size_t>(&tier - tiers)];
    TakenOver took;
    const int last = Reach(fc, stops, startBin, tier.margin, move, fingerDown, T, reach, earlier, took);
    if (last > best.last) {
      best.last = last;
      best.margin = tier.margin;
      best.move = move;
      best.earlier = &earlier;
      best.took = took;
      std::swap(best.reach, reach);
    }
    if (last >= furthest) break;
  }
  return best;
}

// Backward along the way: the cells (and stopped balls) from which the rest
// can still be done, worked out in place of the way's reach. From step 2 on:
// step 1 is where the field stands, and no one asks which of its cells are good.
Reached StillGood(const Forecast& fc, const Stops& stops, Way& way, bool fingerDown) {
  Reached good(std::move(way.reach));
  if (stops.layers() == 1) {
    // No ball to stop: a mask a step.
    const EarlierWay& before = way.earlier->before;
    const auto at = [](int step) { return static_cast<std::size_t>(step); };
    bool takenOver = way.took.to < way.took.from || before.goodFrom == 0;
    CellWords g = good[way.last][0];
    for (int k = way.last - 1; k >= 2; --k) {
      CellWords& here = good[k][0];
      g = here & Undilate(g, Free(fc, k + 1, way.margin), StepsAt(k, way.move, fingerDown));
      here = g;
      // Where the way went as the earlier one and the cells still good are
      // the same, those before them are the same down to where it did.
      if (!takenOver && k <= way.took.to && k > way.took.from && k + 1 <= before.goodFrom &&
          g == before.good[at(k + 1)]) {
        takenOver = true;
        for (--k; k >= way.took.from; --k) good[k][0] = before.good[at(k + 1)];
        ++k;
        g = good[k][0];
      }
    }
    // Kept for the next plan.
    EarlierWay& now = way.earlier->now;
    now.goodFrom = way.last;
    now.good.resize(at(way.last) + 1);
    for (int k = 2; k <= way.last; ++k) now.good[at(k)] = good[k][0];
    return good;
  }
  const std::size_t layers = stops.layers();
  for (int k = way.last - 1; k >= 2; --k) {
    const CellWords f = Free(fc, k + 1, way.margin);
    const Stops::AtStep cover = stops.At(k + 1);
    for (std::size_t have = 0; have < layers; ++have) {
      CellWords y;
      for (std::size_t add = 0; add < layers; ++add) {
        if (add & have) continue;
        const CellWords& to = good[k + 1][have | add];
        if (to.None()) continue;
        y |= to & stops.Exactly(cover, have, add);
      }
      // From nowhere, nowhere: no spread to work out.
      good[k][have] = y.None() ? CellWords{} : good[k][have] & Undilate(y, f, StepsAt(k, way.move, fingerDown));
    }
  }
  return good;
}

// Every cell of step k that is still good, whatever balls it has stopped.
Mask Projected(const Reached& good, int k) {
  CellWords m;
  for (std::size_t l = 0; l < good.layers(); ++l) m |= good[k][l];
  return m.ToMask();
}

// The first step from 2 at which standing still stops working; 0 for none.
int HoldFails(const Stops& stops, const Reached& good, int startBin, int last) {
  std::size_t stopped = stops.start();
  for (int k = 2; k <= last; ++k) {
    stopped = stops.With(k, startBin, stopped);
    if (!good[k][stopped].Test(startBin)) return k;
  }
  return 0;
}

// Whether cell c stays free with the widest margin at every step to T.
bool HoldsAllTheWay(const Forecast& fc, int c, int T) {
  for (int k = 1; k <= T; ++k)
    if (!fc.free[static_cast<std::size_t>(k)][0].test(static_cast<std::size_t>(c))) return false;
  return true;
}

// Move early, not at the last moment: once standing still stops working at
// step `due`, head now for a cell well inside the gap at the step where a
// piece would meet the arm (or that puts a piece in a ball's way).
Mask DodgeGoal(const Forecast& fc, std::size_t balls, const Way& way, const Reached& good, int due,
               int startBin) {
  Mask goalSet;
  int goalStep = 0, anyBlock = 0;
  for (int k = due; k <= way.last && goalStep == 0; ++k) {
    const Mask& f = fc.free[static_cast<std::size_t>(k)][way.margin];
    if (!f.test(static_cast<std::size_t>(startBin))) goalStep = k;
    if (!anyBlock && !f.all()) anyBlock = k;
    for (std::size_t b = 0; b < balls && !goalStep; ++b)
      if ((fc.cover[static_cast<std::size_t>(k)][b] & Projected(good, k)).any() && k >= due) {
        goalSet = fc.cover[static_cast<std::size_t>(k)][b] & Projected(good, k);
        goalStep = k;
      }
  }
  if (goalStep == 0) goalStep = anyBlock ? anyBlock : due;
  if (goalSet.none()) goalSet = Projected(good, goalStep);
  return goalSet;
}

// Nothing to dodge: the cell that lines an enemy up with a cannon for the
// next shot, the one that needs the least turn; -1 for none.
int HuntCell(const Perception& seen, const Sight& sight, const Forecast& fc, int last, int startBin) {
  const int fire = fc.fires.empty() ? 1 : std::min(fc.fires.front(), last);
  int bestTurn = std::numeric_limits<int>::max(), want = -1;
  for (const Piece& p : sight.pieces) {
    if (!p.enemy) continue;
    for (std::size_t i = 0; i < sight.active.size(); ++i) {
      if (!seen.arms[static_cast<std::size_t>(sight.active[i])].cannon) continue;
      const int c = BinOf(MidOf(fc.armAt[i][static_cast<std::size_t>(fire)]) - MidOf(p.shape));
      const int turn = BinDistance(c, startBin);
      if (turn < bestTurn) {
        bestTurn = turn;
        want = c;
      }
    }
  }
  return want;
}

// How many cells either side of c are in `set` too, up to 12.
int Clearance(const Mask& set, int c) {
  int clear = 0;
  // The cells looked at lie within a turn of c: a wrap is an add or a subtract.
  int up = c + 1 < kBins ? c + 1 : c + 1 - kBins, down = c - 1 >= 0 ? c - 1 : c - 1 + kBins;
  while (clear < 12 && set[static_cast<std::size_t>(up)] && set[static_cast<std::size_t>(down)]) {
    ++clear;
    up = up + 1 < kBins ? up + 1 : 0;
    down = down > 0 ? down - 1 : kBins - 1;
  }
  return clear;
}

// The goal cell: near, and well inside its gap.
int PickGoal(const Mask& goalSet, int startBin) {
  int goal = -1;
  int bestScore = std::numeric_limits<int>::max();
  for (int c = 0; c < kBins; ++c) {
    if (!goalSet[static_cast<std::size_t>(c)]) continue;
    int score = BinDistance(c, startBin) - 2 * Clearance(goalSet, c);
    if (score < bestScore) {
      bestScore = score;
      goal = c;
    }
  }
  return goal;
}

// The cell of `next` nearest the goal (and then nearest the start); -1 for none.
int PickTarget(const Mask& next, int goal, int startBin) {
  int target = -1, targetDist = std::numeric_limits<int>::max();
  for (int c = 0; c < kBins; ++c) {
    if (!next[static_cast<std::size_t>(c)]) continue;
    int d = BinDistance(c, goal);
    int fromHere = BinDistance(c, startBin);
    if (d < targetDist || (d == targetDist && fromHere < BinDistance(target, startBin))) {
      targetDist = d;
      target = c;
    }
  }
  return target;
}

}  // namespace

RouteMemo::RouteMemo() : state_(std::make_unique<State>()) {}
RouteMemo::~RouteMemo() = default;
void RouteMemo::Forget() { state_->ways = {}; }

Decision PlanTurn(const Perception& seen, const Sight& sight, const Forecast& fc, float theta1, int startBin,
                  bool fingerDown, float maxTurnSpeed, RouteMemo* memo) {
  Decision d;
  d.holdSafe = d.horizon = fc.horizon;
  if (fc.horizon < 1) return d;
  const int T = fc.horizon + 1;
  const std::size_t balls = sight.balls.size();
  if (balls == 0 && HoldsAllTheWay(fc, startBin, T)) {
    // The safest plan gets all the way by standing still, and so stands
    // still unless a hunt wants a turn: no search needed to know.
    const int want = HuntCell(seen, sight, fc, T, startBin);
    if (want < 0 || want == startBin) {
      d.holdSafe = T;
      return d;
    }
  }
  const Stops stops(fc, balls, startBin);
  std::optional<RouteMemo> fresh;  // no memo: a search with nothing carried over
  if (!memo) memo = &fresh.emplace();
  Way way = FarthestWay(fc, stops, startBin, fingerDown, maxTurnSpeed, T, memo->state());
  if (way.last < 2) return d;
  const Reached good = StillGood(fc, stops, way, fingerDown);
  // The cells the next step may take from here.
  CellWords nextWords;
  for (std::size_t add = 0; add < stops.layers(); ++add) {
    if (add & stops.start()) continue;
    nextWords |= good[2][stops.start() | add] & stops.Exactly(2, stops.start(), add);
  }
  const Mask next = nextWords.ToMask();
  // Standing still is safe up to the step before it fails (counted from step 2).
  const int due = HoldFails(stops, good, startBin, way.last);
  d.holdSafe = due == 0 ? way.last : (due > 2 ? due - 1 : 0);
  if (way.last < T) d.holdSafe = std::min(d.holdSafe, way.last - 1);
  Mask goalSet;
  if (due > 0) {
    goalSet = DodgeGoal(fc, balls, way, good, due, startBin);
  } else {
    const int want = HuntCell(seen, sight, fc, way.last, startBin);
    if (want >= 0 && want != startBin) goalSet.set(static_cast<std::size_t>(want));
  }
  if (goalSet.none()) return d;
  const int goal = PickGoal(goalSet, startBin);
  const int target = PickTarget(next, goal, startBin);
  if (target >= 0 && target != startBin) d.delta = Wrap180(BinAngle(target) - theta1);
  d.needFinger = goal >= 0 && goal != startBin;
  return d;
}

}  // namespace rf::autoplay
