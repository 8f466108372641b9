#pragma once
// The field's turn is planned on a circle of 2-degree cells. A mask holds a
// set of cells: the field angles that are free at a step, reached, or wanted.
#include <array>
#include <bitset>
#include <cmath>
#include <cstdlib>

namespace rf::autoplay {

inline constexpr int kBins = 180;
inline constexpr float kBinDeg = 360.0f / kBins;
using Mask = std::bitset<kBins>;

inline int WrapBin(int b) {
  const int r = b % kBins;
  return r < 0 ? r + kBins : r;
}
inline int BinOf(float deg) { return WrapBin(static_cast<int>(std::lround(deg / kBinDeg))); }
inline float BinAngle(int b) { return static_cast<float>(b) * kBinDeg; }
// Cells between two, the short way round.
inline int BinDistance(int a, int b) { return std::abs(WrapBin(a - b + kBins / 2) - kBins / 2); }

// The mask turned by one cell either way.
inline Mask RotL(const Mask& m) { return (m << 1) | (m >> (kBins - 1)); }
inline Mask RotR(const Mask& m) { return (m >> 1) | (m << (kBins - 1)); }

// The cells [0, n), for n from 0 to kBins: an arc of cells is then two
// word-wide operations, not a loop over its cells. Built before main, so
// that a look-up need not ask whether it has been.
inline const std::array<Mask, kBins + 1> kFirstCells = [] {
  std::array<Mask, kBins + 1> t{};
  for (std::size_t i = 1; i <= kBins; ++i) {
    t[i] = t[i - 1];
    t[i].set(i - 1);
  }
  return t;
}();
inline const Mask& FirstCells(int n) { return kFirstCells[static_cast<std::size_t>(n)]; }

// floor and ceil of a float of no great size, as ints, without a call.
inline int FloorOf(float x) {
  const int i = static_cast<int>(x);
  return i - (static_cast<float>(i) > x ? 1 : 0);
}
inline int CeilOf(float x) {
  const int i = static_cast<int>(x);
  return i + (static_cast<float>(i) < x ? 1 : 0);
}

// The cells from `first` on, `count` of them, round the circle.
inline Mask Cells(int first, int count) {
  if (count <= 0) return {};
  if (count >= kBins) return ~Mask{};
  first = WrapBin(first);
  const int end = first + count;
  if (end <= kBins) return FirstCells(end) & ~FirstCells(first);
  return ~FirstCells(first) | FirstCells(end - kBins);
}

// The cells that meet [lo, hi] degrees.
inline Mask ArcCells(float lo, float hi) {
  if (hi - lo >= 360.0f - kBinDeg) return ~Mask{};
  const int a = FloorOf((lo + kBinDeg * 0.5f) / kBinDeg);
  const int b = CeilOf((hi - kBinDeg * 0.5f) / kBinDeg);
  return Cells(a, b - a + 1);
}

// Clears every cell that meets [lo, hi] degrees.
inline void ClearArc(Mask& m, float lo, float hi) { m &= ~ArcCells(lo, hi); }

// Every cell but those within `half` degrees of `centre`, cleared.
inline Mask Window(float centre, float half) {
  Mask window;
  window.set();
  ClearArc(window, centre + half, centre - half + 360.0f);
  return window;
}

}  // namespace rf::autoplay
