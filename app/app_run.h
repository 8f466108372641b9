#pragma once
// One running game: an Engine with its services (preferences on the data
// folder, sound, device, input, drawing, physics, tweens), the trace attached
// and the game scene loaded. A restart shuts it down and boots it again on the
// same folder, so nothing in memory survives.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/options.h"
#include "app/trace.h"
#include "engine/core/engine.h"
#include "engine/prefs/preferences.h"

struct SDL_Window;

namespace rf::app {

struct RunSetup {
  std::uint64_t seed = 1;
  bool headless = true;
  std::optional<WindowSize> drawingSize;  // headless: the offscreen picture's size
  bool headlessGl = false;                // headless: draw with the offscreen GL renderer
  SDL_Window* window = nullptr;           // a window run draws here
};

class AppRun {
 public:
  AppRun(RunSetup setup, TraceWriter& trace);
  ~AppRun();
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  void SetWindow(SDL_Window* window) { setup_.window = window; }
  // A scratch folder is thrown away after the run: its stores skip the disk syncs.
  void SetDataDir(std::filesystem::path dir, eng::Durability durability = eng::Durability::Kept) {
    dataDir_ = std::move(dir);
    durability_ = durability;
  }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  // The ads mode holds across restarts.
  void SetAds(AdsMode mode);
  AdsMode ads() const { return ads_; }
  // The services' settings hold across restarts.
  void SetServices(ServiceOptions services) { services_ = std::move(services); }
  const ServiceOptions& services() const { return services_; }
  // Called with every engine booted, before its scene loads.
  std::function<void(eng::Engine&)> onBoot;

  bool Boot();
  void Shutdown();
  void Restart();
  bool running() const { return engine_ != nullptr; }
  eng::Engine* engine() const { return engine_.get(); }

 private:
  RunSetup setup_;
  TraceWriter& trace_;
  std::filesystem::path dataDir_;
  eng::Durability durability_ = eng::Durability::Kept;
  AdsMode ads_ = AdsMode::Reward;
  ServiceOptions services_;
  std::unique_ptr<eng::Engine> engine_;
};

}  // namespace rf::app
