#pragma once
// The program: checks what the command line asks for, prepares the session
// (scenario, record, trace, data folder) and runs it in the mode asked for.
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/replay.h"
#include "app/session.h"
#include "engine/core/engine.h"

namespace rf::app {

class GameApp {
 public:
  explicit GameApp(Options options);
  ~GameApp();
  GameApp(const GameApp&) = delete;
  GameApp& operator=(const GameApp&) = delete;

  // Prepares the run: reads the scenario or the record, opens the trace and
  // the data folder. False with a message when something given on the
  // command line is unusable.
  bool Prepare(std::string& error);
  int Run();

  // Builds the engine and loads the game scene without running a frame (for
  // benchmarks); false when it cannot.
  bool Start();
  eng::Engine* engine() { return session_ ? session_->run().engine() : nullptr; }

 private:
  bool CheckReplay(std::string& error);
  bool CheckLevels(std::string& error);

  Options options_;
  std::optional<Replay> replay_;
  int folderLock_ = -1;  // held for the whole run, so that one copy of the game owns the folder
  std::unique_ptr<Session> session_;

  bool LockDataFolder(const std::filesystem::path& dir, std::string& error);
};

}  // namespace rf::app
