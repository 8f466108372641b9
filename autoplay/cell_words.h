#pragma once
// A mask of cells as the three 64-bit words it is made of, for the route
// search's inner loops: there a turn by one cell is a few shifts kept in
// registers, where the standard bitset's goes through memory.
#include <cstdint>
#include <cstring>

#include "autoplay/arc_mask.h"

namespace rf::autoplay {

struct CellWords {
  static_assert(kBins > 128 && kBins <= 192);
  static constexpr int kTopBits = kBins - 128;  // cells in the last word
  static constexpr std::uint64_t kTop = (std::uint64_t{1} << kTopBits) - 1;

  std::uint64_t w0 = 0, w1 = 0, w2 = 0;

  // A bitset keeps its cells in words from the lowest on, cell i at bit i % 64
  // of word i / 64 (the tests check it): copied as they are.
  static CellWords Of(const Mask& m) {
    static_assert(sizeof(Mask) == 3 * sizeof(std::uint64_t));
    std::uint64_t w[3];
    std::memcpy(w, &m, sizeof w);
    return {w[0], w[1], w[2]};
  }
  Mask ToMask() const { return Mask(w0) | Mask(w1) << 64 | Mask(w2) << 128; }
  static CellWords All() { return {~std::uint64_t{0}, ~std::uint64_t{0}, kTop}; }

  bool None() const { return (w0 | w1 | w2) == 0; }
  bool Test(int c) const {
    const std::uint64_t w = c < 64 ? w0 : c < 128 ? w1 : w2;
    return (w >> (c & 63)) & 1;
  }
  void Set(int c) { (c < 64 ? w0 : c < 128 ? w1 : w2) |= std::uint64_t{1} << (c & 63); }

  friend bool operator==(const CellWords&, const CellWords&) = default;
  CellWords operator&(const CellWords& o) const { return {w0 & o.w0, w1 & o.w1, w2 & o.w2}; }
  CellWords operator|(const CellWords& o) const { return {w0 | o.w0, w1 | o.w1, w2 | o.w2}; }
  CellWords operator~() const { return {~w0, ~w1, ~w2 & kTop}; }
  CellWords& operator&=(const CellWords& o) { return *this = *this & o; }
  CellWords& operator|=(const CellWords& o) { return *this = *this | o; }
};

// Turned by one cell either way, as RotL and RotR turn a Mask.
inline CellWords RotL(const CellWords& m) {
  return {m.w0 << 1 | m.w2 >> (CellWords::kTopBits - 1), m.w1 << 1 | m.w0 >> 63,
          (m.w2 << 1 | m.w1 >> 63) & CellWords::kTop};
}
inline CellWords RotR(const CellWords& m) {
  return {m.w0 >> 1 | m.w1 << 63, m.w1 >> 1 | m.w2 << 63,
          m.w2 >> 1 | (m.w0 & 1) << (CellWords::kTopBits - 1)};
}

}  // namespace rf::autoplay
