// The page's program: the game in a canvas, driven by the browser's frame
// callback in place of the desktop's loop, its data folder on a file system
// that the page's script mirrors to IndexedDB.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/scenario.h"
#include "app/session.h"
#include "app/window_frame.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences.h"
#include "game/pref_keys.h"
#include "services/analytics.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace {

// The folder the page's script mounts and fills from IndexedDB before main runs.
constexpr const char* kDataDir = "/data/Ringfall";
// With ?trace in the address the run's trace goes here, flushed every frame, for tests to read.
constexpr const char* kTraceFile = "/tmp/ringfall-trace.jsonl";
// With ?scenario=FILE the page's script fetches FILE here before main runs. A
// scripted run plays on the headless clock (one nominal frame a browser frame)
// in a folder of its own, so its trace is the desktop's headless trace and the
// player's stored progress is left alone.
constexpr const char* kScenarioFile = "/tmp/ringfall-scenario.scn";
constexpr const char* kScenarioDataDir = "/tmp/ringfall-scenario-data";

struct Page {
  std::unique_ptr<rf::app::Session> session;
  SDL_Window* window = nullptr;
  double last = 0;     // ms, the previous frame's start
  double started = 0;  // ms, when the run began
  bool firstFrame = true;
  bool tracing = false;
  bool scripted = false;
  long long storeStamp = -1;  // size and time of the data files when last saved
  int sinceCheck = 0;
};

// Changes when any file in the data folder changes (SQLite keeps a journal beside its file).
long long DataStamp() {
  long long stamp = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(kDataDir, ec)) {
    struct stat st {};
    if (stat(entry.path().c_str(), &st) == 0)
      stamp += static_cast<long long>(st.st_size) * 1000003LL + static_cast<long long>(st.st_mtime);
  }
  return stamp;
}

void SaveIfChanged(Page& page) {
  const long long stamp = DataStamp();
  if (stamp == page.storeStamp) return;
  page.storeStamp = stamp;
  EM_ASM({ if (Module.ringfallSave) Module.ringfallSave(); });
}

void Frame(void* arg) {
  Page& page = *static_cast<Page*>(arg);
  rf::app::Session& s = *page.session;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    eng::Engine& e = *s.run().engine();
    // Enter reaches the field through the engine's input, as on the desktop.
    HandleTyping(s, ev);
    eng::Input::Of(e).HandleSdlEvent(ev);
  }
  rf::app::MapPointer(*s.run().engine(), page.window);
  if (page.scripted) {
    // Frames of the fixed clock back to back for a share of the browser's frame:
    // how many fit changes nothing in the run, only how soon it ends.
    const float dt = s.nominalDt();
    const double until = emscripten_get_now() + 12;
    do {
      s.SetClock(static_cast<double>(s.frames()) * static_cast<double>(dt));
      s.StepFrame(dt);
    } while (!s.Done() && emscripten_get_now() < until);
    s.trace().Flush();
    if (page.firstFrame) {
      page.firstFrame = false;
      EM_ASM({ if (Module.ringfallFirstFrame) Module.ringfallFirstFrame(); });
    }
    if (s.Done()) {
      emscripten_cancel_main_loop();
      EM_ASM({ if (Module.ringfallScenarioDone) Module.ringfallScenarioDone(); });
    }
    return;
  }
  const double now = emscripten_get_now();
  double dt = (now - page.last) / 1000.0;
  page.last = now;
  dt = rf::app::FrameDelta(dt, 1.0 / std::max(1, s.run().engine()->clock().targetFrameRate));
  s.SetClock((now - page.started) / 1000.0);
  s.StepFrame(static_cast<float>(dt));
  if (page.tracing) s.trace().Flush();
  if (page.firstFrame) {
    page.firstFrame = false;
    EM_ASM({ if (Module.ringfallFirstFrame) Module.ringfallFirstFrame(); });
  }
  if (++page.sinceCheck >= 30) {
    page.sinceCheck = 0;
    SaveIfChanged(page);
  }
}

Page& ThePage() {
  static Page page;
  return page;
}

}  // namespace

// The stored progress as one JSON object of every key, for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ringfall_prefs() {
  static std::string out;
  out = "{";
  Page& page = ThePage();
  eng::Engine* e = page.session ? page.session->run().engine() : nullptr;
  auto* prefs = e ? e->FindContext<eng::Preferences>() : nullptr;
  for (const auto& k : rf::prefs::kAllKeys) {
    if (out.size() > 1) out += ",";
    out += "\"" + std::string(k.key) + "\":";
    if (!prefs) {
      out += "null";
    } else if (k.isString) {
      std::string v = prefs->GetString(k.key, k.defaultString), quoted = "\"";
      for (char c : v) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) quoted += c;
      }
      out += quoted + "\"";
    } else {
      out += std::to_string(prefs->GetInt(k.key, k.defaultInt));
    }
  }
  out += "}";
  return out.c_str();
}

int main() {
  eng::Input::DisableSyntheticSdlEvents();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "ringfall: cannot start the video system: %s\n", SDL_GetError());
    return 1;
  }
  double cssW = 390, cssH = 844;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  Page& page = ThePage();
  page.window = SDL_CreateWindow("Ringfall", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 std::max(1, static_cast<int>(cssW)), std::max(1, static_cast<int>(cssH)),
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!page.window) {
    std::fprintf(stderr, "ringfall: cannot open the canvas: %s\n", SDL_GetError());
    return 1;
  }
  rf::app::Options options;
  options.dataDir = kDataDir;
  page.tracing = EM_ASM_INT({ return new URLSearchParams(location.search).has('trace') ? 1 : 0; }) != 0;
  std::vector<rf::app::ScenarioCommand> scenario;
  std::error_code ec;
  if (std::filesystem::exists(kScenarioFile, ec)) {
    rf::app::ScenarioResult r = rf::app::LoadScenario(kScenarioFile);
    if (auto* bad = std::get_if<rf::app::ScenarioError>(&r)) {
      std::fprintf(stderr, "ringfall: error: %s\n", bad->message.c_str());
      return 1;
    }
    scenario = std::move(std::get<std::vector<rf::app::ScenarioCommand>>(r));
    page.scripted = page.tracing = true;
    options.dataDir = kScenarioDataDir;
  }
  std::filesystem::create_directories(options.dataDir, ec);
  page.session = std::make_unique<rf::app::Session>(options, std::move(scenario));
  rf::app::Session& s = *page.session;
  std::string traceError;
  if (page.tracing && !s.trace().OpenFile(kTraceFile, traceError))
    std::fprintf(stderr, "ringfall: no trace: %s\n", traceError.c_str());
  s.run().SetDataDir(options.dataDir);
  s.run().SetWindow(page.window);
  if (!s.run().Boot()) {
    std::fprintf(stderr, "ringfall: the game did not start\n");
    return 1;
  }
  // Scripted, the analytics check is taken up in the first frame, as headless.
  if (page.scripted) s.run().engine()->Context<rf::AnalyticsSettings>().waitForCheck = true;
  s.input().BeginRun({});
  page.storeStamp = DataStamp();
  page.started = page.last = emscripten_get_now();
  emscripten_set_main_loop_arg(Frame, &page, 0, 1);
  return 0;
}
