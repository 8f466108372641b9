/*
 * Gives a window's frame loop its pointer scale, its time step and its handling of typed text. The
 * functions keep no state of their own; the engine and the session hold the results.
 */
#include "app/window_frame.h"

#include <cmath>

#include "app/session.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace rf::app {

void MapPointer(eng::Engine& e, SDL_Window* window) {
  auto* render = e.FindContext<eng::RenderSystem>();
  if (!render) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  // A window without area would mean dividing by zero, so the previous mapping stays in force.
  if (ww <= 0 || wh <= 0) return;
  eng::PointerMapping m;
  m.scale = {static_cast<float>(render->width()) / static_cast<float>(ww),
             static_cast<float>(render->height()) / static_cast<float>(wh)};
  m.windowSize = {static_cast<float>(ww), static_cast<float>(wh)};
  eng::Input::Of(e).SetPointerMapping(m);
}

double FrameDelta(double measured, double period) {
  // With a period of 0.0167, a measured 0.015 counts as 0.0167. This comes before the cap, so a
  // period of 0.125 still passes whole.
  if (std::fabs(measured - period) < period * 0.25) return period;
  return measured > 0.1 ? 0.1 : measured;
}

void HandleTyping(Session& s, const SDL_Event& ev) {
  if (ev.type == SDL_TEXTINPUT) s.input().Text(ev.text.text, false);
  if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_BACKSPACE) {
    auto& ui = eng::UISystem::Of(*s.run().engine());
    if (ui.focusedField()) ui.HandleKey(eng::EditKey::Backspace);
  }
}

}  // namespace rf::app
