/*
 * Builds and tears down the engine behind one run. Boot creates and seeds it, attaches the trace,
 * fills in the settings, installs the services and loads the scene last, so the scene finds them
 * in place. Callbacks hung on the services turn preference writes, sounds, vibrations and scene
 * loads into trace events. The ads mode, service options and data folder are held here rather than
 * in the engine, so Boot copies them into every new one.
 */
#include "app/app_run.h"

#include <SDL.h>

#include "engine/audio/audio_source.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/pref_keys.h"
#include "game/stored_values.h"
#include "scenes/game_scene.h"
#include "scenes/sounds.h"
#include "services/ad_provider.h"
#include "services/analytics.h"
#include "services/service_settings.h"

namespace rf::app {

namespace {

rf::AdProviderMode ToProviderMode(AdsMode m) {
  switch (m) {
    case AdsMode::Reward: return rf::AdProviderMode::Reward;
    case AdsMode::Abort: return rf::AdProviderMode::Abort;
    case AdsMode::FailShow: return rf::AdProviderMode::FailShow;
    case AdsMode::FailLoad: return rf::AdProviderMode::FailLoad;
    case AdsMode::SlowLoad: return rf::AdProviderMode::SlowLoad;
  }
  // Reached only by a value outside the named cases. Without a default label, compilers can still
  // warn when an enumerator is left out.
  return rf::AdProviderMode::Reward;
}

}  // namespace

// The writer is kept by reference and flushed from the destructor if an engine is still up, so it
// must outlive this object.
AppRun::AppRun(RunSetup setup, TraceWriter& trace) : setup_(setup), trace_(trace) {}

AppRun::~AppRun() { Shutdown(); }

// Stores the mode for the next Boot and, if an engine is up, changes it there at once.
void AppRun::SetAds(AdsMode mode) {
  ads_ = mode;
  if (engine_) engine_->Context<rf::AdSettings>().mode = ToProviderMode(mode);
}

bool AppRun::Boot() {
  engine_ = std::make_unique<eng::Engine>();
  eng::Engine& e = *engine_;
  // A restart reuses the same seed, so each boot starts from the same random state.
  e.random().Seed(setup_.seed);
  trace_.Attach(e);
  if (onBoot) onBoot(e);
  // Written after onBoot, so a mode the hook puts into AdSettings is overwritten.
  e.Context<rf::AdSettings>().mode = ToProviderMode(ads_);
  auto& analytics = e.Context<rf::AnalyticsSettings>();
  analytics.storeFile = dataDir_ / "analytics.db";
  analytics.scratchStore = durability_ == eng::Durability::Scratch;
  analytics.endpoint = services_.analyticsUrl;
  analytics.waitForCheck = setup_.headless;
  auto& services = e.Context<rf::ServiceSettings>();
  // The failure option holds a single value, so at most one of these two flags is true.
  services.pushFails = services_.failure == ServiceFailure::PushFail;
  services.socialFails = services_.failure == ServiceFailure::SocialFail;

  std::shared_ptr<eng::Preferences> prefs =
      eng::SqlitePreferences::Open(dataDir_ / "prefs.db", e.log(), std::chrono::milliseconds(1000), durability_);
  // The callbacks below capture this raw pointer, so none of them may run once Shutdown has
  // destroyed the engine.
  eng::Engine* ep = &e;
  prefs->onWrite = [ep](std::string_view key, const eng::PreferenceValue& value) {
    // Anything but an int is read as a string, and std::get throws on another type, so a new
    // alternative in PreferenceValue needs its own branch.
    if (const int* i = std::get_if<int>(&value))
      ep->trace().Emit("pref", {{"key", key}, {"value", *i}});
    else
      ep->trace().Emit("pref", {{"key", key}, {"value", std::get<std::string>(value)}});
  };
  prefs->onDeleteAll = [ep] { ep->trace().Emit("prefs_cleared", {}); };
  e.SetContext<eng::Preferences>(prefs);
  // Before anything reads them: the game scene next.
  rf::MendStoredValues(*prefs, e.log());

  std::shared_ptr<eng::AudioSystem> audio = eng::AudioSystem::Create(
      setup_.headless ? eng::AudioSystem::Mode::Silent : eng::AudioSystem::Mode::Device, e.log());
  audio->onPlay = [ep](std::string_view clip, float pitch, float volume) {
    ep->trace().Emit("sound", {{"clip", clip}, {"pitch", pitch}, {"volume", volume}});
  };
  eng::InstallAudio(e, audio);

  auto& device = eng::Device::Of(e);
  if (setup_.headless) {
    device.dryRun = true;
    device.useHapticDevice = false;
  }
  device.onVibrate = [ep](bool rumbled) { ep->trace().Emit("vibrate", {{"rumbled", rumbled}}); };

  eng::Input::Of(e);
  eng::RenderOptions ro;
  if (setup_.headless) {
    // Headless frames are drawn for screenshots only, by the software
    // renderer (no driver to load, the same pixels on every machine), made
    // at the first screenshot so a run that never draws makes none.
    ro.target = setup_.headlessGl ? eng::RenderTarget::Offscreen : eng::RenderTarget::Software;
    ro.startWhenDrawn = true;
    if (setup_.drawingSize) {
      ro.width = setup_.drawingSize->width;
      ro.height = setup_.drawingSize->height;
    }
  } else {
    ro.target = eng::RenderTarget::Window;
    ro.window = setup_.window;
    ro.skipUnchangedFrames = true;
  }
  auto render = eng::RenderSystem::Install(e, ro);
  // Not fatal: booting goes on and still returns true.
  if (!render) e.log().Error("No way to draw: running without pictures");
  auto& ui = eng::UISystem::Of(e);
  ui.clickSound = [ep] { eng::AudioSource::PlayClipOnce(*ep, sounds::ButtonClick(), 0.6f); };
  if (!setup_.headless) {
    // The keyboard types only while a text field has the focus (on a phone
    // this is what brings its keyboard up).
    SDL_StopTextInput();
    ui.onTextInputChanged = [](bool on) {
      if (on)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    };
  }
  eng::PhysicsWorld::Of(e);
  eng::Tweens::Of(e);

  // Set before LoadSceneNow so that the first scene's load can be traced too.
  e.onSceneLoaded = [ep](const std::string& name) { ep->trace().Emit("scene", {{"name", name}}); };
  scene::RegisterScenes(e);
  e.LoadSceneNow("Game");
  return true;
}

void AppRun::Shutdown() {
  // Lets the destructor run after an explicit Shutdown without flushing or destroying twice.
  if (!engine_) return;
  trace_.Flush();
  engine_.reset();
}

// Boot alone would construct the new engine before the assignment destroyed the old one, and would
// skip the flush.
void AppRun::Restart() {
  Shutdown();
  Boot();
}

}  // namespace rf::app
