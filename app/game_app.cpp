#include "app/game_app.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "engine/audio/audio_source.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"
#include "game/pref_keys.h"
#include "scenes/game_scene.h"
#include "scenes/sounds.h"
#include "services/ad_provider.h"

namespace rf::app {

namespace {

constexpr float kTurnRadius = 280.0f;     // reference pixels from the arena centre
constexpr float kTurnStartAngle = 135.0f;  // degrees on screen, clockwise from +x (lower left)

eng::Key ToEngineKey(scenario::KeyName k) {
  switch (k) {
    case scenario::KeyName::Back: return eng::Key::Back;
    case scenario::KeyName::Left: return eng::Key::Left;
    case scenario::KeyName::Right: return eng::Key::Right;
    case scenario::KeyName::Space: return eng::Key::Space;
    case scenario::KeyName::Enter: return eng::Key::Enter;
  }
  return eng::Key::Back;
}

rf::AdProviderMode ToProviderMode(AdsMode m) {
  switch (m) {
    case AdsMode::Reward: return rf::AdProviderMode::Reward;
    case AdsMode::Abort: return rf::AdProviderMode::Abort;
    case AdsMode::FailShow: return rf::AdProviderMode::FailShow;
    case AdsMode::FailLoad: return rf::AdProviderMode::FailLoad;
    case AdsMode::SlowLoad: return rf::AdProviderMode::SlowLoad;
  }
  return rf::AdProviderMode::Reward;
}

std::filesystem::path DefaultDataDir() {
  if (char* p = SDL_GetPrefPath("Ringfall", "Ringfall")) {
    std::filesystem::path path(p);
    SDL_free(p);
    return path;
  }
  return std::filesystem::current_path() / "ringfall-data";
}

}  // namespace

GameApp::GameApp(Options options) : options_(std::move(options)) {}

GameApp::~GameApp() {
  Shutdown();
  trace_.Close();
  if (window_) SDL_DestroyWindow(window_);
}

bool GameApp::Prepare(std::string& error) {
  eng::KeepGraphicsDriverLoaded();
  if (!options_.scenarioFile.empty()) {
    ScenarioResult r = LoadScenario(options_.scenarioFile);
    if (auto* e = std::get_if<ScenarioError>(&r)) {
      error = e->message;
      return false;
    }
    scenario_ = std::move(std::get<std::vector<ScenarioCommand>>(r));
  }
  if (!options_.traceFile.empty() && !trace_.OpenFile(options_.traceFile, error)) return false;
  dataDir_ = options_.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options_.dataDir);
  std::error_code ec;
  std::filesystem::create_directories(dataDir_, ec);
  if (ec) {
    error = "cannot create the data folder " + dataDir_.string() + ": " + ec.message();
    return false;
  }
  screenshots_ = options_.screenshots;
  std::stable_sort(screenshots_.begin(), screenshots_.end(),
                   [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.time < b.time; });
  if (options_.ads) ads_.mode = *options_.ads;
  return true;
}

