#pragma once
// Scenario files: the scripted input of a run, one `TIME VERB ARGS` per line.
// Reading is all-or-nothing: the first malformed line is reported as
// "FILE:LINE: what is wrong" and no command is returned, so a run never starts
// half-scripted.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/options.h"

namespace rf::app::scenario {

// A tap on the visible UI control of that name.
struct Press {
  std::string name;
  bool operator==(const Press&) const = default;
};
// Phases of the first touch; positions in reference-screen pixels
// (720 x 1280 portrait, origin top left).
struct TouchDown {
  double x = 0, y = 0;
  bool operator==(const TouchDown&) const = default;
};
struct TouchMove {
  double x = 0, y = 0;
  bool operator==(const TouchMove&) const = default;
};
struct TouchUp {
  bool operator==(const TouchUp&) const = default;
};
// A drag around the arena centre by `degrees` over `seconds` (> 0).
struct Turn {
  double degrees = 0, seconds = 0;
  bool operator==(const Turn&) const = default;
};
// A finger drag through the given points (at least two, reference-screen
// pixels): down on the first, one segment per equal share of `seconds`, up on
// the last.
struct Drag {
  double seconds = 0;
  std::vector<std::pair<double, double>> points;
  bool operator==(const Drag&) const = default;
};
enum class KeyName { Back, Left, Right, Space, Enter, Backquote };
// `key NAME` alone is a press and its release (tap); `key back up` is one too.
struct Key {
  KeyName key = KeyName::Back;
  bool down = false;
  bool tap = false;
  bool operator==(const Key&) const = default;
};
// Text typed into the focused text field.
struct Type {
  std::string text;
  bool operator==(const Type&) const = default;
};
// Unquoted values are integers, quoted ones strings.
struct PrefSet {
  std::string key;
  std::variant<std::int64_t, std::string> value;
  bool operator==(const PrefSet&) const = default;
};
// The window loses the focus (another window, a phone's home screen).
struct FocusLost {
  bool operator==(const FocusLost&) const = default;
};
struct Restart {
  bool operator==(const Restart&) const = default;
};
struct Screenshot {
  std::string file;
  bool operator==(const Screenshot&) const = default;
};
struct Quit {
  bool operator==(const Quit&) const = default;
};
struct Ads {
  AdsMode mode = AdsMode::Reward;
  bool operator==(const Ads&) const = default;
};

using Action =
    std::variant<Press, TouchDown, TouchMove, TouchUp, Turn, Drag, Key, Type, PrefSet, FocusLost, Restart, Screenshot, Quit, Ads>;

std::string_view ToString(KeyName key);

}  // namespace rf::app::scenario

namespace rf::app {

struct ScenarioCommand {
  double time = 0;  // seconds of the unscaled run clock
  int line = 0;     // 1-based line in the file, for messages
  scenario::Action action;
};

struct ScenarioError {
  std::string message;  // "FILE:LINE: what is wrong" (no LINE when the file cannot be read)
};

using ScenarioResult = std::variant<std::vector<ScenarioCommand>, ScenarioError>;

// `text` is the whole file; `fileName` only names it in messages.
ScenarioResult ParseScenario(std::string_view text, std::string_view fileName);
// Reads the file at `path` and parses it.
ScenarioResult LoadScenario(const std::string& path);

}  // namespace rf::app
