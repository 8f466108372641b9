#include "scenes/scene_parts.h"
#include "services/analytics.h"
#include "services/push_social.h"

namespace rf::scene {

void BuildServices(eng::Engine& e) {
  // Built with every load; the copies of later loads step aside for the
  // instances of the first.
  eng::GameObject& services = e.CreateObject("Services");
  services.AddComponent<AnalyticsManager>();
  services.AddComponent<PushManager>();
  services.AddComponent<SocialManager>();
}

}  // namespace rf::scene
