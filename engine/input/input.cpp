/*
 * Turns SDL events and injected input into touches, key states and wheel movement that hold still
 * for a whole frame. HandleSdlEvent and the Inject calls only append Raw records to queue_; the
 * touches and keys change when BeginFrame runs from the engine's input hook. BeginFrame first ages
 * what the previous frame showed, then feeds the queue, oldest first, to Apply until an event has
 * to wait. Touches live in tracked_ and fingers refused in single-touch mode in ignored_, both
 * keyed by Source, so that an up finds the down it belongs to.
 */
#include "engine/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace eng {

namespace {

// The mouse and the injected finger share this device number and differ only in the finger number,
// so neither matches the other in Find.
constexpr std::int64_t kVirtualDevice = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMouseFinger = 0;
constexpr std::int64_t kInjectedFinger = 1;
// A stuck frame loop must not grow the queue without bound.
constexpr std::size_t kMaxQueued = 4096;

// Indexed by the value of Key in both directions, so the order here must follow the enum, and a
// new key needs a name at the same place.
constexpr std::array<const char*, kKeyCount> kKeyNames = {"back", "left", "right", "up",
                                                          "down", "space", "enter", "backquote"};

}  // namespace

const char* ToString(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "Began";
    case TouchPhase::Moved: return "Moved";
    case TouchPhase::Stationary: return "Stationary";
    case TouchPhase::Ended: return "Ended";
    case TouchPhase::Cancelled: return "Cancelled";
  }
  // Reached only by a value outside the enum, such as a bad cast.
  return "?";
}

const char* ToString(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < kKeyNames.size() ? kKeyNames[i] : "?";
}

std::optional<Key> KeyFromName(std::string_view name) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i)
    if (name == kKeyNames[i]) return static_cast<Key>(i);
  return std::nullopt;
}

// Scancodes name physical positions, so the mapping stays the same whatever layout the user has
// chosen.
std::optional<Key> KeyFromScancode(int scancode) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return Key::Back;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_GRAVE: return Key::Backquote;
    default: return std::nullopt;
  }
}

// ------------------------------------------------------------------ set-up

Input& Input::Of(Engine& engine) {
  if (Input* in = engine.FindContext<Input>()) return *in;
  return Install(engine);
}

// The constructor runs before the hook and the context are set, so the SDL hints are in place
// before the first BeginFrame.
Input& Input::Install(Engine& engine) {
  auto layer = std::make_shared<Input>(engine);
  // The hook holds the layer weakly so that it does not keep a replaced layer alive. While a call
  // runs, the locked pointer keeps the layer from being destroyed under BeginFrame.
  std::weak_ptr<Input> weak = layer;
  engine.hooks().input = [weak] {
    if (auto live = weak.lock()) live->BeginFrame();
  };
  engine.SetContext<Input>(layer);
  return *layer;
}

