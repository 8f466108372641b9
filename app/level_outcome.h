#pragma once
// How a level played by the built-in player goes, followed from the run's
// game events, and the line that reports it.
#include <string>

#include "engine/core/engine.h"
#include "game/run_events.h"

namespace rf::app {

struct LevelResult {
  int index = 0;
  bool won = false;
  int wave = -1;
  std::string piece;  // of a loss
  double time = 0;    // game seconds from the start of play
  int score = 0;
  int deaths = 0;
  int turns = 0;
  int busiest = 0;  // most pieces and balls on the field at once
};
std::string LevelResultJson(const LevelResult& r);

class LevelOutcome {
 public:
  // Follows this engine's run; the outcome must outlive the engine.
  void Follow(eng::Engine& engine);
  void Reset();
  bool ended() const { return won_ || lost_; }

  // The result so far of level `index` of `waves` waves; `now` is the game
  // time, which ends a level that neither was won nor lost.
  LevelResult Result(int index, int waves, double now) const;

 private:
  void Note(const RunEvent& event, double now);

  bool playing_ = false, won_ = false, lost_ = false;
  double playStart_ = 0, end_ = 0;
  int wave_ = -1, score_ = 0, deaths_ = 0;
  std::string piece_;
};

}  // namespace rf::app
