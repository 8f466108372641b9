#pragma once
// What a window's frame loop does the same on the desktop and in the page.
#include <SDL.h>

namespace eng {
class Engine;
}

namespace rf::app {

class Session;

// Window pixels to drawing pixels (HiDPI displays, a page's device pixels).
void MapPointer(eng::Engine& e, SDL_Window* window);

// The frame time a measured one counts as: close to the period it is exactly
// one period, so each frame gets one physics step and the field follows the
// finger; a stall (a window drag, a breakpoint) is no leap in game time.
double FrameDelta(double measured, double period);

// The player's typing: text goes through the input driver, so a record keeps
// it; backspace goes straight to the focused field.
void HandleTyping(Session& s, const SDL_Event& ev);

}  // namespace rf::app