// HandleSdlEvent also drops events marked as synthetic, so a hint that does not take effect still
// cannot double a touch.
void Input::DisableSyntheticSdlEvents() {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

Input::Input(Engine& engine) : engine_(engine) { DisableSyntheticSdlEvents(); }

// ------------------------------------------------------------------ queries

int Input::touchCount() const {
  const int n = static_cast<int>(tracked_.size());
  return multiTouchEnabled ? n : std::min(n, 1);
}

Touch Input::GetTouch(int index) const {
  if (index < 0 || index >= touchCount()) {
    engine_.log().Warn("Input: GetTouch(" + std::to_string(index) + ") with " +
                       std::to_string(touchCount()) + " touches");
    return Touch{};
  }
  return tracked_[static_cast<std::size_t>(index)].touch;
}

// Looks only at touches that touchCount exposes, including one that shows its end this frame, so a
// release can still be tested against the UI.
bool Input::IsPointerOverUI(int fingerId) const {
  if (!uiHitTest) return false;
  const int n = touchCount();
  for (int i = 0; i < n; ++i) {
    const Touch& t = tracked_[static_cast<std::size_t>(i)].touch;
    if (t.fingerId == fingerId) return uiHitTest(t.position);
  }
  return false;
}

// ------------------------------------------------------------------ feeding

void Input::Enqueue(Raw raw) {
  // The warning comes once per overflow, not once per dropped event; BeginFrame arms it again when
  // the queue has shrunk below half the limit.
  if (queue_.size() >= kMaxQueued) {
    if (!overflowLogged_) engine_.log().Warn("Input: event queue full, dropping input events");
    overflowLogged_ = true;
    return;
  }
  queue_.push_back(raw);
}

// The key in a pointer record is a filler: Apply reads it only for KeyDown and KeyUp.
void Input::InjectTouchDown(Vec2 position) {
  Enqueue({Raw::Kind::Down, {kVirtualDevice, kInjectedFinger}, position, Key::Back});
}
void Input::InjectTouchMove(Vec2 position) {
  Enqueue({Raw::Kind::Move, {kVirtualDevice, kInjectedFinger}, position, Key::Back});
}
void Input::InjectTouchUp() {
  // The up keeps the finger where it last was; Apply fills the position in.
  Enqueue({Raw::Kind::Up, {kVirtualDevice, kInjectedFinger}, {}, Key::Back});
}
void Input::InjectKeyDown(Key key) { Enqueue({Raw::Kind::KeyDown, {}, {}, key}); }
void Input::InjectKeyUp(Key key) { Enqueue({Raw::Kind::KeyUp, {}, {}, key}); }
void Input::InjectCancelAll() { Enqueue({Raw::Kind::CancelAll, {}, {}, Key::Back}); }

void Input::InjectWheel(Vec2 position, float notches) {
  // A NaN or infinity would spoil the sum kept for the whole frame. A zero, as from a purely
  // sideways wheel turn, would add nothing yet still move wheelPosition_.
  if (!std::isfinite(notches) || notches == 0) return;
  Raw raw{Raw::Kind::Wheel, {}, position, Key::Back};
  raw.notches = notches;
  Enqueue(raw);
}

void Input::InjectFocusLost() { Enqueue({Raw::Kind::FocusLost, {}, {}, Key::Back}); }

// SDL gives finger positions as fractions of the window: (0.5, 0.25) in an 800 by 600 window
// becomes (400, 150). If no size is set and the window is not found, the size is zero and the
// result is (0, 0).
Vec2 Input::FingerToWindow(std::uint32_t windowId, float nx, float ny) const {
  Vec2 size = mapping_.windowSize;
  if (size.x <= 0 || size.y <= 0) {
    int w = 0, h = 0;
    if (SDL_Window* win = windowId ? SDL_GetWindowFromID(windowId) : nullptr)
      SDL_GetWindowSize(win, &w, &h);
    size = {static_cast<float>(w), static_cast<float>(h)};
  }
  return {nx * size.x, ny * size.y};
}

// True means the event belongs to input, not that it was queued: right clicks, key repeats and
// unmapped keys return true and leave the queue alone.
bool Input::HandleSdlEvent(const SDL_Event& e) {
  const Source mouse{kVirtualDevice, kMouseFinger};
  auto mousePos = [&](Sint32 x, Sint32 y) {
    return mapping_.Apply({static_cast<float>(x), static_cast<float>(y)});
  };
  auto fingerSource = [](const SDL_TouchFingerEvent& f) {
    return Source{static_cast<std::int64_t>(f.touchId), static_cast<std::int64_t>(f.fingerId)};
  };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Copies SDL made from touches would double the finger.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      // Kept at queueing time, because a wheel event here takes its position from the last mouse
      // event before it, even when both wait for the same frame.
      mousePosition_ = mousePos(e.button.x, e.button.y);
      Enqueue({e.type == SDL_MOUSEBUTTONDOWN ? Raw::Kind::Down : Raw::Kind::Up, mouse,
               mousePos(e.button.x, e.button.y), Key::Back});
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      mousePosition_ = mousePos(e.motion.x, e.motion.y);
      Enqueue({Raw::Kind::Move, mouse, mousePosition_, Key::Back});
      return true;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      // A flipped wheel reports the opposite sign, so it is negated to give both settings the same
      // meaning.
      const float notches = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      InjectWheel(mousePosition_, notches);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      const Raw::Kind kind = e.type == SDL_FINGERDOWN ? Raw::Kind::Down
                             : e.type == SDL_FINGERUP ? Raw::Kind::Up
                                                      : Raw::Kind::Move;
      // Two steps: fraction to window pixels, then window pixels to render-target pixels, the same
      // space the mouse positions end in.
      const Vec2 pos = mapping_.Apply(FingerToWindow(e.tfinger.windowID, e.tfinger.x, e.tfinger.y));
      Enqueue({kind, fingerSource(e.tfinger), pos, Key::Back});
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Repeats are dropped here so that a long-held key does not fill the queue; Apply would
      // ignore them as well.
      if (e.type == SDL_KEYDOWN && e.key.repeat) return true;
      const auto key = KeyFromScancode(e.key.keysym.scancode);
      if (!key) return true;
      Enqueue({e.type == SDL_KEYDOWN ? Raw::Kind::KeyDown : Raw::Kind::KeyUp, {}, {}, *key});
      return true;
    }
    case SDL_WINDOWEVENT:
      // A button or finger lifted while the window is away never reports.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
          e.window.event == SDL_WINDOWEVENT_HIDDEN) {
        InjectFocusLost();
        return true;
      }
      return false;
    case SDL_APP_WILLENTERBACKGROUND:
      InjectFocusLost();
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------------ the frame

