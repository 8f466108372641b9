#pragma once
// Plays a scenario into a run: each command at its time through the input
// driver, a turn or drag as a touch that moves a little every frame.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/input_driver.h"
#include "app/scenario.h"
#include "engine/core/math.h"

namespace rf::app {

// What a scenario asks of the run itself rather than of its input.
struct RunRequests {
  bool quit = false;
  bool restart = false;
  std::vector<std::string> screenshots;  // saved after this frame
};

class ScenarioPlayer {
 public:
  explicit ScenarioPlayer(std::vector<ScenarioCommand> commands) : commands_(std::move(commands)) {}

  bool empty() const { return commands_.empty(); }
  // Commands not yet played or a turn under way.
  bool busy() const { return next_ < commands_.size() || turn_.has_value(); }
  double lastTime() const { return commands_.empty() ? 0.0 : commands_.back().time; }

  // Plays the commands due by `clock`; stops at a quit or a restart.
  void PlayDue(double clock, InputDriver& input, RunRequests& requests);
  // Moves the touch of a turn or drag under way to where it is at `clock`.
  void AdvanceTurn(double clock, InputDriver& input);

 private:
  void Play(const ScenarioCommand& command, double clock, InputDriver& input, RunRequests& requests);

  std::vector<ScenarioCommand> commands_;
  std::size_t next_ = 0;

  struct ActiveTurn {
    double start = 0, seconds = 1, degrees = 0;
    eng::Vec2 centre;
    float radius = 0;
    float startAngle = 0;
    std::vector<eng::Vec2> path;  // a `drag` through these points instead of an arc
    bool finished = false;
  };
  std::optional<ActiveTurn> turn_;
};

}  // namespace rf::app
