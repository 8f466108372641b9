#include "app/session.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <type_traits>

#include "app/text_parse.h"
#include "engine/render/render_system.h"

namespace rf::app {

namespace {

// A level the built-in player has not finished in this much game time is lost.
constexpr double kLevelTimeLimit = 900.0;

RunSetup SetupOf(const Options& o) {
  RunSetup s;
  s.seed = o.seed.value_or(1);
  s.headless = o.headless;
  s.drawingSize = o.windowSize;
  s.headlessGl = o.headlessGl;
  return s;
}

}  // namespace

// The built-in player's hand: the same input path as a scenario's.
class Session::PlayerHands : public Hands {
 public:
  explicit PlayerHands(InputDriver& input) : input_(input) {}
  void Press(std::string_view control) override { input_.Press(std::string(control)); }
  void TouchDown(eng::Vec2 r) override { input_.Touch(input::Touch::Kind::DragStart, r.x, r.y); }
  void TouchMove(eng::Vec2 r) override { input_.Touch(input::Touch::Kind::QuietMove, r.x, r.y); }
  void TouchUp() override { input_.TouchUp(true); }

 private:
  InputDriver& input_;
};

Session::Session(const Options& options, std::vector<ScenarioCommand> scenario)
    : fps_(options.fps),
      run_(SetupOf(options), trace_),
      input_(run_, RecordHeader{options.seed.value_or(1), options.fps, options.windowSize}),
      scenario_(std::move(scenario)),
      screenshots_(options.screenshots),
      hands_(std::make_unique<PlayerHands>(input_)) {
  std::stable_sort(screenshots_.begin(), screenshots_.end(),
                   [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.time < b.time; });
  if (options.ads) run_.SetAds(*options.ads);
  run_.SetServices(options.services);
  run_.onBoot = [this](eng::Engine& e) {
    if (!autoplay_) return;
    autoplay_->Reset();
    outcome_.Follow(e);
  };
}

Session::~Session() {
  run_.Shutdown();
  trace_.Close();
}

void Session::UseAutoplay(AutoplaySettings settings) {
  autoplay_ = std::make_unique<AutoPlayer>(settings);
  outcome_.Reset();
}

void Session::PlayRecord(const ReplayRun* run) {
  replayRun_ = run;
  replayNext_ = 0;
  if (run) input_.QuantiseTouches();
}

float Session::RecordedFrameTime() const {
  float dt = nominalDt();
  const auto& actions = replayRun_->actions;
  for (std::size_t j = replayNext_; j < actions.size() && actions[j].first == steps_; ++j)
    if (const auto* t = std::get_if<input::FrameTime>(&actions[j].second)) dt = t->seconds;
  return dt;
}

bool Session::BeginRun(const std::filesystem::path& dataDir, eng::Durability durability) {
  run_.SetDataDir(dataDir, durability);
  frames_ = steps_ = 0;
  clock_ = 0;
  requests_.quit = false;
  return run_.Boot();
}

void Session::PlayRecorded(const InputAction& action) {
  if (std::holds_alternative<input::Restart>(action))
    run_.Restart();
  else if (std::holds_alternative<input::Quit>(action))
    requests_.quit = true;
  else if (const auto* shot = std::get_if<input::Screenshot>(&action))
    TakeRecordedScreenshot(shot->file);
  else if (!std::holds_alternative<input::FrameTime>(action))  // the run mode takes the frame's time
    input_.Play(action);
}

// A record is outside input: it may name a picture in the current folder, never a path that
// would let it overwrite any file the player can write.
void Session::TakeRecordedScreenshot(const std::string& file) {
  const bool plainName = IsPngName(file) && file.find('/') == std::string::npos && file.front() != '.';
  if (plainName) {
    requests_.screenshots.push_back(file);
    return;
  }
  eng::Engine& e = *run_.engine();
  e.log().Error("replay: screenshot " + Quoted(file) +
                " not taken: a record may only name a .png file in the current folder");
  e.trace().Emit("screenshot", {{"file", file}, {"ok", false}});
}

void Session::StepFrame(float dt) {
  const std::uint64_t step = steps_++;
  input_.SetStep(step);
  if (replayRun_) {
    // Everything comes from the record, in the order it was played.
    const auto& actions = replayRun_->actions;
    while (replayNext_ < actions.size() && actions[replayNext_].first == step) {
      PlayRecorded(actions[replayNext_++].second);
      if (requests_.quit) break;
    }
    if (requests_.quit) return;
  } else {
    if (dt != nominalDt()) input_.Record(input::FrameTime{dt});
    scenario_.PlayDue(clock_, input_, requests_);
    if (requests_.restart) {
      requests_.restart = false;
      input_.Record(input::Restart{});
      run_.Restart();
      scenario_.PlayDue(clock_, input_, requests_);
    }
    if (requests_.quit) return;
    scenario_.AdvanceTurn(clock_, input_);
    if (autoplay_) {
      const auto before = std::chrono::steady_clock::now();
      autoplay_->Act(*run_.engine(), *hands_);
      planning_ += std::chrono::steady_clock::now() - before;
    }
  }
  RunFrame(dt);
  ++frames_;
}

// The engine's frame, drawn first when a screenshot is due and saved after it.
void Session::RunFrame(float dt) {
  eng::Engine& e = *run_.engine();
  auto* render = e.FindContext<eng::RenderSystem>();
  std::vector<std::string> due;
  while (!screenshots_.empty() && screenshots_.front().time <= clock_ + 1e-9) {
    due.push_back(screenshots_.front().file);
    screenshots_.erase(screenshots_.begin());
  }
  for (auto& f : requests_.screenshots) due.push_back(f);
  requests_.screenshots.clear();
  if (!replayRun_)
    for (const auto& f : due) input_.Record(input::Screenshot{f});
  if (render && !due.empty()) render->RequestDraw();
  e.Frame(dt);
  for (const auto& file : due) {
    bool ok = render && render->SaveScreenshot(file);
    e.trace().Emit("screenshot", {{"file", file}, {"ok", ok}});
  }
}

bool Session::Done() const {
  if (requests_.quit) return true;
  if (autoplay_ && scenario_.empty()) {
    // The built-in player on its own plays the level it finds to its end.
    return outcome_.ended() || (run_.engine() && run_.engine()->time() > kLevelTimeLimit);
  }
  if (scenario_.busy() || requests_.restart) return false;
  for (const auto& s : screenshots_)
    if (s.time >= clock_) return false;
  if (!requests_.screenshots.empty()) return false;
  // A couple of frames after the last command, for a tap's release to land.
  return clock_ > scenario_.lastTime() + 2.5 / fps_;
}

}  // namespace rf::app
