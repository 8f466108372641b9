#include "app/run_modes.h"
#include "app/stop_signal.h"

namespace rf::app {

int RunHeadless(Session& s) {
  auto startPrefs = s.input().recording() ? StoredPrefs(s.run().dataDir()) : PrefList{};
  if (!s.run().running() && !s.run().Boot()) return 1;
  s.input().BeginRun(startPrefs);
  const float dt = s.nominalDt();
  // A run with nothing to do still shows one frame's worth of start-up.
  do {
    s.SetClock(static_cast<double>(s.frames()) * static_cast<double>(dt));
    s.StepFrame(dt);
  } while (!s.Done() && !StopSignal());
  const bool recorded = s.input().CloseRecord(s.steps());
  return FinishRun(s, recorded ? 0 : 1);
}

}  // namespace rf::app
