#pragma once
// Opens the promoted app's store page (or any web address it is given) in the
// platform's browser, without a shell. Only http and https addresses are
// opened; headless runs only trace the request.
#include <string>

#include "engine/core/engine.h"

namespace rf {

// Traced as `open_url`; true when the platform took the address.
bool OpenWebAddress(eng::Engine& engine, const std::string& url);

class OpenLink : public eng::Component {
 public:
  std::string androidLink;  // empty: the store page from the settings
  std::string linkToOpen;
  void Awake() override;
  void OpenLinkNow();
};

}  // namespace rf
