#pragma once
// Recorded runs. A record holds what a run needs to be played again exactly:
// the format version, the seed, the frame rate, the drawing size, the ads
// mode, and for each run the preferences it started from and every input
// action with the step it came in. Touch positions are on a grid of 1/64
// reference pixel. The last line is a checksum of everything before it.
// Each action is a one-letter code with its arguments; the letters live only
// here, the program passes InputAction around:
//   P press, D/M touch down/move and E a drag's first point (traced),
//   d/m touch down/move and u touch up (untraced), U touch up (traced),
//   K key (1 down, 0 up), S preference (i or s value), R restart, Q quit,
//   F focus lost, A ads mode, C screenshot, T frame time (float bits).
//
//   ringfall-replay 1
//   seed 1
//   fps 60
//   size 720 1280
//   ads reward
//   run
//   pref CurrentLevel i 3
//   0 P "start"            steps since the previous action, code, arguments
//   31 D 11520 65536
//   1 m 11530 65500
//   end 940                steps in the run
//   sum 84c1a7f05e3d9b21   FNV-1a 64 of the bytes before this line
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/input_action.h"
#include "app/options.h"
#include "engine/prefs/preferences.h"

namespace rf::app {

inline constexpr int kReplayVersion = 1;

struct ReplayRun {
  std::vector<std::pair<std::string, eng::PreferenceValue>> prefs;
  std::vector<std::pair<std::uint64_t, InputAction>> actions;  // (step, action), in order
  std::uint64_t steps = 0;
};

struct Replay {
  int version = kReplayVersion;
  std::uint64_t seed = 1;
  int fps = 60;
  std::optional<WindowSize> size;
  AdsMode ads = AdsMode::Reward;
  std::vector<ReplayRun> runs;
};

// Writes a record as the run goes; the checksum line is added by Close.
class ReplayWriter {
 public:
  ReplayWriter() = default;
  ~ReplayWriter();
  ReplayWriter(const ReplayWriter&) = delete;
  ReplayWriter& operator=(const ReplayWriter&) = delete;

  [[nodiscard]] bool Open(const std::string& path, std::string& error);
  bool enabled() const { return file_ != nullptr; }
  void Header(std::uint64_t seed, int fps, std::optional<WindowSize> size, AdsMode ads);
  void BeginRun(const std::vector<std::pair<std::string, eng::PreferenceValue>>& prefs);
  void Add(std::uint64_t step, const InputAction& action);
  void EndRun(std::uint64_t steps);
  // Writes the checksum; false when any write failed.
  bool Close();

 private:
  void Line(const std::string& text);
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::uint64_t hash_ = 0;
  std::uint64_t lastStep_ = 0;
  bool failed_ = false;
};

// Reads and checks a whole record; the error names the file and, for a bad
// line, its number.
std::variant<Replay, std::string> ReadReplay(const std::string& path);
// The same, from text (the name is used in messages).
std::variant<Replay, std::string> ParseReplay(const std::string& text, const std::string& name);

std::uint64_t Fnv1a64(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ull);

}  // namespace rf::app
