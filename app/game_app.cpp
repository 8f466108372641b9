#include "app/game_app.h"

#include <SDL.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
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
#include "game/stored_values.h"
#include "levels/catalogue.h"
#include "scenes/game_scene.h"
#include "scenes/sounds.h"
#include "services/ad_provider.h"

namespace rf::app {

namespace {

namespace fs = std::filesystem;

constexpr float kTurnRadius = 280.0f;     // reference pixels from the arena centre
constexpr float kTurnStartAngle = 135.0f;  // degrees on screen, clockwise from +x (lower left)
// A level the built-in player has not finished in this much game time is lost.
constexpr double kLevelTimeLimit = 900.0;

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

float NominalDt(int fps) { return 1.0f / static_cast<float>(fps); }

const eng::TraceValue* FieldOf(std::span<const eng::TraceField> fields, std::string_view key) {
  for (const auto& f : fields)
    if (f.key == key) return &f.value;
  return nullptr;
}

std::int64_t IntField(std::span<const eng::TraceField> fields, std::string_view key, std::int64_t fallback) {
  if (auto* v = FieldOf(fields, key))
    if (auto* i = std::get_if<std::int64_t>(v)) return *i;
  return fallback;
}

// A data folder of its own for one played or replayed run, holding only the
// given preferences.
bool FreshFolder(const fs::path& dir, const std::vector<std::pair<std::string, eng::PreferenceValue>>& prefs,
                 std::string& error) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot create the folder " + dir.string() + ": " + ec.message();
    return false;
  }
  eng::Log log;
  auto store = eng::SqlitePreferences::Open(dir / "prefs.db", log);
  for (const auto& [key, value] : prefs) {
    if (const int* i = std::get_if<int>(&value))
      store->SetInt(key, *i);
    else
      store->SetString(key, std::get<std::string>(value));
  }
  return true;
}

std::int64_t ToGrid(double reference) { return std::llround(reference * kTouchGrid); }
double FromGrid(std::int64_t grid) { return static_cast<double>(grid) / kTouchGrid; }

}  // namespace

std::string LevelResultJson(const LevelResult& r) {
  std::string out = "{\"index\":" + std::to_string(r.index) + ",\"won\":" + (r.won ? "true" : "false") +
                    ",\"wave\":" + std::to_string(r.wave);
  if (!r.won) {
    out += ",\"piece\":";
    trace_format::AppendString(out, r.piece);
  }
  out += ",\"time\":";
  trace_format::AppendTime(out, r.time);
  out += ",\"score\":" + std::to_string(r.score) + ",\"deaths\":" + std::to_string(r.deaths) +
         ",\"turns\":" + std::to_string(r.turns) + ",\"busiest\":" + std::to_string(r.busiest) + "}";
  return out;
}

// The built-in player's hand: the same input path as a scenario's.
class GameApp::AppHands : public Hands {
 public:
  explicit AppHands(GameApp& app) : app_(app) {}
  void Press(std::string_view control) override { app_.InputPress(std::string(control)); }
  void TouchDown(eng::Vec2 r) override { app_.InputTouch('E', r.x, r.y); }
  void TouchMove(eng::Vec2 r) override { app_.InputTouch('m', r.x, r.y); }
  void TouchUp() override { app_.InputTouchUp(true); }

 private:
  GameApp& app_;
};

GameApp::GameApp(Options options) : options_(std::move(options)), hands_(std::make_unique<AppHands>(*this)) {}

GameApp::~GameApp() {
  Shutdown();
  trace_.Close();
  record_.Close();
  if (window_) SDL_DestroyWindow(window_);
}

