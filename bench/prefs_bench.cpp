// Cost of single preference writes on disk: each SetInt is its own committed transaction, as
// when the game stores progress at a level change.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace {

namespace fs = std::filesystem;

void BM_ThousandSingleSetInts(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("rf_prefs_bench_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  eng::Log log;
  {
    auto prefs = eng::SqlitePreferences::Open(dir / "prefs.db", log);
    if (!prefs->IsPersistent()) {
      state.SkipWithError("preferences file could not be opened");
      return;
    }
    // A handful of keys, rewritten over and over, like the game's own.
    std::vector<std::string> keys;
    for (int i = 0; i < 8; ++i) keys.push_back("Key" + std::to_string(i));

    int value = 0;
    for (auto _ : state) {
      for (int i = 0; i < 1000; ++i) {
        prefs->SetInt(keys[static_cast<std::size_t>(i % 8)], ++value);
      }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_ThousandSingleSetInts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
