#pragma once
// The plan for the coming frame: the forecast of the field, the cut of a
// ring to wait for, and the way through, from what one look took in.
#include "autoplay/free_cells.h"
#include "autoplay/perception.h"
#include "autoplay/route.h"

namespace rf::autoplay {

// The field stands at `theta1` in the coming step. Keeps only the balls the
// plan follows in `sight`. The memos and `paths` carry the free cells, the
// ways found and the arms' paths from frame to frame.
Decision Decide(const Perception& seen, Sight& sight, float theta1, bool fingerDown, float maxTurnSpeed,
                FreeCellsMemo* memo = nullptr, ArmPaths* paths = nullptr, RouteMemo* route = nullptr);

}  // namespace rf::autoplay