bool GameApp::Prepare(std::string& error) {
  eng::KeepGraphicsDriverLoaded();
  if (!options_.replayFile.empty()) {
    if (!options_.scenarioFile.empty() || options_.autoplay || !options_.recordFile.empty() || options_.levels) {
      error = "--replay plays a record on its own; it does not go with --scenario, --autoplay, --record or --levels";
      return false;
    }
    auto r = ReadReplay(options_.replayFile);
    if (auto* e = std::get_if<std::string>(&r)) {
      error = *e + "; nothing was played";
      return false;
    }
    replay_ = std::move(std::get<Replay>(r));
    options_.headless = true;
    options_.seed = replay_->seed;
    options_.fps = replay_->fps;
    options_.windowSize = replay_->size;
    options_.ads = replay_->ads;
    options_.screenshots.clear();
  }
  const int levelCount = static_cast<int>(Levels().size());
  if (options_.levels && options_.autoplay) {
    if (!options_.headless) {
      error = "--levels with --autoplay plays headless: add --headless";
      return false;
    }
    if (!options_.scenarioFile.empty()) {
      error = "--levels with --autoplay does not take a --scenario";
      return false;
    }
    if (!options_.levelRange) options_.levelRange = LevelRange{0, levelCount - 1};
    if (options_.levelRange->last >= levelCount) {
      error = "--levels: the levels are 0 to " + std::to_string(levelCount - 1);
      return false;
    }
  }
  if (!options_.scenarioFile.empty()) {
    ScenarioResult r = LoadScenario(options_.scenarioFile);
    if (auto* e = std::get_if<ScenarioError>(&r)) {
      error = e->message;
      return false;
    }
    scenario_ = std::move(std::get<std::vector<ScenarioCommand>>(r));
  }
  if (!options_.traceFile.empty() && !trace_.OpenFile(options_.traceFile, error)) return false;
  const bool ownFolders = replay_ || (options_.levels && options_.autoplay);
  if (!ownFolders || !options_.dataDir.empty()) {
    dataDir_ = options_.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options_.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    if (ec) {
      error = "cannot create the data folder " + dataDir_.string() + ": " + ec.message();
      return false;
    }
  }
  if (!options_.recordFile.empty() && !record_.Open(options_.recordFile, error)) return false;
  screenshots_ = options_.screenshots;
  std::stable_sort(screenshots_.begin(), screenshots_.end(),
                   [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.time < b.time; });
  if (options_.ads) ads_.mode = *options_.ads;
  if (options_.autoplay) autoplay_ = std::make_unique<AutoPlayer>();
  return true;
}

