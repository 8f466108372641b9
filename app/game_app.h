#pragma once
// The program: builds a run (engine, services, scenes), drives it in a window
// or headless on a fixed clock, plays a scenario, the built-in player or a
// recorded run into it, records its input and writes the trace.
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/options.h"
#include "app/replay.h"
#include "app/scenario.h"
#include "app/trace.h"
#include "autoplay/player.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"

struct SDL_Window;
union SDL_Event;

namespace rf::app {

using autoplay::AutoPlayer;
using autoplay::AutoplaySettings;
using autoplay::Hands;
using autoplay::kTouchGrid;

// What a scenario or the command line asks of the advertising provider.
struct AdsSettings {
  AdsMode mode = AdsMode::Reward;
};

// How one level played by the built-in player ended.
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

class GameApp {
 public:
  explicit GameApp(Options options);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Prepares the run: reads the scenario or the record, opens the trace and
  // the data folder. False with a message when something given on the
  // command line is unusable.
  bool Prepare(std::string& error);
  int Run();

  // Builds the engine and loads the game scene without running a frame (for
  // tests and benchmarks); false when it cannot.
  bool Start();
  eng::Engine* engine() { return engine_.get(); }
  // Runs headless frames until the scenario is done (for tests).
  void RunHeadlessFrames(int maxFrames);
  // The levels played by --levels with --autoplay, in order.
  const std::vector<LevelResult>& levelResults() const { return results_; }

 private:
  class AppHands;
  struct Outcome {
    bool playing = false, won = false, lost = false;
    double playStart = 0, end = 0;
    int wave = -1, score = 0, deaths = 0;
    std::string piece;
  };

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
  int RunLevels();
  int RunReplay();
  void Observe(std::string_view event, std::span<const eng::TraceField> fields);

  // Every input goes through these, so it can be recorded.
  void Record(ReplayAction action);
  void InputPress(const std::string& name);
  void InputTouch(char code, double x, double y);  // reference pixels
  void InputTouchUp(bool traced);
  void InputKey(eng::Key key, bool down);
  void InputPref(const std::string& key, const std::variant<std::int64_t, std::string>& value);
  void InputFocusLost();
  void SetAds(AdsMode mode);
  void ApplyRecorded(const ReplayAction& a);
  bool HandleRecordedWindowEvent(const SDL_Event& ev);
  using PrefList = std::vector<std::pair<std::string, eng::PreferenceValue>>;
  PrefList StartingPrefs() const;
  void BeginRecord(const PrefList& prefs);
  int FinishRecord();

  Options options_;
  std::vector<ScenarioCommand> scenario_;
  std::size_t nextCommand_ = 0;
  std::filesystem::path dataDir_;
  TraceWriter trace_;
  std::unique_ptr<eng::Engine> engine_;
  SDL_Window* window_ = nullptr;
  double runClock_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t steps_ = 0;  // StepFrame calls in this run
  std::uint64_t stepNow_ = 0;
  bool quit_ = false;
  bool restartRequested_ = false;
  std::vector<ScreenshotRequest> screenshots_;  // by time, from the command line
  std::vector<std::string> screenshotsNow_;     // from the scenario, saved after this frame
  AdsSettings ads_;

  std::unique_ptr<AutoPlayer> autoplay_;
  std::unique_ptr<AppHands> hands_;
  Outcome outcome_;
  std::vector<LevelResult> results_;
  ReplayWriter record_;
  bool headerWritten_ = false;
  std::optional<Replay> replay_;
  const ReplayRun* replayRun_ = nullptr;
  std::size_t replayNext_ = 0;
  bool mouseDown_ = false;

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