bool GameApp::Boot() {
  engine_ = std::make_unique<eng::Engine>();
  eng::Engine& e = *engine_;
  e.random().Seed(options_.seed.value_or(1));
  if (trace_.enabled()) trace_.Attach(e);
  e.Context<AdsSettings>() = ads_;
  e.Context<rf::AdSettings>().mode = ToProviderMode(ads_.mode);

  std::shared_ptr<eng::Preferences> prefs = eng::SqlitePreferences::Open(dataDir_ / "prefs.db", e.log());
  eng::Engine* ep = &e;
  prefs->onWrite = [ep](std::string_view key, const eng::PreferenceValue& value) {
    if (const int* i = std::get_if<int>(&value))
      ep->trace().Emit("pref", {{"key", key}, {"value", *i}});
    else
      ep->trace().Emit("pref", {{"key", key}, {"value", std::get<std::string>(value)}});
  };
  prefs->onDeleteAll = [ep] { ep->trace().Emit("prefs_cleared", {}); };
  e.SetContext<eng::Preferences>(prefs);

  std::shared_ptr<eng::AudioSystem> audio =
      eng::AudioSystem::Create(options_.headless ? eng::AudioSystem::Mode::Silent : eng::AudioSystem::Mode::Device, e.log());
  audio->onPlay = [ep](std::string_view clip, float pitch, float volume) {
    ep->trace().Emit("sound", {{"clip", clip}, {"pitch", pitch}, {"volume", volume}});
  };
  if (prefs->GetInt(prefs::SoundDisabled, 0) == 1) audio->SetMasterVolume(0);
  eng::InstallAudio(e, audio);

  auto& device = eng::Device::Of(e);
  if (options_.headless) {
    device.dryRun = true;
    device.useHapticDevice = false;
  }
  device.onVibrate = [ep](bool rumbled) { ep->trace().Emit("vibrate", {{"rumbled", rumbled}}); };

  eng::Input::Of(e);
  eng::RenderOptions ro;
  if (options_.headless) {
    ro.target = eng::RenderTarget::Offscreen;
    if (options_.windowSize) {
      ro.width = options_.windowSize->width;
      ro.height = options_.windowSize->height;
    }
  } else {
    ro.target = eng::RenderTarget::Window;
    ro.window = window_;
  }
  auto render = eng::RenderSystem::Install(e, ro);
  if (!render) e.log().Error("No way to draw: running without pictures");
  auto& ui = eng::UISystem::Of(e);
  ui.clickSound = [ep] { eng::AudioSource::PlayClipOnce(*ep, sounds::ButtonClick(), 0.6f); };
  eng::PhysicsWorld::Of(e);
  eng::Tweens::Of(e);

  e.onSceneLoaded = [ep](const std::string& name) { ep->trace().Emit("scene", {{"name", name}}); };
  scene::RegisterScenes(e);
  e.LoadSceneNow("Game");
  return true;
}

void GameApp::Shutdown() {
  if (!engine_) return;
  trace_.Flush();
  engine_.reset();
}

eng::Vec2 GameApp::ReferenceToTarget(eng::Vec2 reference) const {
  auto& ui = eng::UISystem::Of(*engine_);
  return ui.mapping().ToScreen(eng::ReferenceToCanvas(reference));
}

void GameApp::Apply(const ScenarioCommand& command) {
  eng::Engine& e = *engine_;
  auto& input = eng::Input::Of(e);
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, scenario::Press>) {
          auto& ui = eng::UISystem::Of(e);
          eng::GameObject* control = ui.FindControl(a.name);
          e.trace().Emit("press", {{"name", a.name}, {"found", control != nullptr}});
          if (!control) {
            e.log().Warn("press: no visible control named '" + a.name + "'");
            return;
          }
          eng::Vec2 p = ui.ScreenCenter(*control);
          input.InjectTouchDown(p);
          input.InjectTouchUp();
        } else if constexpr (std::is_same_v<T, scenario::TouchDown>) {
          eng::Vec2 p = ReferenceToTarget({static_cast<float>(a.x), static_cast<float>(a.y)});
          e.trace().Emit("touch", {{"phase", "down"}, {"x", a.x}, {"y", a.y}});
          input.InjectTouchDown(p);
        } else if constexpr (std::is_same_v<T, scenario::TouchMove>) {
          eng::Vec2 p = ReferenceToTarget({static_cast<float>(a.x), static_cast<float>(a.y)});
          e.trace().Emit("touch", {{"phase", "move"}, {"x", a.x}, {"y", a.y}});
          input.InjectTouchMove(p);
        } else if constexpr (std::is_same_v<T, scenario::TouchUp>) {
          e.trace().Emit("touch", {{"phase", "up"}});
          input.InjectTouchUp();
        } else if constexpr (std::is_same_v<T, scenario::Turn>) {
          ActiveTurn t;
          t.start = runClock_;
          t.seconds = a.seconds;
          t.degrees = a.degrees;
          eng::Vec2 c{eng::kReferenceWidth * 0.5f, eng::kReferenceHeight * 0.5f};
          if (auto* cam = eng::Camera::main(e)) {
            eng::Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
            eng::Vec2 canvas = eng::UISystem::Of(e).mapping().ToCanvas({s.x, s.y});
            c = eng::CanvasToReference(canvas);
          }
          t.centre = c;
          t.radius = kTurnRadius;
          t.startAngle = kTurnStartAngle;
          turn_ = t;
          float rad = t.startAngle * eng::kDegToRad;
          eng::Vec2 ref{c.x + t.radius * std::cos(rad), c.y + t.radius * std::sin(rad)};
          e.trace().Emit("touch", {{"phase", "down"}, {"x", ref.x}, {"y", ref.y}});
          input.InjectTouchDown(ReferenceToTarget(ref));
        } else if constexpr (std::is_same_v<T, scenario::Key>) {
          eng::Key k = ToEngineKey(a.key);
          if (a.key == scenario::KeyName::Back && !a.down) {
            // "key back": a press and its release.
            input.InjectKeyDown(k);
            input.InjectKeyUp(k);
          } else if (a.down) {
            input.InjectKeyDown(k);
          } else {
            input.InjectKeyUp(k);
          }
        } else if constexpr (std::is_same_v<T, scenario::PrefSet>) {
          auto& prefs = *e.FindContext<eng::Preferences>();
          if (auto* i = std::get_if<std::int64_t>(&a.value)) {
            if (*i < INT32_MIN || *i > INT32_MAX) {
              e.log().Warn("pref set " + a.key + ": value out of range, ignored");
              return;
            }
            prefs.SetInt(a.key, static_cast<int>(*i));
          } else {
            prefs.SetString(a.key, std::get<std::string>(a.value));
          }
        } else if constexpr (std::is_same_v<T, scenario::Restart>) {
          restartRequested_ = true;
        } else if constexpr (std::is_same_v<T, scenario::Screenshot>) {
          screenshotsNow_.push_back(a.file);
        } else if constexpr (std::is_same_v<T, scenario::Quit>) {
          quit_ = true;
        } else if constexpr (std::is_same_v<T, scenario::Ads>) {
          ads_.mode = a.mode;
          e.Context<AdsSettings>() = ads_;
          e.Context<rf::AdSettings>().mode = ToProviderMode(a.mode);
        }
      },
      command.action);
}

