/*
 * Enabling passes screenName on through WithAnalytics; disabling calls SetScreenStart, which does
 * not need the name.
 */
#include "ui/analytics_screen.h"

#include "services/analytics.h"

namespace rf {

void AnalyticsScreen::OnEnable() {
  WithAnalytics(engine(), [this](AnalyticsManager& a) { a.SetScreen(screenName); });
}

void AnalyticsScreen::OnDisable() {
  WithAnalytics(engine(), [](AnalyticsManager& a) { a.SetScreenStart(); });
}

}  // namespace rf
