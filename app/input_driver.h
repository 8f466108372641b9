#pragma once
// Every input a run gets goes through here: a scenario's, the built-in
// player's, a window's in a recorded run and a record's own. Each is written
// to the record (when one is being made) at the step it came in, then
// injected into the running engine.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/app_run.h"
#include "app/input_action.h"
#include "app/options.h"
#include "app/replay.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences.h"

namespace rf::app {

using PrefList = std::vector<std::pair<std::string, eng::PreferenceValue>>;

// The stored preferences a record starts from (of the known keys).
PrefList StoredPrefs(const std::filesystem::path& dataDir);

// What heads a record besides the drawing size and the ads mode of the run.
struct RecordHeader {
  std::uint64_t seed = 1;
  int fps = 60;
  std::optional<WindowSize> windowSize;
};

class InputDriver {
 public:
  InputDriver(AppRun& run, RecordHeader header) : run_(run), header_(header) {}

  [[nodiscard]] bool OpenRecord(const std::string& path, std::string& error);
  bool recording() const { return record_.enabled(); }
  // A run of the record, from these preferences; the header comes before the first.
  void BeginRun(const PrefList& prefs);
  void EndRun(std::uint64_t steps);
  // Writes what is missing (the header, the end of the last run) and the
  // checksum; false, with a message, when the file could not be written.
  bool CloseRecord(std::optional<std::uint64_t> lastRunSteps);

  // Touches land exactly where a record can hold them.
  void QuantiseTouches() { quantise_ = true; }
  // The step the next actions belong to.
  void SetStep(std::uint64_t step) { step_ = step; }
  // Writes an action the run plays itself (restart, quit, screenshot, frame time).
  void Record(const InputAction& action);

  void Press(const std::string& control);
  void Touch(input::Touch::Kind kind, double x, double y);  // reference pixels
  void TouchUp(bool traced);
  void Key(eng::Key key, bool down);
  // Typed text for the focused text field; `traced` for a scenario's.
  void Text(const std::string& text, bool traced);
  void Pref(const std::string& key, const std::variant<std::int64_t, std::string>& value);
  void FocusLost();
  void Ads(AdsMode mode);
  // A recorded input action; the run's own actions are not played here.
  void Play(const InputAction& action);

  eng::Engine& engine() const { return *run_.engine(); }

 private:
  AppRun& run_;
  RecordHeader header_;
  ReplayWriter record_;
  std::string recordPath_;
  bool headerWritten_ = false;
  bool quantise_ = false;
  std::uint64_t step_ = 0;
};

}  // namespace rf::app