void GameApp::DispatchDue() {
  while (nextCommand_ < scenario_.size() && scenario_[nextCommand_].time <= runClock_ + 1e-9 && !quit_ &&
         !restartRequested_) {
    Apply(scenario_[nextCommand_]);
    ++nextCommand_;
  }
}

void GameApp::AdvanceTurn() {
  if (!turn_) return;
  auto& input = eng::Input::Of(*engine_);
  if (turn_->finished) {
    engine_->trace().Emit("touch", {{"phase", "up"}});
    input.InjectTouchUp();
    turn_.reset();
    return;
  }
  double elapsed = runClock_ - turn_->start;
  if (elapsed <= 0) return;  // the down frame sets the reference point
  double progress = std::min(1.0, elapsed / turn_->seconds);
  float angle = turn_->startAngle + static_cast<float>(turn_->degrees * progress);
  float rad = angle * eng::kDegToRad;
  eng::Vec2 ref{turn_->centre.x + turn_->radius * std::cos(rad), turn_->centre.y + turn_->radius * std::sin(rad)};
  input.InjectTouchMove(ReferenceToTarget(ref));
  if (progress >= 1.0) turn_->finished = true;
}

bool GameApp::Done() const {
  if (quit_) return true;
  if (nextCommand_ < scenario_.size() || turn_ || restartRequested_) return false;
  for (const auto& s : screenshots_)
    if (s.time >= runClock_) return false;
  if (!screenshotsNow_.empty()) return false;
  // A couple of frames after the last command, for a tap's release to land.
  double lastTime = scenario_.empty() ? 0.0 : scenario_.back().time;
  return runClock_ > lastTime + 2.5 / options_.fps;
}

void GameApp::StepFrame(float dt) {
  DispatchDue();
  if (restartRequested_) {
    restartRequested_ = false;
    Shutdown();
    Boot();
    DispatchDue();
  }
  if (quit_) return;
  AdvanceTurn();
  auto* render = engine_->FindContext<eng::RenderSystem>();
  std::vector<std::string> due;
  while (!screenshots_.empty() && screenshots_.front().time <= runClock_ + 1e-9) {
    due.push_back(screenshots_.front().file);
    screenshots_.erase(screenshots_.begin());
  }
  for (auto& f : screenshotsNow_) due.push_back(f);
  screenshotsNow_.clear();
  if (render && !due.empty()) render->RequestDraw();
  engine_->Frame(dt);
  for (const auto& file : due) {
    bool ok = render && render->SaveScreenshot(file);
    engine_->trace().Emit("screenshot", {{"file", file}, {"ok", ok}});
  }
  ++frames_;
}

