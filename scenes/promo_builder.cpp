/*
 * Builds a hidden full-screen promotion panel with a video card, the start screen button that
 * shows it, and a privacy button that other panels can place. The builders only wire things up;
 * the click listeners do the work later, and where a click is reported to analytics the report
 * goes before the action. Listeners hold a raw engine pointer, so the engine must outlive the
 * buttons, and refs or handles to scene objects, which they check on each click because the target
 * may be gone.
 */
#include "engine/device/device.h"
#include "engine/video/video.h"
#include "scenes/scene_parts.h"
#include "services/analytics.h"
#include "services/service_settings.h"
#include "ui/analytics_screen.h"
#include "ui/open_link.h"
#include "ui/open_panels.h"
#include "ui/video_player.h"

namespace rf::scene {

// The position is an offset from the parent's centre. The address is looked up in ServiceSettings
// on each click, not at build time.
eng::Button& AddPrivacyControl(eng::Engine& e, eng::GameObject& parent, eng::Vec2 position) {
  auto& b = MakeButton(e, "privacy", parent, {0.5f, 0.5f}, {300, 64}, position, "Privacy policy", kPanel, kPaper, 28);
  eng::Engine* ep = &e;
  b.onClick.AddListener([ep] {
    WithAnalytics(*ep, [](AnalyticsManager& a) { a.OnOpenPrivacyPolicy(); });
    OpenWebAddress(*ep, ep->Context<ServiceSettings>().privacyPolicyUrl);
  });
  return b;
}

void BuildPromoPanel(eng::Engine& e, eng::GameObject& canvas, eng::GameObject& startScreen) {
  eng::GameObject& panel = FullScreen(e, "promo panel", canvas);
  Panel(panel, {0, 0, 0, 0.6f}, eng::Image::Shape::Rectangle);
  // Measured from the card's centre, the video spans y -373 to 373 and the buttons -460 to -380,
  // inside the card's -470 to 470.
  eng::GameObject& card = UiNode(e, "promo card", panel, {0.5f, 0.5f}, {560, 940}, {0, 20});
  Panel(card, kPanel);
  eng::GameObject& title = UiNode(e, "promo title", card, {0.5f, 0.5f}, {520, 60}, {0, 415});
  Label(title, "More from us", 40, kPaper, true);

  // The clip's frames are 240 x 426; shown at twice that.
  eng::GameObject& screen = UiNode(e, "promo video", card, {0.5f, 0.5f}, {420, 746}, {0, 0});
  auto& image = screen.AddComponent<eng::RawImage>();
  auto& surface = screen.AddComponent<eng::VideoSurface>();
  surface.clip = e.Context<ServiceSettings>().promoClip;
  surface.waitForFrames = eng::Device::Of(e).dryRun;
  auto& player = screen.AddComponent<VideoPlayer>();
  player.videoPlayer = eng::RefOf(&surface);
  player.rawImage = eng::RefOf(&image);

  auto& get = MakeButton(e, "promo_open", card, {0.5f, 0.5f}, {300, 80}, {-110, -420}, "GET IT", kAccent, kInk, 36);
  auto& link = get.gameObject().AddComponent<OpenLink>();
  auto linkRef = eng::RefOf(&link);
  get.onClick.AddListener([linkRef] {
    if (auto* l = linkRef.Get()) l->OpenLinkNow();
  });
  auto panelHandle = panel.handle();
  auto& close = MakeButton(e, "promo_close", card, {0.5f, 0.5f}, {160, 80}, {160, -420}, "Back", kPaper, kInk, 32);
  close.onClick.AddListener([panelHandle] {
    if (auto* p = panelHandle.Get()) p->SetActive(false);
  });
  panel.AddComponent<OpenPanel>().panelName = "promo";
  panel.AddComponent<AnalyticsScreen>().screenName = "Promo";
  // Hidden only after its children and components are attached; the handle taken above lets the
  // "Promo" button show it again.
  panel.SetActive(false);

  // A small control at the top right of the start screen opens the panel.
  auto& open = MakeButton(e, "promo", startScreen, {1, 1}, {150, 70}, {-95, -60}, "Promo", kAccent, kInk, 30);
  eng::Engine* ep = &e;
  open.onClick.AddListener([ep, panelHandle] {
    WithAnalytics(*ep, [](AnalyticsManager& a) { a.OnClickVideoGameAd(); });
    if (auto* p = panelHandle.Get()) p->SetActive(true);
  });
}

}  // namespace rf::scene
