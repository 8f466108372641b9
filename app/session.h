#pragma once
// One program run and its frame: the running game, the input driven into it
// and what drives that input (a scenario, the built-in player or a record),
// the screenshots asked for, and when the run is done. The run modes
// (run_modes.h) decide how often a frame comes and how long it is.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/app_run.h"
#include "autoplay/player.h"
#include "app/input_driver.h"
#include "app/level_outcome.h"
#include "app/options.h"
#include "app/replay.h"
#include "app/scenario_player.h"
#include "app/trace.h"

namespace rf::app {

using autoplay::AutoPlayer;
using autoplay::AutoplaySettings;
using autoplay::Hands;

class Session {
 public:
  Session(const Options& options, std::vector<ScenarioCommand> scenario);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  TraceWriter& trace() { return trace_; }
  AppRun& run() { return run_; }
  InputDriver& input() { return input_; }
  int fps() const { return fps_; }
  float nominalDt() const { return 1.0f / static_cast<float>(fps_); }

  // The built-in player plays along from now on, and the level's outcome is followed.
  void UseAutoplay(AutoplaySettings settings);
  const AutoPlayer* autoplay() const { return autoplay_.get(); }
  const LevelOutcome& outcome() const { return outcome_; }
  // Every input of the next runs comes from this run of a record.
  void PlayRecord(const ReplayRun* run);
  // How long the coming frame took in the recorded run.
  float RecordedFrameTime() const;

  // A run from its first frame on this data folder; false when it cannot boot.
  bool BeginRun(const std::filesystem::path& dataDir, eng::Durability durability = eng::Durability::Kept);
  void EndRun() { run_.Shutdown(); }

  // The run's own clock: game frames times the nominal frame time headless,
  // the wall clock in a window.
  void SetClock(double seconds) { clock_ = seconds; }
  std::uint64_t frames() const { return frames_; }
  std::uint64_t steps() const { return steps_; }
  // Wall-clock time the built-in player has spent choosing its moves, for the
  // benchmark's split of a run's cost.
  std::chrono::nanoseconds planningTime() const { return planning_; }
  bool scripted() const { return !scenario_.empty(); }
  void Quit() { requests_.quit = true; }
  bool quitting() const { return requests_.quit; }

  void StepFrame(float dt);
  bool Done() const;

 private:
  class PlayerHands;
  void PlayRecorded(const InputAction& action);
  void TakeRecordedScreenshot(const std::string& file);
  void RunFrame(float dt);

  const int fps_;
  TraceWriter trace_;
  AppRun run_;
  InputDriver input_;
  ScenarioPlayer scenario_;
  RunRequests requests_;
  std::vector<ScreenshotRequest> screenshots_;  // by time, from the command line
  std::unique_ptr<AutoPlayer> autoplay_;
  std::unique_ptr<PlayerHands> hands_;
  LevelOutcome outcome_;
  const ReplayRun* replayRun_ = nullptr;
  std::size_t replayNext_ = 0;
  double clock_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t steps_ = 0;  // StepFrame calls in this run
  std::chrono::nanoseconds planning_{0};
};

}  // namespace rf::app