bool Input::IsEnding(const Tracked& t) {
  return t.pendingEnd || t.touch.phase == TouchPhase::Ended ||
         t.touch.phase == TouchPhase::Cancelled;
}

Input::Tracked* Input::Find(Source source) {
  for (auto& t : tracked_)
    if (t.source == source) return &t;
  return nullptr;
}

// Picks the smallest free number: with 0 and 2 in use it returns 1. The loop ends because tracked_
// is finite. A touch showing its end keeps its number until it is erased, so no two touches in a
// frame share one.
int Input::FreeFingerId() const {
  for (int id = 0;; ++id) {
    bool used = std::any_of(tracked_.begin(), tracked_.end(),
                            [id](const Tracked& t) { return t.touch.fingerId == id; });
    if (!used) return id;
  }
}

// The order matters: old ends are erased, pending ends become visible, one-frame flags are
// cleared, and only then are new events applied. A down at (10, 10) and an up at (13, 10) queued
// together show Began at (10, 10), then Ended at (13, 10) with a delta of (3, 0), and are gone in
// the third frame.
void Input::BeginFrame() {
  // Touches shown as ended last frame are gone; the rest start out still.
  std::erase_if(tracked_, [](const Tracked& t) {
    return !t.pendingEnd &&
           (t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Cancelled);
  });
  for (auto& t : tracked_) {
    Touch& touch = t.touch;
    if (t.pendingEnd) {
      touch.phase = *t.pendingEnd;
      touch.deltaPosition = t.endPosition - touch.position;
      touch.position = t.endPosition;
      t.pendingEnd.reset();
    } else {
      touch.phase = TouchPhase::Stationary;
      touch.deltaPosition = {};
    }
    // Set after a pending end has moved the touch, as the base from which this frame's deltas are
    // measured.
    t.framePosition = touch.position;
  }
  for (auto& k : keys_) k.pressed = k.released = false;
  focusLost_ = false;
  wheel_ = 0;

  // In order, until an event that this frame can no longer show (a second
  // press, or a new touch where one is still ending): it and everything
  // after it wait for the next frame, so no press or release is lost.
  while (!queue_.empty() && Apply(queue_.front())) queue_.pop_front();
  if (queue_.size() < kMaxQueued / 2) overflowLogged_ = false;
}