bool GameApp::Boot() {
  engine_ = std::make_unique<eng::Engine>();
  eng::Engine& e = *engine_;
  e.random().Seed(options_.seed.value_or(1));
  if (trace_.enabled()) trace_.Attach(e);
  if (autoplay_) {
    // The results of a played level are read from the game's own events.
    eng::Engine* self = &e;
    const bool traced = trace_.enabled();
    e.trace().SetSink([this, self, traced](std::string_view event, std::span<const eng::TraceField> fields) {
      Observe(event, fields);
      if (traced) trace_.Write(self->timeD(), self->frameCount(), event, fields);
    });
  }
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
  // Before anything reads them: the sound switch below, the game scene next.
  rf::MendStoredValues(*prefs, e.log());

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

GameApp::PrefList GameApp::StartingPrefs() const {
  PrefList out;
  eng::Log log;
  auto store = eng::SqlitePreferences::Open(dataDir_ / "prefs.db", log);
  for (const auto& info : prefs::kAllKeys) {
    if (!store->HasKey(info.key)) continue;
    if (info.isString)
      out.emplace_back(std::string(info.key), store->GetString(info.key, info.defaultString));
    else
      out.emplace_back(std::string(info.key), store->GetInt(info.key, info.defaultInt));
  }
  return out;
}

void GameApp::BeginRecord(const PrefList& prefs) {
  if (!record_.enabled()) return;
  if (!headerWritten_) {
    std::optional<WindowSize> size = options_.windowSize;
    if (auto* render = engine_ ? engine_->FindContext<eng::RenderSystem>() : nullptr)
      size = WindowSize{render->width(), render->height()};
    record_.Header(options_.seed.value_or(1), options_.fps, size, ads_.mode);
    headerWritten_ = true;
  }
  record_.BeginRun(prefs);
}

int GameApp::FinishRecord() {
  if (!record_.enabled()) return 0;
  if (!headerWritten_) BeginRecord({});
  record_.EndRun(steps_);
  if (!record_.Close()) {
    std::cerr << "ringfall: the record " << options_.recordFile << " could not be written in full\n";
    return 1;
  }
  return 0;
}

eng::Vec2 GameApp::ReferenceToTarget(eng::Vec2 reference) const {
  auto& ui = eng::UISystem::Of(*engine_);
  return ui.mapping().ToScreen(eng::ReferenceToCanvas(reference));
}

void GameApp::Record(ReplayAction action) {
  if (record_.enabled()) record_.Add(stepNow_, action);
}

void GameApp::InputPress(const std::string& name) {
  ReplayAction a;
  a.code = 'P';
  a.text = name;
  Record(a);
  eng::Engine& e = *engine_;
  auto& ui = eng::UISystem::Of(e);
  eng::GameObject* control = ui.FindControl(name);
  e.trace().Emit("press", {{"name", name}, {"found", control != nullptr}});
  if (!control) {
    e.log().Warn("press: no visible control named '" + name + "'");
    return;
  }
  eng::Vec2 p = ui.ScreenCenter(*control);
  auto& input = eng::Input::Of(e);
  input.InjectTouchDown(p);
  input.InjectTouchUp();
}

// D and M are a scenario's touches (traced with their numbers as written),
// E a drag's first point (traced as a float), d and m untraced.
void GameApp::InputTouch(char code, double x, double y) {
  // Recorded and replayed runs play exactly what the record can hold.
  const bool exact = record_.enabled() || replay_.has_value();
  if (exact) {
    x = FromGrid(ToGrid(x));
    y = FromGrid(ToGrid(y));
  }
  ReplayAction a;
  a.code = code;
  a.x = ToGrid(x);
  a.y = ToGrid(y);
  Record(a);
  eng::Engine& e = *engine_;
  auto& input = eng::Input::Of(e);
  eng::Vec2 p = ReferenceToTarget({static_cast<float>(x), static_cast<float>(y)});
  const char* phase = code == 'M' || code == 'm' ? "move" : "down";
  if (code == 'D' || code == 'M')
    e.trace().Emit("touch", {{"phase", phase}, {"x", x}, {"y", y}});
  else if (code == 'E')
    e.trace().Emit("touch", {{"phase", "down"}, {"x", static_cast<float>(x)}, {"y", static_cast<float>(y)}});
  if (code == 'M' || code == 'm')
    input.InjectTouchMove(p);
  else
    input.InjectTouchDown(p);
}

void GameApp::InputTouchUp(bool traced) {
  ReplayAction a;
  a.code = traced ? 'U' : 'u';
  Record(a);
  if (traced) engine_->trace().Emit("touch", {{"phase", "up"}});
  eng::Input::Of(*engine_).InjectTouchUp();
}

void GameApp::InputKey(eng::Key key, bool down) {
  ReplayAction a;
  a.code = 'K';
  a.text = eng::ToString(key);
  a.x = down ? 1 : 0;
  Record(a);
  auto& input = eng::Input::Of(*engine_);
  if (down)
    input.InjectKeyDown(key);
  else
    input.InjectKeyUp(key);
}

void GameApp::InputPref(const std::string& key, const std::variant<std::int64_t, std::string>& value) {
  ReplayAction a;
  a.code = 'S';
  a.text = key;
  if (auto* s = std::get_if<std::string>(&value)) {
    a.isString = true;
    a.value = *s;
  } else {
    a.x = std::get<std::int64_t>(value);
  }
  Record(a);
  eng::Engine& e = *engine_;
  auto& prefs = *e.FindContext<eng::Preferences>();
  if (auto* i = std::get_if<std::int64_t>(&value)) {
    if (*i < INT32_MIN || *i > INT32_MAX) {
      e.log().Warn("pref set " + key + ": value out of range, ignored");
      return;
    }
    prefs.SetInt(key, static_cast<int>(*i));
  } else {
    prefs.SetString(key, std::get<std::string>(value));
  }
}

void GameApp::InputFocusLost() {
  ReplayAction a;
  a.code = 'F';
  Record(a);
  eng::Input::Of(*engine_).InjectFocusLost();
  engine_->trace().Emit("focus_lost", {});
}

void GameApp::SetAds(AdsMode mode) {
  ReplayAction a;
  a.code = 'A';
  a.text = std::string(ToString(mode));
  Record(a);
  ads_.mode = mode;
  engine_->Context<AdsSettings>() = ads_;
  engine_->Context<rf::AdSettings>().mode = ToProviderMode(mode);
}

void GameApp::Apply(const ScenarioCommand& command) {
  eng::Engine& e = *engine_;
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, scenario::Press>) {
          InputPress(a.name);
        } else if constexpr (std::is_same_v<T, scenario::TouchDown>) {
          InputTouch('D', a.x, a.y);
        } else if constexpr (std::is_same_v<T, scenario::TouchMove>) {
          InputTouch('M', a.x, a.y);
        } else if constexpr (std::is_same_v<T, scenario::TouchUp>) {
          InputTouchUp(true);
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
          InputTouch('E', ref.x, ref.y);
        } else if constexpr (std::is_same_v<T, scenario::Drag>) {
          ActiveTurn t;
          t.start = runClock_;
          t.seconds = a.seconds;
          for (const auto& [x, y] : a.points) t.path.push_back({static_cast<float>(x), static_cast<float>(y)});
          turn_ = t;
          InputTouch('E', t.path.front().x, t.path.front().y);
        } else if constexpr (std::is_same_v<T, scenario::Key>) {
          eng::Key k = ToEngineKey(a.key);
          if (a.key == scenario::KeyName::Back && !a.down) {
            // "key back": a press and its release.
            InputKey(k, true);
            InputKey(k, false);
          } else {
            InputKey(k, a.down);
          }
        } else if constexpr (std::is_same_v<T, scenario::PrefSet>) {
          InputPref(a.key, a.value);
        } else if constexpr (std::is_same_v<T, scenario::FocusLost>) {
          InputFocusLost();
        } else if constexpr (std::is_same_v<T, scenario::Restart>) {
          restartRequested_ = true;
        } else if constexpr (std::is_same_v<T, scenario::Screenshot>) {
          screenshotsNow_.push_back(a.file);
        } else if constexpr (std::is_same_v<T, scenario::Quit>) {
          ReplayAction q;
          q.code = 'Q';
          Record(q);
          quit_ = true;
        } else if constexpr (std::is_same_v<T, scenario::Ads>) {
          SetAds(a.mode);
        }
      },
      command.action);
}

