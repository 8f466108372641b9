// The whole game at its busiest: one frame of the level and moment where the
// built-in player sees the most pieces and balls at once, simulated only and
// then drawn headless at 720 x 1280; the built-in player's cost per frame
// there; and the cost of a frame as the field fills with pieces. (Start-up is
// measured as whole processes by scripts/bench.)
//
// RINGFALL_BENCH_LEVEL picks the level (scripts/bench passes the busiest one
// the catalogue run found); without it, level 49. RINGFALL_BENCH_FRAMES=folder
// saves every drawn frame measured there as frame-N.png (untimed), to compare
// the pictures of two builds.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "autoplay/player.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "game/pref_keys.h"
#include "scenes/templates.h"

namespace {

namespace fs = std::filesystem;
using rf::autoplay::AutoPlayer;
using rf::app::GameApp;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kWindow = 60;  // frames measured from the busiest moment on

int BenchLevel() {
  const char* v = std::getenv("RINGFALL_BENCH_LEVEL");
  return v ? std::atoi(v) : 49;
}

// The player's hand straight into the input layer, as the program's would.
class DirectHands : public rf::autoplay::Hands {
 public:
  explicit DirectHands(eng::Engine& e) : e_(e) {}
  void Press(std::string_view control) override {
    auto& ui = eng::UISystem::Of(e_);
    if (eng::GameObject* c = ui.FindControl(control)) {
      auto& in = eng::Input::Of(e_);
      in.InjectTouchDown(ui.ScreenCenter(*c));
      in.InjectTouchUp();
    }
  }
  void TouchDown(eng::Vec2 r) override { eng::Input::Of(e_).InjectTouchDown(Target(r)); }
  void TouchMove(eng::Vec2 r) override { eng::Input::Of(e_).InjectTouchMove(Target(r)); }
  void TouchUp() override { eng::Input::Of(e_).InjectTouchUp(); }

 private:
  eng::Vec2 Target(eng::Vec2 r) const {
    return eng::UISystem::Of(e_).mapping().ToScreen(eng::ReferenceToCanvas(r));
  }
  eng::Engine& e_;
};

// Reading a pixel back waits for the rasteriser, so the figure is the whole frame.
void Finish(eng::RenderSystem& rs) {
  std::uint32_t px = 0;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(rs.sdlRenderer(), &one, SDL_PIXELFORMAT_XRGB8888, &px, 4);
  benchmark::DoNotOptimize(px);
}

// Processor time of the process's threads other than this one, in ns, from
// the scheduler's own count (the GL driver's rasteriser workers, which the
// benchmark's CPU time leaves out); 0 where /proc has no such count.
double OtherThreadsCpuNs() {
  const std::string self = std::to_string(gettid());
  double ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    if (task.path().filename() == self) continue;
    std::ifstream in(task.path() / "schedstat");
    double run = 0;
    if (in >> run) ns += run;
  }
  return ns;
}

int OnField(eng::Engine& e) {
  int n = static_cast<int>(e.FindComponents<eng::Rigidbody>().size());
  if (eng::GameObject* w = e.FindObject("world")) n += static_cast<int>(w->transform().childCount());
  return n;
}

// One level played by the built-in player from its start.
struct Game {
  fs::path dir;
  std::unique_ptr<GameApp> app;
  std::unique_ptr<AutoPlayer> player;
  std::unique_ptr<DirectHands> hands;
  int frame = 0;

  explicit Game(int level, bool quiet = true) {
    dir = fs::temp_directory_path() / ("ringfall-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      eng::Log log;
      auto prefs = eng::SqlitePreferences::Open(dir / "prefs.db", log);
      prefs->SetInt(rf::prefs::CurrentLevel, level);
      prefs->SetInt(rf::prefs::CurrentScore, 0);
    }
    rf::app::Options o;
    o.headless = true;
    o.dataDir = dir.string();
    o.headlessGl = true;  // the frames the window draws
    app = std::make_unique<GameApp>(o);
    std::string error;
    if (!app->Prepare(error) || !app->Start()) return;
    if (quiet) app->engine()->log().SetEcho(false);
    rf::app::AutoplaySettings s;
    s.continueAfterWin = false;
    s.retryAfterDeath = false;
    player = std::make_unique<AutoPlayer>(s);
    hands = std::make_unique<DirectHands>(*app->engine());
  }
  ~Game() {
    app.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  bool ok() const { return app && app->engine(); }
  void Step(bool draw = false) {
    player->Act(*app->engine(), *hands);
    auto* render = draw ? app->engine()->FindContext<eng::RenderSystem>() : nullptr;
    if (render) render->RequestDraw();
    app->engine()->Frame(kDt);
    // Synced every frame: queued driver work would otherwise land on (and
    // swell the memory of) the frames measured after a restart.
    if (render) Finish(*render);
    ++frame;
  }
};

// The frame with the most pieces and balls, found once by playing the level.
int BusiestFrame(int level) {
  static int cached = -1;
  if (cached >= 0) return cached;
  Game g(level);
  int best = 0, most = -1;
  for (int i = 0; i < 60 * 120 && g.ok(); ++i) {
    g.Step();
    int n = OnField(*g.app->engine());
    if (n > most) {
      most = n;
      best = g.frame;
    }
  }
  cached = best;
  return cached;
}

// Drawn on the way there when the frames are drawn, so that what a game
// builds once on its first frames (text, textures) is not counted as the
// cost of its busiest one.
std::unique_ptr<Game> AtBusiest(int level, int frame, bool draw) {
  auto g = std::make_unique<Game>(level);
  while (g->ok() && g->frame < frame) g->Step(draw);
  return g;
}

// One frame per repetition, so the repetitions give the spread of frame
// costs; the game is played on to the next frame between them and started
// again at its busiest moment when the window is over.
void Frames(benchmark::State& state, bool draw) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  static std::unique_ptr<Game> g;
  static bool drawn = false;
  const int level = BenchLevel();
  const int peak = BusiestFrame(level);
  if (!g || !g->ok() || g->frame >= peak + kWindow || g->frame < peak || drawn != draw) {
    g.reset();
    g = AtBusiest(level, peak, draw);
    drawn = draw;
  }
  if (!g->ok()) {
    state.SkipWithError("the game could not start");
    return;
  }
  eng::Engine& e = *g->app->engine();
  state.counters["level"] = level;
  state.counters["on_field"] = OnField(e);
  g->player->Act(e, *g->hands);
  auto* render = e.FindContext<eng::RenderSystem>();
  const double workers = OtherThreadsCpuNs();
  for (auto _ : state) {
    if (draw && render) render->RequestDraw();
    e.Frame(kDt);
    if (draw && render) Finish(*render);
  }
  if (draw && render) {
    state.counters["workers_cpu_ms"] = (OtherThreadsCpuNs() - workers) / 1e6;
    state.counters["vertices"] = static_cast<double>(render->lastVertices());
    state.counters["draw_calls"] = static_cast<double>(render->lastDrawCalls());
  }
  if (const char* dir = std::getenv("RINGFALL_BENCH_FRAMES"); draw && render && dir)
    render->SaveScreenshot((fs::path(dir) / ("frame-" + std::to_string(g->frame) + ".png")).string());
  ++g->frame;
}

