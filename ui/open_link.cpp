/*
 * Awake settles which address a link uses, and OpenLinkNow hands it to OpenWebAddress, which
 * checks, opens and traces it.
 */
#include "ui/open_link.h"

#include <SDL.h>

#include "engine/device/device.h"
#include "services/analytics_uploader.h"
#include "services/service_settings.h"

namespace rf {

bool OpenWebAddress(eng::Engine& engine, const std::string& url) {
  std::string result;
  // The address check comes before the dry-run test, so a headless run refuses the same addresses
  // as a real one.
  if (!IsWebAddress(url)) {
    result = "refused";
    engine.log().Error("links: not an http or https address, not opened");
  } else if (eng::Device::Of(engine).dryRun) {
    result = "traced";
  } else {
    result = SDL_OpenURL(url.c_str()) == 0 ? "opened" : "failed";
    if (result == "failed") engine.log().Error(std::string("links: the address could not be opened: ") + SDL_GetError());
  }
  // Reached by all outcomes, so refused and failed requests are traced too.
  engine.trace().Emit("open_url", {{"url", url}, {"result", result}});
  return result == "opened" || result == "traced";
}

void OpenLink::Awake() {
  if (androidLink.empty()) androidLink = engine().Context<ServiceSettings>().storePageUrl;
  linkToOpen = androidLink;
}

void OpenLink::OpenLinkNow() { OpenWebAddress(engine(), linkToOpen); }

}  // namespace rf
