#pragma once
// What the game sets and every arena component reads: one pause flag that
// holds everything on the field (nothing moves, spawns, fires or is sucked in
// between a pause and its resume), the level's shrink speed, and the end of
// the arms' invincibility after a revive.
#include "engine/core/engine.h"

namespace rf {

struct ArenaState {
  bool paused = false;
  bool runEnded = false;          // a piece reached an arm and no revive has come yet
  float shrinkSpeed = 1.0f;       // the level's speed: a piece shrinks over 2 / speed seconds
  float suckInTime = 0.2f;        // seconds from the start of a suck-in to the piece's removal
  float killBallSpeed = 3.0f;     // units per second
  float invincibleUntil = -1.0f;  // game time; arms destroy what touches them before it
};

inline ArenaState& ArenaStateOf(eng::Engine& engine) { return engine.Context<ArenaState>(); }
inline bool ArenaPaused(eng::Engine& engine) { return ArenaStateOf(engine).paused; }

}  // namespace rf
