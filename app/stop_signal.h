#pragma once
// Ctrl-C and `timeout`/`kill` stop every run mode the same way: the frame in progress finishes,
// the trace and the record are written out, and the program exits with 128 + the signal.

namespace rf::app {

// Catches SIGINT and SIGTERM from now on (before SDL starts, so SDL leaves them to us).
void InstallStopSignals();
// The signal that asked the program to stop, or 0.
int StopSignal();
// For tests: as if no signal had come.
void ClearStopSignal();

}  // namespace rf::app