// False leaves the event at the front of the queue, so a refusing branch must not have changed any
// state.
bool Input::Apply(const Raw& raw) {
  switch (raw.kind) {
    case Raw::Kind::Down: return ApplyDown(raw);
    case Raw::Kind::Move: ApplyMove(raw); return true;
    case Raw::Kind::Up: ApplyUp(raw); return true;
    case Raw::Kind::CancelAll: ApplyCancelAll(); return true;
    case Raw::Kind::FocusLost:
      ApplyCancelAll();
      focusLost_ = true;
      return true;
    case Raw::Kind::Wheel:
      // Several turns in one frame add up, while the position is that of the last one.
      wheel_ += raw.notches;
      wheelPosition_ = raw.position;
      return true;
    case Raw::Kind::KeyDown: {
      KeyState& k = keys_[Index(raw.key)];
      if (k.held) return true;  // auto-repeat or a doubled down
      // Press, release and press again in one frame: the second press would be hidden behind the
      // first, so it waits until BeginFrame has cleared the flag.
      if (k.pressed) return false;
      k.held = k.pressed = true;
      return true;
    }
    case Raw::Kind::KeyUp: {
      // An up without a seen down still counts: the back key's release is
      // what matters, and a scenario may send only that.
      KeyState& k = keys_[Index(raw.key)];
      if (k.released) return false;
      k.held = false;
      k.released = true;
      return true;
    }
  }
  return true;
}

bool Input::ApplyDown(const Raw& raw) {
  if (Tracked* t = Find(raw.source)) {
    // A fast double tap on one source therefore spreads over four frames: Began, Ended, Began,
    // Ended.
    if (IsEnding(*t)) return false;
    ApplyMove(raw);  // a doubled down: the finger is already on
    return true;
  }
  if (std::find(ignored_.begin(), ignored_.end(), raw.source) != ignored_.end()) return true;
  if (!multiTouchEnabled) {
    // A finger in ignored_ is still down and counts too. If the first finger lifts while a second
    // is ignored, a third does not become the touch until the ignored ones are lifted.
    const bool anyDown = !ignored_.empty() || std::any_of(tracked_.begin(), tracked_.end(),
                                                          [](const Tracked& t) { return !IsEnding(t); });
    if (anyDown) {
      ignored_.push_back(raw.source);
      return true;
    }
    // The previous touch is still showing its end: one touch at a time.
    if (!tracked_.empty()) return false;
  }
  Tracked t;
  t.source = raw.source;
  t.touch.fingerId = FreeFingerId();
  t.touch.position = raw.position;
  t.touch.phase = TouchPhase::Began;
  t.framePosition = raw.position;
  tracked_.push_back(t);
  return true;
}

// A frame may bring several moves, so the delta is taken from framePosition and not from the last
// position: 10 to 12 to 15 gives 5, not 3. Going out and back gives zero and reads as Stationary.
void Input::ApplyMove(const Raw& raw) {
  Tracked* t = Find(raw.source);
  if (!t || IsEnding(*t)) return;  // a hovering mouse, an ignored finger
  Touch& touch = t->touch;
  touch.position = raw.position;
  // The frame a touch begins only sets where it is.
  if (touch.phase == TouchPhase::Began) return;
  touch.deltaPosition = raw.position - t->framePosition;
  touch.phase = touch.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
}

void Input::ApplyUp(const Raw& raw) {
  Tracked* t = Find(raw.source);
  if (!t) {
    // The lift ends the finger's ignored state; for a source that is not listed this does nothing.
    std::erase(ignored_, raw.source);
    return;
  }
  if (IsEnding(*t)) return;
  const bool injected = raw.source == Source{kVirtualDevice, kInjectedFinger};
  const Vec2 pos = injected ? t->touch.position : raw.position;
  // Ending at once would hide Began from the frame, so the end is stored and BeginFrame shows it
  // next time.
  if (t->touch.phase == TouchPhase::Began) {
    t->pendingEnd = TouchPhase::Ended;
    t->endPosition = pos;
    return;
  }
  t->touch.position = pos;
  t->touch.deltaPosition = pos - t->framePosition;
  t->touch.phase = TouchPhase::Ended;
}

// Touches that began this frame are deferred as in ApplyUp, so each Began is still seen before its
// Cancelled.
void Input::ApplyCancelAll() {
  for (auto& t : tracked_) {
    if (IsEnding(t)) continue;
    if (t.touch.phase == TouchPhase::Began) {
      t.pendingEnd = TouchPhase::Cancelled;
      t.endPosition = t.touch.position;
    } else {
      t.touch.phase = TouchPhase::Cancelled;
    }
  }
  // Forgotten fingers may still be on the glass: their moves and ups then match nothing, and their
  // next down counts as new.
  ignored_.clear();
  for (auto& k : keys_) k.held = false;
}

}  // namespace eng
