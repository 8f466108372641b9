#pragma once
// On a screen panel: opening it reports its screen, closing it reports the
// start page again.
#include <string>

#include "engine/core/engine.h"

namespace rf {

class AnalyticsScreen : public eng::Component {
 public:
  std::string screenName;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace rf
