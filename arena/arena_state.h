#pragma once
// What the game sets and every arena component reads: one pause flag that
// holds everything on the field, so nothing moves, spawns, fires or is
// sucked in between a pause and its resume.
#include "engine/core/engine.h"

namespace rf {

struct ArenaState {
  bool paused = false;
};

inline ArenaState& ArenaStateOf(eng::Engine& engine) { return engine.Context<ArenaState>(); }
inline bool ArenaPaused(eng::Engine& engine) { return ArenaStateOf(engine).paused; }

}  // namespace rf
