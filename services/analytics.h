#pragma once
// Reports of the course of play and of a few controls, through one
// process-wide manager that survives scene loads.
//
// Nothing is reported before the start-up check has passed (`ready`): the
// check opens the local store on a worker thread, and its answer is taken up
// on the frame thread in the manager's Update. Windowed runs look for the
// answer once a frame and never wait for it; headless runs (tests,
// scenarios) take it up in the manager's first Update, waiting for it there,
// so a headless trace never depends on how fast the worker was.
//
// Reports that pass the gate are traced, then handed to the store (no disk
// work on the frame thread); with an endpoint configured the uploader sends
// them on from its own thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "services/analytics_event.h"
#include "services/frame_queue.h"

namespace rf {

class AnalyticsStore;
class AnalyticsUploader;

// Filled by the program before the first scene (engine.Context<AnalyticsSettings>()).
struct AnalyticsSettings {
  std::filesystem::path storeFile;  // empty: no store, the check fails
  std::string endpoint;             // empty: reports stay local
  bool waitForCheck = true;         // headless: take the answer up in the first Update
  std::int64_t limit = 10000;       // rows the store keeps
  bool scratchStore = false;        // the store is in a throwaway folder
  // Stands in for opening the store (tests): returns an empty text on success,
  // else the failure's name.
  std::function<std::string()> check;
};

class AnalyticsManager : public eng::Component {
 public:
  AnalyticsManager();
  ~AnalyticsManager() override;

  // The process-wide instance, or null.
  static AnalyticsManager* Instance(eng::Engine& engine);

  bool ready() const { return ready_; }

  void Awake() override;
  void Start() override;
  void Update() override;

  // Made by game code.
  void OnLevelStart(int level);
  void OnLevelEnd(int level, bool success);
  void OnPostScore(int score, int level);
  void SetScreen(const std::string& name);
  void SetScreenStart() { SetScreen("StartPage"); }
  // Bound to controls.
  void OnClickVideoGameAd();
  void OnOpenSetUsername() { ReportCustom("set_username"); }
  void OnSoundOn() { ReportCustom("sound_on"); }
  void OnSoundOff() { ReportCustom("sound_off"); }
  void OnVibrationOn() { ReportCustom("vibration_on"); }
  void OnVibrationOff() { ReportCustom("vibration_off"); }
  void OnOpenPrivacyPolicy() { ReportCustom("privacy_policy"); }
  void OnOpenLevelsMenu() { ReportCustom("levels_menu"); }
  // A custom event with no parameters.
  void ReportCustom(const std::string& name);
  // Any event (the social provider's activations go here too).
  void Report(AnalyticsEvent event);

  // The store, once ready (tests, --stats).
  AnalyticsStore* store() const { return store_.get(); }

 private:
  struct Check;
  void TakeUpCheck();

  bool instance_ = false;
  bool ready_ = false;
  std::shared_ptr<Check> check_;
  std::unique_ptr<AnalyticsStore> store_;
  std::shared_ptr<FrameQueue> uploads_ = std::make_shared<FrameQueue>();
  std::unique_ptr<AnalyticsUploader> uploader_;
};

// Shorthand for game code: the instance's report, or nothing when there is none.
template <class F>
void WithAnalytics(eng::Engine& engine, F&& f) {
  if (AnalyticsManager* a = AnalyticsManager::Instance(engine)) f(*a);
}

}  // namespace rf
