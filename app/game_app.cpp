/*
 * Turns the command-line options into one run and picks the mode that plays it. Prepare comes
 * first: it checks the options, which a replay partly overwrites, builds the session from the
 * result and then opens the trace, the data folder and the record. Run dispatches on those same
 * options, while Start only boots the session. With the stats option no session is built and Run
 * goes straight to RunStats.
 */
#include "app/game_app.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "app/run_modes.h"
#include "app/scenario.h"
#include "engine/render/render_system.h"
#include "levels/catalogue.h"

namespace rf::app {

namespace {

std::filesystem::path DefaultDataDir() {
  if (char* p = SDL_GetPrefPath("Ringfall", "Ringfall")) {
    // SDL leaves the string to the caller, so it is copied into the path before it is freed.
    std::filesystem::path path(p);
    SDL_free(p);
    return path;
  }
  return std::filesystem::current_path() / "ringfall-data";
}

}  // namespace

GameApp::GameApp(Options options) : options_(std::move(options)) {}

// Members are destroyed only after this body, so without the reset the lock would go while the
// session still lived.
GameApp::~GameApp() {
  session_.reset();  // the store is closed before the folder is let go
  if (folderLock_ >= 0) ::close(folderLock_);
}

// Two copies on one folder would take turns at the store's lock and one of them would lose its
// saves, so the second is refused at once with a message saying why.
bool GameApp::LockDataFolder(const std::filesystem::path& dir, std::string& error) {
  const std::filesystem::path lockFile = dir / "ringfall.lock";
  // The file itself stays behind; what counts is the lock on the open descriptor, which the system
  // drops when the process ends, so a leftover file blocks nobody.
  folderLock_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (folderLock_ < 0) return true;  // a folder we cannot write: the store says so itself
  if (::flock(folderLock_, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(folderLock_);
  folderLock_ = -1;
  error = "another copy of Ringfall is running on the data folder " + dir.string() +
          "; close it first (or give this one its own --data-dir)";
  return false;
}

// A record plays on its own, with the settings it was made with.
bool GameApp::CheckReplay(std::string& error) {
  if (options_.replayFile.empty()) return true;
  if (!options_.scenarioFile.empty() || options_.autoplay || !options_.recordFile.empty() || options_.levels) {
    error = "--replay plays a record on its own; it does not go with --scenario, --autoplay, --record or --levels";
    return false;
  }
  auto r = ReadReplay(options_.replayFile);
  if (auto* e = std::get_if<std::string>(&r)) {
    error = *e + "; nothing was played";
    return false;
  }
  replay_ = std::move(std::get<Replay>(r));
  // Prepare builds the session from options_ after this, so the record's values have to replace
  // the command line's here.
  options_.headless = true;
  options_.seed = replay_->seed;
  options_.fps = replay_->fps;
  options_.windowSize = replay_->size;
  options_.ads = replay_->ads;
  options_.screenshots.clear();
  return true;
}

bool GameApp::CheckLevels(std::string& error) {
  if (!options_.levels || !options_.autoplay) return true;
  const int levelCount = static_cast<int>(Levels().size());
  if (!options_.headless) {
    error = "--levels with --autoplay plays headless: add --headless";
    return false;
  }
  if (!options_.scenarioFile.empty()) {
    error = "--levels with --autoplay does not take a --scenario";
    return false;
  }
  // Run dereferences levelRange, so no range becomes the whole catalogue: with 10 levels that is 0
  // to 9, and a range ending at 10 is refused below.
  if (!options_.levelRange) options_.levelRange = LevelRange{0, levelCount - 1};
  if (options_.levelRange->last >= levelCount) {
    error = "--levels: the levels are 0 to " + std::to_string(levelCount - 1);
    return false;
  }
  return true;
}

bool GameApp::Prepare(std::string& error) {
  if (options_.stats) return true;
  if (!CheckReplay(error) || !CheckLevels(error)) return false;
  std::vector<ScenarioCommand> scenario;
  if (!options_.scenarioFile.empty()) {
    ScenarioResult r = LoadScenario(options_.scenarioFile);
    if (auto* e = std::get_if<ScenarioError>(&r)) {
      error = e->message;
      return false;
    }
    scenario = std::move(std::get<std::vector<ScenarioCommand>>(r));
  }
  session_ = std::make_unique<Session>(options_, std::move(scenario));
  if (!options_.traceFile.empty() && !session_->trace().OpenFile(options_.traceFile, error)) return false;
  // Level runs and replays make folders of their own, below the data folder only when one is given.
  const bool ownFolders = replay_ || (options_.levels && options_.autoplay);
  if (!ownFolders || !options_.dataDir.empty()) {
    auto dataDir = options_.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options_.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
      error = "cannot create the data folder " + dataDir.string() + ": " + ec.message();
      return false;
    }
    // The lock file lives in the folder, so the folder is created first, and the session gets the
    // path only once the lock is settled.
    if (!LockDataFolder(dataDir, error)) return false;
    session_->run().SetDataDir(dataDir);
  }
  if (!options_.recordFile.empty() && !session_->input().OpenRecord(options_.recordFile, error)) return false;
  if (options_.autoplay) session_->UseAutoplay({});
  return true;
}

// A session already running counts as started, so a second call does not boot again; without a
// session, stats aside, the answer is false.
bool GameApp::Start() { return options_.stats || (session_ && (session_->run().running() || session_->run().Boot())); }

int GameApp::Run() {
  if (options_.stats)
    return RunStats(options_.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options_.dataDir));
  // CheckReplay has refused a replay together with levels, so the order of these two does not
  // matter; levels without autoplay fall through to the ordinary modes.
  if (replay_) return RunReplay(*session_, *replay_);
  if (options_.levels && options_.autoplay) return RunLevels(*session_, *options_.levelRange);
  return options_.headless ? RunHeadless(*session_) : RunWindow(*session_, options_.windowSize);
}

}  // namespace rf::app
