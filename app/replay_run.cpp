/*
 * Plays the runs of a record in turn, each in its own folder made with the recorded preferences
 * and with the recorded frame times. The session is given a pointer to the run before it begins
 * and loses it after it ends.
 */
#include <iostream>

#include "app/fresh_folders.h"
#include "app/run_modes.h"
#include "app/stop_signal.h"

namespace rf::app {

int RunReplay(Session& s, const Replay& replay) {
  const FreshFolders folders(s.run().dataDir(), "replay");
  const float nominal = s.nominalDt();
  for (std::size_t i = 0; i < replay.runs.size(); ++i) {
    const ReplayRun& run = replay.runs[i];
    std::string error;
    auto dir = folders.Make("run-" + std::to_string(i), run.prefs, error);
    if (!dir) {
      std::cerr << "ringfall: " << error << "\n";
      return 1;
    }
    s.PlayRecord(&run);
    if (!s.BeginRun(*dir, eng::Durability::Scratch)) return 1;
    // A record ends at its quit, whatever step its end line names.
    while (s.steps() < run.steps && !s.quitting() && !StopSignal()) {
      const float dt = s.RecordedFrameTime();
      // Computed from the frame count, so rounding errors do not add up.
      s.SetClock(static_cast<double>(s.frames()) * static_cast<double>(nominal));
      s.StepFrame(dt);
    }
    s.EndRun();
    s.PlayRecord(nullptr);
    FreshFolders::Remove(*dir);
    // A stop signal skips the remaining runs but not the cleanup.
    if (StopSignal()) break;
  }
  folders.RemoveAll();
  return FinishRun(s, 0);
}

}  // namespace rf::app
