#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/fresh_folders.h"
#include "app/run_modes.h"
#include "app/stop_signal.h"
#include "game/pref_keys.h"
#include "levels/catalogue.h"

#include "services/analytics_store.h"

namespace rf::app {

namespace {

// A level's own folder goes, its analytics reports stay: they join the store
// of the data folder the run was given, so --stats sees every level played.
// That store stays open for the whole run, so it is synced once, not per level.
class KeptAnalytics {
 public:
  explicit KeptAnalytics(const std::filesystem::path& dataDir) : dataDir_(dataDir) {}

  void Keep(const std::filesystem::path& levelDir) {
    const auto from = levelDir / "analytics.db";
    if (dataDir_.empty() || !std::filesystem::exists(from)) return;
    std::string error;
    if (!db_) db_ = AnalyticsDb::Open(dataDir_ / "analytics.db", &error);
    if (!db_ || !db_->CopyFrom(from, &error))
      std::cerr << "ringfall: analytics of " << levelDir << " not kept: " << error << "\n";
  }

 private:
  std::filesystem::path dataDir_;
  std::unique_ptr<AnalyticsDb> db_;
};

}  // namespace

int RunLevels(Session& s, LevelRange range) {
  const FreshFolders folders(s.run().dataDir(), "levels");
  KeptAnalytics kept(s.run().dataDir());  // each run below moves to a level folder
  const float dt = s.nominalDt();
  int failures = 0;
  // For scripts/bench: the wall-clock cost of every frame and of the player's
  // share of it, then of each level's set-up and tear-down, in microseconds.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> frameTimes(nullptr, &std::fclose);
  if (const char* path = std::getenv("RINGFALL_FRAME_TIMES")) frameTimes.reset(std::fopen(path, "w"));
  using Clock = std::chrono::steady_clock;
  auto note = [&](const char* what, Clock::duration d) {
    if (frameTimes)
      std::fprintf(frameTimes.get(), "%s %lld\n", what,
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count()));
  };
  for (int index = range.first; index <= range.last; ++index) {
    const auto bootStart = Clock::now();
    PrefList prefs{{std::string(prefs::CurrentLevel), index}, {std::string(prefs::CurrentScore), 0}};
    std::string error;
    auto dir = folders.Make("level-" + std::to_string(index), prefs, error);
    if (!dir) {
      std::cerr << "ringfall: " << error << "\n";
      return 1;
    }
    AutoplaySettings settings;
    settings.continueAfterWin = false;
    settings.retryAfterDeath = false;
    s.UseAutoplay(settings);
    if (!s.BeginRun(*dir, eng::Durability::Scratch)) return 1;
    s.input().BeginRun(prefs);
    note("boot", Clock::now() - bootStart);
    do {
      s.SetClock(static_cast<double>(s.frames()) * static_cast<double>(dt));
      const auto before = Clock::now();
      const auto planned = s.planningTime();
      s.StepFrame(dt);
      if (frameTimes) {
        auto us = [](auto d) { return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count()); };
        std::fprintf(frameTimes.get(), "%lld %lld\n", us(Clock::now() - before), us(s.planningTime() - planned));
      }
    } while (!s.Done() && !StopSignal());
    const auto shutdownStart = Clock::now();
    if (StopSignal()) {
      s.EndRun();
      FreshFolders::Remove(*dir);
      break;
    }
    s.input().EndRun(s.steps());
    const int waves = static_cast<int>(Levels()[static_cast<std::size_t>(index)].Waves());
    LevelResult r = s.outcome().Result(index, waves, s.run().engine()->time());
    r.turns = s.autoplay()->drags();
    r.busiest = s.autoplay()->busiest();
    if (!r.won) ++failures;
    s.EndRun();
    kept.Keep(*dir);
    FreshFolders::Remove(*dir);
    note("shutdown", Clock::now() - shutdownStart);
    std::cout << LevelResultJson(r) << std::endl;
  }
  folders.RemoveAll();
  const bool recorded = s.input().CloseRecord(std::nullopt);
  return FinishRun(s, !recorded ? 1 : failures == 0 ? 0 : 3);
}

}  // namespace rf::app
