#pragma once
// Which field turns let a row pass the active arms. The field turns in steps of
// one sector: turned by k * 45 degrees, the piece of column c sits in sector
// (c + k) mod 8, while arm i (and breaker i) stands in the middle of sector 2i.
#include <vector>

#include "levels/level.h"

namespace rf {

// The column that lies in front of arm (or breaker) `arm` when the field is
// turned by `turn` sectors.
int ColumnAtArm(int arm, int turn);

// True when the piece with this code can reach an arm. Enemies stay at full
// size out on the ring and never do.
bool ReachesArm(PieceCode code);

// Field turns 0..7, ascending, for which no piece of `row` meets an active arm.
// Empty for a row number outside the grid.
std::vector<int> ClearTurns(const Level& level, int row);

// Field turns for which every active arm faces a piece that a cannon ball or a
// breaker can remove, or nothing: no unbreakable segment in front of any arm.
std::vector<int> OpenTurns(const Level& level, int row);

// The fewest sectors between two field turns, either way round (0..4).
int TurnDistance(int from, int to);

}  // namespace rf