void GameApp::ApplyRecorded(const ReplayAction& a) {
  switch (a.code) {
    case 'P': InputPress(a.text); break;
    case 'D':
    case 'M':
    case 'E':
    case 'd':
    case 'm': InputTouch(a.code, FromGrid(a.x), FromGrid(a.y)); break;
    case 'U': InputTouchUp(true); break;
    case 'u': InputTouchUp(false); break;
    case 'K':
      if (auto k = eng::KeyFromName(a.text))
        InputKey(*k, a.x == 1);
      else
        engine_->log().Warn("replay: unknown key '" + a.text + "'");
      break;
    case 'S':
      if (a.isString)
        InputPref(a.text, a.value);
      else
        InputPref(a.text, a.x);
      break;
    case 'R':
      Shutdown();
      Boot();
      break;
    case 'Q': quit_ = true; break;
    case 'F': InputFocusLost(); break;
    case 'A':
      if (auto m = ParseAdsMode(a.text)) SetAds(*m);
      break;
    case 'C': screenshotsNow_.push_back(a.text); break;
    default: break;
  }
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
  if (turn_->finished) {
    InputTouchUp(true);
    turn_.reset();
    return;
  }
  double elapsed = runClock_ - turn_->start;
  if (elapsed <= 0) return;  // the down frame sets the reference point
  double progress = std::min(1.0, elapsed / turn_->seconds);
  eng::Vec2 ref;
  if (!turn_->path.empty()) {
    // Each segment of the path takes an equal share of the time.
    const auto& path = turn_->path;
    double along = progress * static_cast<double>(path.size() - 1);
    std::size_t seg = std::min(static_cast<std::size_t>(along), path.size() - 2);
    float f = static_cast<float>(along - static_cast<double>(seg));
    ref = path[seg] + (path[seg + 1] - path[seg]) * f;
  } else {
    float angle = turn_->startAngle + static_cast<float>(turn_->degrees * progress);
    float rad = angle * eng::kDegToRad;
    ref = {turn_->centre.x + turn_->radius * std::cos(rad), turn_->centre.y + turn_->radius * std::sin(rad)};
  }
  InputTouch('m', ref.x, ref.y);
  if (progress >= 1.0) turn_->finished = true;
}

