#pragma once
// The game's fixed catalogue of one hundred levels, index 0..99 (shown to the
// player as index + 1).
#include <vector>

#include "levels/level.h"

namespace rf {

// All levels, built on first use and never changed afterwards.
const std::vector<Level>& Levels();

// The index of the last level (99).
int GetLastLevelIndex();

// The largest total score the catalogue allows: every completion bonus
// (1 + 2 + ... + GetLastLevelIndex()) plus one point per row of every grid.
int GetMaxTotalScore();

}  // namespace rf