void GameApp::RunHeadlessFrames(int maxFrames) {
  const float dt = 1.0f / static_cast<float>(options_.fps);
  for (int i = 0; i < maxFrames && !Done(); ++i) {
    runClock_ = static_cast<double>(frames_) * static_cast<double>(dt);
    StepFrame(dt);
  }
}

int GameApp::RunHeadless() {
  if (!engine_ && !Boot()) return 1;
  const float dt = 1.0f / static_cast<float>(options_.fps);
  // A run with nothing to do still shows one frame's worth of start-up.
  do {
    runClock_ = static_cast<double>(frames_) * static_cast<double>(dt);
    StepFrame(dt);
  } while (!Done());
  trace_.Flush();
  return 0;
}

int GameApp::RunWindow() {
  eng::Input::DisableSyntheticSdlEvents();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "ringfall: cannot start the video system: " << SDL_GetError() << "\n";
    return 1;
  }
  int w = 450, h = 800;
  if (options_.windowSize) {
    w = options_.windowSize->width;
    h = options_.windowSize->height;
  } else {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200) {
      h = std::min(1280, usable.h - 80);
      w = h * 9 / 16;
    }
  }
  window_ = SDL_CreateWindow("Ringfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    std::cerr << "ringfall: cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  if (!Boot()) return 1;
  Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 last = SDL_GetPerformanceCounter();
  double runStart = static_cast<double>(last) / static_cast<double>(freq);
  while (!quit_) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_QUIT) quit_ = true;
      auto& input = eng::Input::Of(*engine_);
      auto& ui = eng::UISystem::Of(*engine_);
      if (ev.type == SDL_TEXTINPUT) ui.HandleTextInput(ev.text.text);
      if (ev.type == SDL_KEYDOWN && ui.focusedField()) {
        if (ev.key.keysym.sym == SDLK_BACKSPACE) ui.HandleKey(eng::EditKey::Backspace);
        if (ev.key.keysym.sym == SDLK_RETURN) ui.HandleKey(eng::EditKey::Enter);
      }
      input.HandleSdlEvent(ev);
    }
    if (quit_) break;
    // Window pixels to drawing pixels (HiDPI).
    if (auto* render = engine_->FindContext<eng::RenderSystem>()) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      if (ww > 0 && wh > 0) {
        eng::PointerMapping m;
        m.scale = {static_cast<float>(render->width()) / static_cast<float>(ww),
                   static_cast<float>(render->height()) / static_cast<float>(wh)};
        m.windowSize = {static_cast<float>(ww), static_cast<float>(wh)};
        eng::Input::Of(*engine_).SetPointerMapping(m);
      }
    }
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - last) / static_cast<double>(freq);
    last = now;
    int target = std::max(1, engine_->clock().targetFrameRate);
    double period = 1.0 / target;
    // A frame close to the target period counts as exactly one period, so each
    // frame gets exactly one physics step and the field follows the finger.
    if (std::fabs(dt - period) < period * 0.25) dt = period;
    if (dt > 0.1) dt = 0.1;  // a stall (window drag, breakpoint) is not a leap in game time
    runClock_ = static_cast<double>(now) / static_cast<double>(freq) - runStart;
    StepFrame(static_cast<float>(dt));
    if (!scenario_.empty() && Done()) break;
    // Keep to the target frame rate where vsync does not (virtual displays).
    double deadline = static_cast<double>(now) / static_cast<double>(freq) + period;
    for (;;) {
      double t = static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(freq);
      double left = deadline - t;
      if (left <= 0) break;
      if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    }
  }
  trace_.Flush();
  return 0;
}

int GameApp::Run() { return options_.headless ? RunHeadless() : RunWindow(); }

}  // namespace rf::app
