#pragma once
// The ways a prepared session is run. Each returns the program's exit code.
#include <filesystem>

#include "app/options.h"
#include "app/replay.h"
#include "app/session.h"

namespace rf::app {

// Headless on a fixed clock until the scenario, the built-in player's level
// or a quit ends the run.
int RunHeadless(Session& session);
// In a window on the wall clock, until it is closed or the scenario is done.
int RunWindow(Session& session, std::optional<WindowSize> size);
// Each level of the range played by the built-in player from a folder of its
// own; one result line a level. 3 when any was not won.
int RunLevels(Session& session, LevelRange range);
// The analytics store of a data folder as a table per level.
int RunStats(const std::filesystem::path& dataDir);
// Every run of the record again, each from the preferences it started from.
int RunReplay(Session& session, const Replay& replay);

// The end every run mode shares: the trace flushed and checked, and a stop by signal reported.
// Returns `code`, 1 when the trace could not be written, or 128 + the signal.
int FinishRun(Session& session, int code);

}  // namespace rf::app
