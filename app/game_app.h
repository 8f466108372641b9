#pragma once
// The program: builds a run (engine, services, scenes), drives it in a window
// or headless on a fixed clock, plays a scenario into it and writes the trace.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/scenario.h"
#include "app/trace.h"
#include "engine/core/engine.h"

struct SDL_Window;

namespace rf::app {

// What a scenario or the command line asks of the advertising provider.
struct AdsSettings {
  AdsMode mode = AdsMode::Reward;
};

class GameApp {
 public:
  explicit GameApp(Options options);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Prepares the run: reads the scenario, opens the trace and the data folder.
  // False with a message when something given on the command line is unusable.
  bool Prepare(std::string& error);
  int Run();

  eng::Engine* engine() { return engine_.get(); }
  // Runs headless frames until the scenario is done (for tests).
  void RunHeadlessFrames(int maxFrames);

 private:
  bool Boot();
  void Shutdown();
  void StepFrame(float dt);
  void DispatchDue();
  void Apply(const ScenarioCommand& command);
  void AdvanceTurn();
  eng::Vec2 ReferenceToTarget(eng::Vec2 reference) const;
  bool Done() const;
  int RunHeadless();
  int RunWindow();

  Options options_;
  std::vector<ScenarioCommand> scenario_;
  std::size_t nextCommand_ = 0;
  std::filesystem::path dataDir_;
  TraceWriter trace_;
  std::unique_ptr<eng::Engine> engine_;
  SDL_Window* window_ = nullptr;
  double runClock_ = 0;
  std::uint64_t frames_ = 0;
  bool quit_ = false;
  bool restartRequested_ = false;
  std::vector<ScreenshotRequest> screenshots_;  // by time, from the command line
  std::vector<std::string> screenshotsNow_;     // from the scenario, saved after this frame
  AdsSettings ads_;

  struct ActiveTurn {
    double start = 0, seconds = 1, degrees = 0;
    eng::Vec2 centre;
    float radius = 0;
    float startAngle = 0;
    bool finished = false;
  };
  std::optional<ActiveTurn> turn_;
};

}  // namespace rf::app
