#pragma once
// The on-screen log console: a text element that collects the engine's log
// while its TextDebugger is enabled, plus lines added directly with Add.
// Only the last kMaxLines lines are kept.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace eng {
class Text;
}

namespace rf {

class TextDebugger : public eng::Component {
 public:
  static constexpr std::size_t kMaxLines = 200;
  // A longer line is cut to this many characters.
  static constexpr std::size_t kMaxLineLength = 1000;

  // Appends "\\\n" and the line to the newest console's text; nothing when
  // there is none.
  static void Add(eng::Engine& engine, std::string_view line);
  // The console's text element, or nullptr.
  static eng::Text* ConsoleText(eng::Engine& engine);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void HandleLog(std::string_view logString);

 private:
  int subscription_ = 0;
};

// Shows the console's last lines in its own text (the console's element
// keeps them all, and a text draws past its rectangle): the separators are
// left out and long lines are cut to fit.
class ConsoleView : public eng::Component {
 public:
  eng::Ref<eng::Text> view;
  std::size_t lines = 36;
  std::size_t lineLength = 56;  // characters
  void Update() override;

 private:
  std::string shown_;
};

// Shows and hides the console: the backquote key on a desktop, a long press
// on the version label on a touch screen. Hidden, the console still collects.
class ConsoleToggle : public eng::Component {
 public:
  static constexpr double kLongPressSeconds = 0.8;
  eng::ObjectHandle console;  // its CanvasGroup's alpha shows or hides it
  eng::ObjectHandle versionLabel;

  void Update() override;
  void Toggle();
  bool shown() const { return shown_; }

 private:
  void Show(bool shown);
  bool shown_ = false;
  int finger_ = -1;
  double downAt_ = 0;
  bool fired_ = false;
};

}  // namespace rf