bool GameApp::Done() const {
  if (quit_) return true;
  if (autoplay_ && scenario_.empty()) {
    // The built-in player on its own plays the level it finds to its end.
    return outcome_.won || outcome_.lost || (engine_ && engine_->timeD() > kLevelTimeLimit);
  }
  if (nextCommand_ < scenario_.size() || turn_ || restartRequested_) return false;
  for (const auto& s : screenshots_)
    if (s.time >= runClock_) return false;
  if (!screenshotsNow_.empty()) return false;
  // A couple of frames after the last command, for a tap's release to land.
  double lastTime = scenario_.empty() ? 0.0 : scenario_.back().time;
  return runClock_ > lastTime + 2.5 / options_.fps;
}

void GameApp::Observe(std::string_view event, std::span<const eng::TraceField> fields) {
  const double now = engine_ ? engine_->timeD() : 0.0;
  if (event == "playing" && !outcome_.playing) {
    outcome_.playing = true;
    outcome_.playStart = now;
  } else if (event == "level_complete" && !outcome_.lost) {
    outcome_.won = true;
    outcome_.end = now;
    outcome_.score = static_cast<int>(IntField(fields, "score", 0));
  } else if (event == "score" && !outcome_.won && !outcome_.lost) {
    // A level that runs out of time still says how far it got.
    outcome_.score = static_cast<int>(IntField(fields, "score", 0));
  } else if (event == "death" && !outcome_.won) {
    ++outcome_.deaths;
    outcome_.lost = true;
    outcome_.end = now;
    outcome_.score = static_cast<int>(IntField(fields, "score", 0));
    outcome_.wave = static_cast<int>(IntField(fields, "wave", -1));
    if (auto* v = FieldOf(fields, "piece"))
      if (auto* s = std::get_if<std::string>(v)) outcome_.piece = *s;
  }
}

void GameApp::StepFrame(float dt) {
  const std::uint64_t step = steps_++;
  stepNow_ = step;
  if (replayRun_) {
    // Everything comes from the record, in the order it was played.
    while (replayNext_ < replayRun_->actions.size() && replayRun_->actions[replayNext_].first == step) {
      const ReplayAction& a = replayRun_->actions[replayNext_++].second;
      if (a.code != 'T') ApplyRecorded(a);
      if (quit_) break;
    }
    if (quit_) return;
  } else {
    if (record_.enabled() && dt != NominalDt(options_.fps)) {
      ReplayAction a;
      a.code = 'T';
      a.bits = std::bit_cast<std::uint32_t>(dt);
      Record(a);
    }
    DispatchDue();
    if (restartRequested_) {
      restartRequested_ = false;
      ReplayAction a;
      a.code = 'R';
      Record(a);
      Shutdown();
      Boot();
      DispatchDue();
    }
    if (quit_) return;
    AdvanceTurn();
    if (autoplay_) autoplay_->Act(*engine_, *hands_);
  }
  auto* render = engine_->FindContext<eng::RenderSystem>();
  std::vector<std::string> due;
  while (!screenshots_.empty() && screenshots_.front().time <= runClock_ + 1e-9) {
    due.push_back(screenshots_.front().file);
    screenshots_.erase(screenshots_.begin());
  }
  for (auto& f : screenshotsNow_) due.push_back(f);
  screenshotsNow_.clear();
  if (!replayRun_)
    for (const auto& f : due) {
      ReplayAction a;
      a.code = 'C';
      a.text = f;
      Record(a);
    }
  if (render && !due.empty()) render->RequestDraw();
  engine_->Frame(dt);
  for (const auto& file : due) {
    bool ok = render && render->SaveScreenshot(file);
    engine_->trace().Emit("screenshot", {{"file", file}, {"ok", ok}});
  }
  ++frames_;
}

