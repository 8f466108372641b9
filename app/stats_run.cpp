/*
 * Prints the stored per-level figures as a table on stdout, followed by one line of report counts.
 * The file has to exist and open before the first printf, so a failed run leaves stdout empty,
 * puts its reason on stderr and returns 1.
 */
#include <cstdio>
#include <iostream>

#include "app/run_modes.h"
#include "services/analytics_store.h"

namespace rf::app {

int RunStats(const std::filesystem::path& dataDir) {
  const auto file = dataDir / "analytics.db";
  if (!std::filesystem::exists(file)) {
    std::cerr << "ringfall: no analytics store in " << dataDir.string() << "\n";
    return 1;
  }
  std::string error;
  auto db = AnalyticsDb::Open(file, &error, false);
  if (!db) {
    std::cerr << "ringfall: cannot read " << file.string() << ": " << error << "\n";
    return 1;
  }
  std::printf("%5s %7s %11s %7s %6s\n", "level", "starts", "completions", "deaths", "best");
  for (const LevelStats& l : db->PerLevel()) {
    // A level without a best score shows a dash. The string is a named variable so that c_str()
    // stays valid for the printf.
    std::string best = l.bestScore ? std::to_string(*l.bestScore) : "-";
    std::printf("%5lld %7lld %11lld %7lld %6s\n", static_cast<long long>(l.level), static_cast<long long>(l.starts),
                static_cast<long long>(l.completions), static_cast<long long>(l.deaths), best.c_str());
  }
  std::printf("reports waiting: %lld, dropped past the bound: %lld\n", static_cast<long long>(db->Count()),
              static_cast<long long>(db->Dropped()));
  return 0;
}

}  // namespace rf::app
