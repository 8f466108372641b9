/*
 * Runs a session in a window until it quits, a stop signal arrives or its script is done. A pass
 * of the loop drains the SDL events, refreshes the pointer mapping, works out the time step, steps
 * the session and sleeps until the next deadline. While recording, pointer and key events go
 * through the input driver and reach the engine's own input only when the driver side declines
 * them. The window is created before the engine boots and outlives the run that draws into it.
 */
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <thread>

#include "app/run_modes.h"
#include "app/stop_signal.h"
#include "app/window_frame.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"

namespace rf::app {

namespace {

struct WindowCloser {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

// A recorded window run takes the mouse, the first finger and the keys
// through the input driver, so the record holds them.
class RecordedPointer {
 public:
  // Both are borrowed and must outlive this object.
  RecordedPointer(InputDriver& input, SDL_Window* window) : input_(input), window_(window) {}

  // False for an event the engine's own input takes.
  bool Handle(const SDL_Event& ev) {
    using Kind = input::Touch::Kind;
    switch (ev.type) {
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // SDL can also report a finger as a mouse; that copy is dropped because the finger events
        // carry the same press. Other buttons are swallowed, so they do not reach the engine
        // unrecorded.
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
        eng::Vec2 r = ToReference({static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)});
        // Mouse and finger share down_, so a second press while one is held is ignored.
        if (ev.type == SDL_MOUSEBUTTONDOWN && !down_) {
          down_ = true;
          input_.Touch(Kind::QuietDown, r.x, r.y);
        } else if (ev.type == SDL_MOUSEBUTTONUP && down_) {
          down_ = false;
          // The release itself carries no position, so a last move puts the pointer where the
          // button came up.
          input_.Touch(Kind::QuietMove, r.x, r.y);
          input_.TouchUp(false);
        }
        return true;
      }
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) return true;
        // Hovering with no button held is left out of the record.
        if (down_) {
          eng::Vec2 r = ToReference({static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)});
          input_.Touch(Kind::QuietMove, r.x, r.y);
        }
        return true;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        // The reverse case: a touch that SDL made from the mouse, already handled as a mouse
        // event.
        if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
        int ww = 0, wh = 0;
        if (window_) SDL_GetWindowSize(window_, &ww, &wh);
        // Finger positions run from 0 to 1 across the window, so 0.5 in a window 450 wide is 225.
        eng::Vec2 r = ToReference({ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh)});
        if (ev.type == SDL_FINGERDOWN && !down_) {
          down_ = true;
          input_.Touch(Kind::QuietDown, r.x, r.y);
        } else if (ev.type == SDL_FINGERMOTION && down_) {
          input_.Touch(Kind::QuietMove, r.x, r.y);
        } else if (ev.type == SDL_FINGERUP && down_) {
          down_ = false;
          input_.TouchUp(false);
        }
        return true;
      }
      case SDL_WINDOWEVENT:
        if (ev.window.event != SDL_WINDOWEVENT_FOCUS_LOST && ev.window.event != SDL_WINDOWEVENT_MINIMIZED &&
            ev.window.event != SDL_WINDOWEVENT_HIDDEN)
          return false;
        // The matching release may go to another window, so the press ends here and the next one
        // starts afresh.
        down_ = false;
        input_.FocusLost();
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Key repeats are swallowed, so a held key is recorded as one press.
        if (ev.type == SDL_KEYDOWN && ev.key.repeat) return true;
        auto key = eng::KeyFromScancode(ev.key.keysym.scancode);
        if (!key) return false;
        input_.Key(*key, ev.type == SDL_KEYDOWN);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  // Goes from window units to drawing pixels, then to the canvas, then to reference units. The
  // first step uses the mapping MapPointer last stored.
  eng::Vec2 ToReference(eng::Vec2 window) const {
    eng::Engine& e = input_.engine();
    eng::Vec2 target = eng::Input::Of(e).pointerMapping().Apply(window);
    return eng::CanvasToReference(eng::UISystem::Of(e).mapping().ToCanvas(target));
  }

  InputDriver& input_;
  SDL_Window* window_;
  bool down_ = false;
};