bool GameApp::Start() { return engine_ || Boot(); }

void GameApp::RunHeadlessFrames(int maxFrames) {
  if (!Start()) return;
  const float dt = 1.0f / static_cast<float>(options_.fps);
  for (int i = 0; i < maxFrames && !Done(); ++i) {
    runClock_ = static_cast<double>(frames_) * static_cast<double>(dt);
    StepFrame(dt);
  }
}

int GameApp::RunHeadless() {
  auto startPrefs = record_.enabled() ? StartingPrefs() : PrefList{};
  if (!engine_ && !Boot()) return 1;
  BeginRecord(startPrefs);
  const float dt = 1.0f / static_cast<float>(options_.fps);
  // A run with nothing to do still shows one frame's worth of start-up.
  do {
    runClock_ = static_cast<double>(frames_) * static_cast<double>(dt);
    StepFrame(dt);
  } while (!Done());
  trace_.Flush();
  return FinishRecord();
}

int GameApp::RunLevels() {
  const LevelRange range = *options_.levelRange;
  const fs::path base = (dataDir_.empty() ? fs::temp_directory_path() : dataDir_) /
                        ("ringfall-levels-" + std::to_string(static_cast<long>(getpid())));
  const float dt = NominalDt(options_.fps);
  int failures = 0;
  // For scripts/bench: the wall-clock cost of every frame, in microseconds.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> frameTimes(nullptr, &std::fclose);
  if (const char* path = std::getenv("RINGFALL_FRAME_TIMES")) frameTimes.reset(std::fopen(path, "w"));
  for (int index = range.first; index <= range.last; ++index) {
    PrefList prefs{{std::string(prefs::CurrentLevel), index}, {std::string(prefs::CurrentScore), 0}};
    std::string error;
    dataDir_ = base / ("level-" + std::to_string(index));
    if (!FreshFolder(dataDir_, prefs, error)) {
      std::cerr << "ringfall: " << error << "\n";
      return 1;
    }
    AutoplaySettings settings;
    settings.continueAfterWin = false;
    settings.retryAfterDeath = false;
    autoplay_ = std::make_unique<AutoPlayer>(settings);
    outcome_ = {};
    frames_ = steps_ = 0;
    runClock_ = 0;
    quit_ = false;
    if (!Boot()) return 1;
    BeginRecord(prefs);
    do {
      runClock_ = static_cast<double>(frames_) * static_cast<double>(dt);
      auto before = std::chrono::steady_clock::now();
      StepFrame(dt);
      if (frameTimes) {
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);
        std::fprintf(frameTimes.get(), "%lld\n", static_cast<long long>(us.count()));
      }
    } while (!Done());
    if (record_.enabled()) record_.EndRun(steps_);
    LevelResult r;
    r.index = index;
    r.won = outcome_.won;
    r.wave = outcome_.won ? static_cast<int>(Levels()[static_cast<std::size_t>(index)].Waves()) : outcome_.wave;
    r.piece = outcome_.lost ? outcome_.piece : "timeout";
    r.time = (outcome_.won || outcome_.lost ? outcome_.end : engine_->timeD()) - outcome_.playStart;
    r.score = outcome_.score;
    r.deaths = outcome_.deaths;
    r.turns = autoplay_->drags();
    r.busiest = autoplay_->busiest();
    if (!r.won) ++failures;
    Shutdown();
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
    results_.push_back(r);
    std::cout << LevelResultJson(r) << std::endl;
  }
  std::error_code ec;
  fs::remove(base, ec);
  trace_.Flush();
  if (record_.enabled() && !headerWritten_) BeginRecord({});
  if (record_.enabled() && !record_.Close()) {
    std::cerr << "ringfall: the record " << options_.recordFile << " could not be written in full\n";
    return 1;
  }
  return failures == 0 ? 0 : 3;
}

