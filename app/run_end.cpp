/*
 * Flushes the trace before asking whether it is ok, so a late write failure counts; a stop signal
 * overrides the code, so signal 2 returns 130.
 */
#include <iostream>

#include "app/run_modes.h"
#include "app/stop_signal.h"

namespace rf::app {

int FinishRun(Session& s, int code) {
  s.trace().Flush();
  if (!s.trace().ok()) {
    std::cerr << "ringfall: the trace could not be written in full\n";
    if (code == 0) code = 1;
  }
  if (const int sig = StopSignal()) {
    std::cerr << "ringfall: stopped by signal " << sig << "; the trace is written up to frame " << s.frames()
              << "\n";
    return 128 + sig;
  }
  return code;
}

}  // namespace rf::app
