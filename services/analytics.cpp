#include "services/analytics.h"

namespace rf {

AnalyticsManager& AnalyticsManager::Of(eng::Engine& engine) {
  auto& a = engine.Context<AnalyticsManager>();
  a.Bind(engine);
  return a;
}

void AnalyticsManager::ReportLevelStart(int level) {
  engine_->trace().Emit("analytics", {{"event", "level_start"}, {"level", level}});
}

void AnalyticsManager::ReportLevelEnd(int level, bool success) {
  engine_->trace().Emit("analytics", {{"event", "level_end"}, {"level", level}, {"success", success}});
}

void AnalyticsManager::ReportScore(int score, int level) {
  engine_->trace().Emit("analytics", {{"event", "post_score"}, {"score", score}, {"level", level}});
}

void AnalyticsManager::ReportScreen(std::string_view screen) {
  engine_->trace().Emit("analytics", {{"event", "screen"}, {"screen", screen}});
}

}  // namespace rf
