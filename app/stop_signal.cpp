#include "app/stop_signal.h"

#include <signal.h>

namespace rf::app {

namespace {
// Written by the handler only; a signal handler may touch nothing else.
volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int sig) { stopSignal = sig; }
}  // namespace

void InstallStopSignals() {
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return stopSignal; }

void ClearStopSignal() { stopSignal = 0; }

}  // namespace rf::app
