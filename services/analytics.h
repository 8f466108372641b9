#pragma once
// Reports of the course of play. No analytics service is reachable from
// here, so reports go to the run trace; the calls are where the game makes them.
#include <string_view>

#include "engine/core/engine.h"

namespace rf {

class AnalyticsManager {
 public:
  static AnalyticsManager& Of(eng::Engine& engine);
  void Bind(eng::Engine& engine) { engine_ = &engine; }

  void ReportLevelStart(int level);
  void ReportLevelEnd(int level, bool success);
  void ReportScore(int score, int level);
  void ReportScreen(std::string_view screen);

 private:
  eng::Engine* engine_ = nullptr;  // the engine that owns this context entry
};

}  // namespace rf