std::unique_ptr<SDL_Window, WindowCloser> OpenWindow(std::optional<WindowSize> size) {
  int w = 450, h = 800;
  if (size) {
    w = size->width;
    h = size->height;
  } else {
    SDL_Rect usable;
    // Leaves 80 units of height free and keeps 9:16: a usable height of 1040 gives 960 by 540
    // wide. With 200 or less, or if the query fails, the default size stands.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 200) {
      h = std::min(1280, usable.h - 80);
      w = h * 9 / 16;
    }
  }
  return std::unique_ptr<SDL_Window, WindowCloser>(SDL_CreateWindow(
      "Ringfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
}

constexpr auto kIdleAfter = std::chrono::milliseconds(1500);
constexpr int kIdleFrameRate = 8;

bool IsPlayerInput(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    // Window events count as input too, so moving or resizing the window brings back the full
    // pace.
    case SDL_WINDOWEVENT: return true;
    default: return false;
  }
}

// A level is being played: its pieces move whether or not anyone touches.
bool InPlay(eng::Engine& e) {
  const auto* gm = e.FindComponent<GameManager>();
  // A missing, disabled or paused manager means nothing is in play, which allows the idle pace.
  return gm && gm->enabled() && !gm->GetPaused();
}

}  // namespace

int RunWindow(Session& s, std::optional<WindowSize> size) {
  eng::Input::DisableSyntheticSdlEvents();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::cerr << "ringfall: cannot start the video system: " << SDL_GetError() << "\n";
    return 1;
  }
  auto window = OpenWindow(size);
  if (!window) {
    std::cerr << "ringfall: cannot open a window: " << SDL_GetError() << "\n";
    return 1;
  }
  s.run().SetWindow(window.get());
  // Read before Boot() so that the record gets the preferences as they were stored before this
  // run.
  auto startPrefs = s.input().recording() ? StoredPrefs(s.run().dataDir()) : PrefList{};
  if (!s.run().Boot()) return 1;
  s.input().BeginRun(startPrefs);
  RecordedPointer pointer(s.input(), window.get());
  Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 last = SDL_GetPerformanceCounter();
  // Subtracted below, so the session's clock counts seconds from about here and not from the
  // counter's own origin.
  double runStart = static_cast<double>(last) / static_cast<double>(freq);
  auto nextFrame = std::chrono::steady_clock::now();
  auto lastInput = nextFrame;
  while (!s.quitting() && !StopSignal()) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (IsPlayerInput(ev)) lastInput = std::chrono::steady_clock::now();
      if (ev.type == SDL_QUIT) s.Quit();
      eng::Engine& e = *s.run().engine();
      if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED)
        if (auto* render = e.FindContext<eng::RenderSystem>()) render->ForceRedraw();
      HandleTyping(s, ev);
      // An event the recorder took must not reach the engine's input as well, or it would act
      // twice.
      if (s.input().recording() && pointer.Handle(ev)) continue;
      eng::Input::Of(e).HandleSdlEvent(ev);
    }
    // A quit found among the events ends the loop before another frame is stepped.
    if (s.quitting()) break;
    MapPointer(*s.run().engine(), window.get());
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = static_cast<double>(now - last) / static_cast<double>(freq);
    last = now;
    // At least 1, because the period is found by dividing by it.
    int target = std::max(1, s.run().engine()->clock().targetFrameRate);
    // Nobody touching a screen where nothing is in play: a slower pace is
    // enough for its small animations and leaves the processor alone.
    if (!s.scripted() && std::chrono::steady_clock::now() - lastInput > kIdleAfter && !InPlay(*s.run().engine()))
      target = std::min(target, kIdleFrameRate);
    double period = 1.0 / target;
    dt = FrameDelta(dt, period);
    // The clock gets real elapsed time, while the step gets the adjusted dt, so the two can drift
    // apart after a stall.
    s.SetClock(static_cast<double>(now) / static_cast<double>(freq) - runStart);
    s.StepFrame(static_cast<float>(dt));
    if (s.scripted() && s.Done()) break;
    // Keep to the target frame rate where vsync does not (virtual displays):
    // sleep to the frame's deadline on the monotonic clock, which wakes within
    // the kernel's timer slack, so nothing needs to spin. Deadlines follow one
    // another a period apart; after a late frame they start again from now
    // rather than rushing to catch up.
    const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(period));
    const auto clockNow = std::chrono::steady_clock::now();
    nextFrame = nextFrame + step < clockNow ? clockNow : nextFrame + step;
    std::this_thread::sleep_until(nextFrame);
  }
  // Done while the run still exists. A record that could not be written turns the result passed on
  // below into 1.
  const bool written = s.input().CloseRecord(s.steps());
  // The drawing goes before the window it draws into.
  s.EndRun();
  return FinishRun(s, written ? 0 : 1);
}

}  // namespace rf::app