int GameApp::RunReplay() {
  const fs::path base = (dataDir_.empty() ? fs::temp_directory_path() : dataDir_) /
                        ("ringfall-replay-" + std::to_string(static_cast<long>(getpid())));
  const float nominal = NominalDt(options_.fps);
  for (std::size_t i = 0; i < replay_->runs.size(); ++i) {
    const ReplayRun& run = replay_->runs[i];
    std::string error;
    dataDir_ = base / ("run-" + std::to_string(i));
    if (!FreshFolder(dataDir_, run.prefs, error)) {
      std::cerr << "ringfall: " << error << "\n";
      return 1;
    }
    replayRun_ = &run;
    replayNext_ = 0;
    frames_ = steps_ = 0;
    runClock_ = 0;
    quit_ = false;
    if (!Boot()) return 1;
    while (steps_ < run.steps) {
      float dt = nominal;
      for (std::size_t j = replayNext_; j < run.actions.size() && run.actions[j].first == steps_; ++j)
        if (run.actions[j].second.code == 'T') dt = std::bit_cast<float>(run.actions[j].second.bits);
      runClock_ = static_cast<double>(frames_) * static_cast<double>(nominal);
      StepFrame(dt);
    }
    Shutdown();
    replayRun_ = nullptr;
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  trace_.Flush();
  return 0;
}

bool GameApp::HandleRecordedWindowEvent(const SDL_Event& ev) {
  // A recorded window run takes the mouse, the first finger and the keys
  // through the injected finger, so the record holds them.
  auto& input = eng::Input::Of(*engine_);
  auto toReference = [&](eng::Vec2 window) {
    eng::Vec2 target = input.pointerMapping().Apply(window);
    return eng::CanvasToReference(eng::UISystem::Of(*engine_).mapping().ToCanvas(target));
  };
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
      eng::Vec2 r = toReference({static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)});
      if (ev.type == SDL_MOUSEBUTTONDOWN && !mouseDown_) {
        mouseDown_ = true;
        InputTouch('d', r.x, r.y);
      } else if (ev.type == SDL_MOUSEBUTTONUP && mouseDown_) {
        mouseDown_ = false;
        InputTouch('m', r.x, r.y);
        InputTouchUp(false);
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return true;
      if (mouseDown_) {
        eng::Vec2 r = toReference({static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)});
        InputTouch('m', r.x, r.y);
      }
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      int ww = 0, wh = 0;
      if (window_) SDL_GetWindowSize(window_, &ww, &wh);
      eng::Vec2 r = toReference({ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh)});
      if (ev.type == SDL_FINGERDOWN && !mouseDown_) {
        mouseDown_ = true;
        InputTouch('d', r.x, r.y);
      } else if (ev.type == SDL_FINGERMOTION && mouseDown_) {
        InputTouch('m', r.x, r.y);
      } else if (ev.type == SDL_FINGERUP && mouseDown_) {
        mouseDown_ = false;
        InputTouchUp(false);
      }
      return true;
    }
    case SDL_WINDOWEVENT:
      if (ev.window.event != SDL_WINDOWEVENT_FOCUS_LOST && ev.window.event != SDL_WINDOWEVENT_MINIMIZED &&
          ev.window.event != SDL_WINDOWEVENT_HIDDEN)
        return false;
      mouseDown_ = false;
      InputFocusLost();
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (ev.type == SDL_KEYDOWN && ev.key.repeat) return true;
      auto key = eng::KeyFromScancode(ev.key.keysym.scancode);
      if (!key) return false;
      InputKey(*key, ev.type == SDL_KEYDOWN);
      return true;
    }
    default:
      return false;
  }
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
  auto startPrefs = record_.enabled() ? StartingPrefs() : PrefList{};
  if (!Boot()) return 1;
  BeginRecord(startPrefs);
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
      if (record_.enabled() && HandleRecordedWindowEvent(ev)) continue;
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
  return FinishRecord();
}

int GameApp::Run() {
  if (replay_) return RunReplay();
  if (options_.levels && options_.autoplay) return RunLevels();
  return options_.headless ? RunHeadless() : RunWindow();
}

}  // namespace rf::app