double Percentile99(const std::vector<double>& v) {
  if (v.empty()) return 0;
  std::vector<double> s(v);
  std::sort(s.begin(), s.end());
  std::size_t i = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(s.size()))) - 1;
  return s[std::min(i, s.size() - 1)];
}

// The least of the repetitions: the same work every time, so anything above
// it is other programs' doing on a shared machine.
double Least(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void BM_BusiestFrameSimulation(benchmark::State& state) { Frames(state, false); }
void BM_BusiestFrameDrawn720x1280(benchmark::State& state) { Frames(state, true); }

// The field filled with many pieces at once (rings at spread angles and
// radii inside the world that turns): the cost of a frame, simulated only or
// also drawn, as the number of pieces grows. Filled again for every run.
void Scaling(benchmark::State& state, bool draw) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const int pieces = static_cast<int>(state.range(0));
  Game g(0);
  if (!g.ok()) {
    state.SkipWithError("the game could not start");
    return;
  }
  eng::Engine& e = *g.app->engine();
  eng::GameObject* world = e.FindObject("world");
  const eng::Template ring = rf::scene::PlainRing();
  for (int i = 0; i < pieces; ++i) {
    eng::GameObject& p = e.Instantiate(ring, {0, -0.5f, 0}, eng::Quat::Identity(),
                                       world ? &world->transform() : nullptr);
    const float grow = 0.6f + 2.4f * static_cast<float>((i * 37) % 101) / 100.0f;
    p.transform().SetLocalScale({grow, 3, grow});
    p.transform().SetLocalRotation(eng::Quat::AngleAxis(static_cast<float>((i * 137) % 360), eng::Vec3::Up()));
  }
  auto* render = draw ? e.FindContext<eng::RenderSystem>() : nullptr;
  e.Frame(kDt);  // wakes what was made
  if (render) {
    render->RequestDraw();
    e.Frame(kDt);
    Finish(*render);
  }
  // A few frames untimed first: the timed ones then find the field's memory
  // in the caches, as every frame of a game does.
  for (int i = 0; i < 10; ++i) e.Frame(kDt);
  state.counters["on_field"] = OnField(e);
  for (auto _ : state) {
    if (render) render->RequestDraw();
    e.Frame(kDt);
    if (render) Finish(*render);
  }
}

void BM_ScalingSimulated(benchmark::State& state) { Scaling(state, false); }
void BM_ScalingDrawn(benchmark::State& state) { Scaling(state, true); }

// The built-in player's look and plan for one frame, over the frames from
// the busiest moment on; the game's own frame between them is not counted.
void BM_BusiestFramePlanning(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const int level = BenchLevel();
  const int peak = BusiestFrame(level);
  std::unique_ptr<Game> g = AtBusiest(level, peak, false);
  if (!g->ok()) {
    state.SkipWithError("the game could not start");
    return;
  }
  state.counters["level"] = level;
  for (auto _ : state) {
    g->player->Act(*g->app->engine(), *g->hands);
    state.PauseTiming();
    g->app->engine()->Frame(kDt);
    ++g->frame;
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_ScalingSimulated)->Unit(benchmark::kMillisecond)->Arg(200)->Arg(500)->Arg(1000)->Iterations(30)
    ->Repetitions(9)->ComputeStatistics("min", Least)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScalingDrawn)->Unit(benchmark::kMillisecond)->Arg(200)->Arg(500)->Arg(1000)->Iterations(30)
    ->Repetitions(5)->ComputeStatistics("min", Least)->ReportAggregatesOnly(true);
BENCHMARK(BM_BusiestFramePlanning)->Unit(benchmark::kMicrosecond)->Iterations(kWindow)->Repetitions(5);
BENCHMARK(BM_BusiestFrameSimulation)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(300)
    ->ComputeStatistics("p99", Percentile99)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BusiestFrameDrawn720x1280)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(180)
    ->ComputeStatistics("p99", Percentile99)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
