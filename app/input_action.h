#pragma once
// One input given to a run, as the input driver plays it and a record keeps
// it. Touch positions are in 1/64 reference pixel, the grid a record holds.
#include <cstdint>
#include <string>
#include <variant>

#include "app/options.h"
#include "autoplay/hands.h"

namespace rf::app {

// Steps of the touch grid per reference pixel: the built-in player aims on the
// same grid, so a record holds exactly what it played.
inline constexpr double kRecordGrid = autoplay::kTouchGrid;

namespace input {

// A tap on the visible control of that name.
struct Press {
  std::string control;
  bool operator==(const Press&) const = default;
};

struct Touch {
  enum class Kind {
    Down,       // a scenario's, traced with its numbers as written
    Move,       // likewise
    DragStart,  // a turn's or drag's first point, traced as a float
    QuietDown,  // not traced: a window's pointer
    QuietMove,  // not traced: a window's pointer, a turn's or the built-in player's path
  };
  Kind kind = Kind::Down;
  std::int64_t x = 0, y = 0;
  bool operator==(const Touch&) const = default;
};

struct TouchUp {
  bool traced = true;
  bool operator==(const TouchUp&) const = default;
};

// The key by its engine name; a record may name one this build does not know.
struct Key {
  std::string name;
  bool down = true;
  bool operator==(const Key&) const = default;
};

// Text typed into the focused text field.
struct Text {
  std::string text;
  bool operator==(const Text&) const = default;
};

struct Pref {
  std::string key;
  std::variant<std::int64_t, std::string> value;
  bool operator==(const Pref&) const = default;
};

struct Restart {
  bool operator==(const Restart&) const = default;
};

struct Quit {
  bool operator==(const Quit&) const = default;
};

struct FocusLost {
  bool operator==(const FocusLost&) const = default;
};

struct Ads {
  AdsMode mode = AdsMode::Reward;
  bool operator==(const Ads&) const = default;
};

struct Screenshot {
  std::string file;
  bool operator==(const Screenshot&) const = default;
};

// A frame that did not take the nominal time (a window run's real clock).
struct FrameTime {
  float seconds = 0;
  bool operator==(const FrameTime&) const = default;
};

}  // namespace input

using InputAction = std::variant<input::Press, input::Touch, input::TouchUp, input::Key, input::Text, input::Pref,
                                 input::Restart, input::Quit, input::FocusLost, input::Ads, input::Screenshot,
                                 input::FrameTime>;

}  // namespace rf::app
