#pragma once
// Pieces alike: the same kind and the same size to come, as the pieces of one
// ring are. Where they stand side by side, the arcs of the field at which
// they meet an arm run into one another: those are cleared as one arc, not
// one for each piece.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "autoplay/arc_mask.h"
#include "autoplay/perception.h"

namespace rf::autoplay {

// The pieces in sets alike, each in order round the field (by where it begins).
std::vector<std::vector<std::size_t>> SetsAlike(const std::vector<Piece>& pieces);

// Clears the cells at which any of the pieces `set` that `meets` (by place
// in the set) meets the arc [a0, a1] with `margin` degrees: what clearing an
// arc for each of them would clear. Whether any did.
template <typename Meets>
bool ClearMet(Mask& free, float a0, float a1, float margin, const std::vector<Piece>& pieces,
              const std::vector<std::size_t>& set, Meets meets) {
  // Two arcs that overlap clear, as one, the cells they clear apart (an arc's
  // cells are those between its ends' cells). Arcs that would reach all
  // round as one are cleared apart: a full circle is rounded up.
  bool open = false, any = false;
  float lo = 0, hi = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (!meets(i)) continue;
    const Polar& s = pieces[set[i]].shape;
    const float l = a0 - s.a1 - margin, h = a1 - s.a0 + margin;
    if (open && l <= hi && h >= lo && std::max(hi, h) - std::min(lo, l) < 360.0f - kBinDeg) {
      lo = std::min(lo, l);
      hi = std::max(hi, h);
      continue;
    }
    if (open) ClearArc(free, lo, hi);
    open = any = true;
    lo = l;
    hi = h;
  }
  if (open) ClearArc(free, lo, hi);
  return any;
}

}  // namespace rf::autoplay
