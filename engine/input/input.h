#pragma once
// Touches and keys, read once at the start of every frame. Raw events (from
// the window loop's SDL events or injected by the scenario player) are queued
// and applied together at the engine's input hook, so everything a frame sees
// is stable for the whole frame and both sources behave identically.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

union SDL_Event;

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };
const char* ToString(TouchPhase phase);

struct Touch {
  int fingerId = 0;
  Vec2 position;       // render-target pixels, origin top left, y down
  Vec2 deltaPosition;  // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// The keys the game and desktop play care about. Escape and the Android
// back button are both Back; Return and keypad Enter are both Enter.
// Backquote is the key left of 1 on a US layout (by position, whatever it types).
enum class Key { Back, Left, Right, Up, Down, Space, Enter, Backquote };
inline constexpr std::size_t kKeyCount = 8;
const char* ToString(Key key);
// "back", "left", ... as written in scenarios; empty for anything else.
std::optional<Key> KeyFromName(std::string_view name);
// SDL scancode (an int so this header needs no SDL) to key; empty if unused.
std::optional<Key> KeyFromScancode(int scancode);

// Window pixels to render-target pixels: target = window * scale + offset.
struct PointerMapping {
  Vec2 scale{1, 1};
  Vec2 offset{};
  // Window size in window pixels, to place SDL's normalised finger
  // positions; zero means "ask SDL for the event's window".
  Vec2 windowSize{};
  Vec2 Apply(Vec2 windowPixels) const {
    return {windowPixels.x * scale.x + offset.x, windowPixels.y * scale.y + offset.y};
  }
};

class Input {
 public:
  // The engine's input layer, created and hooked into the frame on first use.
  static Input& Of(Engine& engine);
  // A fresh input layer replacing any earlier one (and its hook).
  static Input& Install(Engine& engine);
  // Turns off SDL's mouse-from-touch and touch-from-mouse events: both
  // sources are read directly here, and the synthetic copies would double
  // every touch. Called by the constructor; call before SDL_Init too.
  static void DisableSyntheticSdlEvents();

  explicit Input(Engine& engine);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // ---- this frame's state ----
  int touchCount() const;
  // A copy of the i-th touch; a default Touch (with a log line) when out of range.
  Touch GetTouch(int index) const;
  // When false only the first touch is reported, and fingers put down while
  // another is down are ignored until they are lifted.
  bool multiTouchEnabled = true;

  bool KeyHeld(Key key) const { return keys_[Index(key)].held; }
  bool KeyPressedThisFrame(Key key) const { return keys_[Index(key)].pressed; }
  bool KeyReleasedThisFrame(Key key) const { return keys_[Index(key)].released; }
  bool backReleasedThisFrame() const { return KeyReleasedThisFrame(Key::Back); }
  // The window lost the focus, was minimised or the app went to the
  // background during the last frame.
  bool focusLostThisFrame() const { return focusLost_; }
  // Mouse-wheel notches turned during the last frame (positive: away from
  // the user, which scrolls toward the start of a list) and where the
  // pointer stood, in render-target pixels.
  float wheelThisFrame() const { return wheel_; }
  Vec2 wheelPosition() const { return wheelPosition_; }

  // Whether the touch with this finger id is over a user-interface control,
  // as answered by the UI layer's hit test; false without one or without
  // such a touch.
  bool IsPointerOverUI(int fingerId) const;
  std::function<bool(Vec2 screenPos)> uiHitTest;

  // ---- feeding ----
  // Translates one window-loop event; true when it was an input event.
  bool HandleSdlEvent(const SDL_Event& event);
  void SetPointerMapping(const PointerMapping& mapping) { mapping_ = mapping; }
  const PointerMapping& pointerMapping() const { return mapping_; }

  // The scenario player's finger: positions are render-target pixels (no
  // window mapping). One injected finger, separate from mouse and screen.
  void InjectTouchDown(Vec2 position);
  void InjectTouchMove(Vec2 position);
  void InjectTouchUp();
  void InjectKeyDown(Key key);
  void InjectKeyUp(Key key);
  void InjectWheel(Vec2 position, float notches);
  // Every touch is cancelled and held keys are let go without a release
  // (focus lost, app sent to the background).
  void InjectCancelAll();
  // The app lost the focus: every touch is cancelled as above, and the frame
  // reports focusLostThisFrame().
  void InjectFocusLost();

  // Applies the queued events; the engine's input hook calls this.
  void BeginFrame();
  std::size_t queuedEvents() const { return queue_.size(); }

 private:
  // A pointer's identity across its events: SDL touch device + finger, or
  // one of the mouse and the injected finger.
  struct Source {
    std::int64_t device = 0;
    std::int64_t finger = 0;
    bool operator==(const Source&) const = default;
  };
  struct Raw {
    enum class Kind { Down, Move, Up, CancelAll, FocusLost, KeyDown, KeyUp, Wheel };
    Kind kind = Kind::Down;
    Source source;
    Vec2 position;
    Key key = Key::Back;
    float notches = 0;
  };
  struct Tracked {
    Source source;
    Touch touch;
    Vec2 framePosition;  // where it stood when this frame began
    // Lifted in the frame it began: shown as Began now and as this phase
    // (at endPosition) next frame.
    std::optional<TouchPhase> pendingEnd;
    Vec2 endPosition;
  };
  struct KeyState {
    bool held = false;
    bool pressed = false;
    bool released = false;
  };

  static constexpr std::size_t Index(Key key) { return static_cast<std::size_t>(key); }
  static bool IsEnding(const Tracked& t);
  void Enqueue(Raw raw);
  // False when the event cannot show in this frame and must wait for the next.
  bool Apply(const Raw& raw);
  bool ApplyDown(const Raw& raw);
  void ApplyMove(const Raw& raw);
  void ApplyUp(const Raw& raw);
  void ApplyCancelAll();
  Tracked* Find(Source source);
  int FreeFingerId() const;
  Vec2 FingerToWindow(std::uint32_t windowId, float nx, float ny) const;

  Engine& engine_;
  PointerMapping mapping_;
  std::deque<Raw> queue_;
  bool overflowLogged_ = false;
  bool focusLost_ = false;
  float wheel_ = 0;
  Vec2 wheelPosition_{};
  Vec2 mousePosition_{};  // where the mouse last reported, for the wheel
  std::vector<Tracked> tracked_;
  std::vector<Source> ignored_;
  std::array<KeyState, kKeyCount> keys_{};
};

}  // namespace eng
