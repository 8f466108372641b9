#pragma once
// Planning a ring's cut. The nearest closed ring with grey pieces in it is
// cut only where a breaker or a cannon line meets a plain piece: the plan
// aims the middle of a plain piece at such a line and holds the field there
// as it cuts. Where the field stands now, the cut may land on a grey piece,
// nowhere, or only just inside a plain one's edge.
#include <optional>
#include <vector>

#include "autoplay/free_cells.h"
#include "autoplay/perception.h"

namespace rf::autoplay {

struct RingCut {
  double rowSeen = -1;  // when the ring's pieces first showed
  float theta = 0;      // the field angle to hold...
  float half = 0;       // ...give or take this
  int from = 0, to = -1;  // over these steps
  std::vector<int> at;    // the step at which each piece is broken then
};

// The nearest cut the field can still get to in time from `startBin`, the
// field standing at `theta1` now.
std::optional<RingCut> ChooseRingCut(const Perception& seen, const Sight& sight, const Forecast& fc, float theta1,
                                     int startBin, float maxTurnSpeed);
// The ring's pieces break as the cut has them.
void ExpectCut(const RingCut& cut, const Sight& sight, Forecast& fc);
// The field stays at the cut's angle while it cuts.
void HoldForCut(const RingCut& cut, Forecast& fc);

}  // namespace rf::autoplay
