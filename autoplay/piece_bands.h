#pragma once
// How near and far a piece reaches at each coming step, with each time
// margin (arriving early, leaving late). The pieces of one ring shrink
// alike, so how much they will have shrunk is worked out once for all of
// them; and a piece only
// shrinks, so the steps between which it can meet an arm or a breaker at all
// are found by halving.
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "autoplay/forecast.h"
#include "autoplay/perception.h"

namespace rf::autoplay {

inline constexpr std::array<double, 3> kTimeMargins{0.07, 0.045, 0.02};  // seconds, widest first
inline constexpr float kRadialMargin = 0.12f;                            // units, the widest kept
inline constexpr int kBandSteps = kMaxHorizon + 2;                       // steps 0 to kMaxHorizon + 1

struct Band {
  std::array<float, kTimeMargins.size()> r0{}, r1{};  // with each time margin
  float now0 = 0, now1 = 0;                           // with none
};

class PieceBands {
 public:
  // `outer` and `inner`: the furthest out and the nearest in that anything
  // to keep off reaches over the steps ahead.
  PieceBands(const std::vector<Piece>& pieces, float outer, float inner);

  // Before this step piece j is still beyond `outer` with every margin.
  int Near(std::size_t j) const { return reach_[j].near; }
  // From this step on it is inside `inner` with every margin (kBandSteps for never).
  int Gone(std::size_t j) const { return reach_[j].gone; }
  // The share of its size now a piece has at step k, with each margin: a
  // band is the piece's radii times these.
  struct Shares {
    std::array<float, kTimeMargins.size()> early{}, late{};
  };
  // Those of piece j at step k (from 1).
  const Shares& SharesAt(std::size_t j, int k) {
    Cached& c = cache_[like_[j]];
    if (c.k != k) Refresh(c, like_[j], k);
    return c;
  }
  // With no margin: only the kill balls ask for it, so it is worked out
  // on its own.
  float NowAt(std::size_t j, int k) {
    Cached& c = cache_[like_[j]];
    if (c.nowK != k) RefreshNow(c, like_[j], k);
    return c.now;
  }
  // Only the widest margin's, which is all a step that meets nothing needs:
  // the narrower bands lie within it.
  std::pair<float, float> WidestAt(std::size_t j, int k) {
    Cached& c = cache_[like_[j]];
    if (c.k != k && c.widestK != k) RefreshWidest(c, like_[j], k);
    return {c.early[0], c.late[0]};
  }
  // Piece j's band at step k (from 1). Asked for tens of millions of times
  // a catalogue, so the part done every time is here to be inlined.
  Band At(std::size_t j, int k) {
    const Shares& c = SharesAt(j, k);
    const Polar& shape = pieces_[j].shape;
    Band b;
    for (std::size_t m = 0; m < kTimeMargins.size(); ++m) {
      b.r0[m] = shape.r0 * c.early[m];
      b.r1[m] = shape.r1 * c.late[m];
    }
    const float now = NowAt(j, k);
    b.now0 = shape.r0 * now;
    b.now1 = shape.r1 * now;
    return b;
  }

 private:
  struct Reach {
    int near = 1, gone = kBandSteps;
  };
  struct Cached : Shares {
    int k = -1;        // the step all of them are for
    int widestK = -1;  // the step the widest margin's are for
    float now = 0;
    int nowK = -1;  // the step `now` is for
  };
  // How much the pieces shrinking as `first` does have shrunk at step k.
  void Refresh(Cached& c, std::size_t first, int k) const;
  void RefreshWidest(Cached& c, std::size_t first, int k) const;
  void RefreshNow(Cached& c, std::size_t first, int k) const;

  const std::vector<Piece>& pieces_;
  std::vector<std::size_t> like_;  // the first piece that shrinks as each one does
  std::vector<Reach> reach_;
  std::vector<Cached> cache_;
};

}  // namespace rf::autoplay
