/*
 * Builds and runs a full-screen advert with a countdown, and tells its provider when the advert
 * has been watched and when it is closed. Create assembles the canvas and gives the view
 * references to the parts that move; Update then feeds unscaled frame time to Advance, which
 * animates them and notices the end of the countdown. Close and OnDestroy are the two ways out,
 * and they share closed_ so that AdvertClosed is sent at most once. The provider is held weakly,
 * so an advert that outlives it reports nothing.
 */
#include "services/advert_view.h"

#include <cmath>
#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "services/local_ad_provider.h"

namespace rf {

eng::ObjectHandle AdvertView::Create(eng::Engine& e, std::weak_ptr<LocalAdProvider> provider, std::uint64_t adId,
                                     float seconds, bool viewerDecides) {
  e.BeginBatch();
  eng::GameObject& root = e.CreateObject("advert");
  root.AddComponent<eng::Canvas>().sortOrder = kSortOrder;
  root.AddComponent<eng::RectTransform>().Stretch();
  // The backdrop takes every touch: nothing of the game below can be pressed.
  auto& back = root.AddComponent<eng::Image>();
  back.color = {0.07f, 0.09f, 0.16f, 1};
  back.shape = eng::Image::Shape::Rectangle;

  eng::GameObject& tag = eng::CreateUiObject(e, "advert tag", root, {0, 1}, {160, 48}, {110, -60});
  auto& tagBack = tag.AddComponent<eng::Image>();
  tagBack.shape = eng::Image::Shape::RoundedRectangle;
  tagBack.cornerRadius = 24;
  tagBack.color = {1, 1, 1, 0.15f};
  tagBack.raycastTarget = false;
  eng::GameObject& tagText = e.CreateObject("advert tag text", &tag.transform());
  tagText.AddComponent<eng::RectTransform>().Stretch();
  eng::AddText(tagText, "AD", 28, {1, 1, 1, 0.9f}, true);

  eng::GameObject& disc = eng::CreateUiObject(e, "advert disc", root, {0.5f, 0.5f}, {220, 220}, {0, 140});
  auto& discImage = disc.AddComponent<eng::Image>();
  discImage.shape = eng::Image::Shape::Circle;
  discImage.raycastTarget = false;
  eng::GameObject& ring = eng::CreateUiObject(e, "advert ring", root, {0.5f, 0.5f}, {380, 380}, {0, 140});
  auto& ringImage = ring.AddComponent<eng::Image>();
  ringImage.shape = eng::Image::Shape::Ring;
  ringImage.ringThickness = 26;
  ringImage.fillMethod = eng::Image::FillMethod::Radial360;
  ringImage.raycastTarget = false;

  eng::GameObject& title = eng::CreateUiObject(e, "advert title", root, {0.5f, 0.5f}, {680, 90}, {0, -130});
  eng::AddText(title, "Your advert here", 58, {1, 1, 1, 1}, true);
  eng::GameObject& line = eng::CreateUiObject(e, "advert line", root, {0.5f, 0.5f}, {680, 50}, {0, -200});
  eng::AddText(line, "Brought to you by the local ad service", 30, {1, 1, 1, 0.7f}, false);
  eng::GameObject& count = eng::CreateUiObject(e, "advert countdown", root, {0.5f, 0.5f}, {680, 60}, {0, -330});
  auto& countText = eng::AddText(count, "", 36, {1.0f, 0.78f, 0.25f, 1}, true);

  eng::GameObject& close = eng::CreateUiObject(e, "close ad", root, {1, 1}, {96, 96}, {-70, -70});
  // The control and its listener are built either way and merely left inactive, so the code below
  // needs no second branch.
  close.SetActive(viewerDecides);
  auto& closeBack = close.AddComponent<eng::Image>();
  closeBack.shape = eng::Image::Shape::Circle;
  closeBack.color = {1, 1, 1, 0.2f};
  auto& closeButton = close.AddComponent<eng::Button>();
  eng::GameObject& closeLabel = e.CreateObject("close ad label", &close.transform());
  closeLabel.AddComponent<eng::RectTransform>().Stretch();
  eng::AddText(closeLabel, "X", 44, {1, 1, 1, 1}, true);

  auto& view = root.AddComponent<AdvertView>();
  view.provider_ = std::move(provider);
  view.adId_ = adId;
  // A length of zero or less becomes 5, so the countdown starts above zero and Advance(0) below
  // cannot finish the advert at once.
  view.seconds_ = seconds > 0 ? seconds : 5.0f;
  view.viewerDecides_ = viewerDecides;
  view.ring_ = eng::RefOf(&ringImage);
  view.disc_ = eng::RefOf(&discImage);
  view.countdown_ = eng::RefOf(&countText);
  view.discObject_ = disc.handle();
  // The listener captures a reference instead of the view's address, and does nothing once that no
  // longer resolves.
  auto viewRef = eng::RefOf(&view);
  closeButton.onClick.AddListener([viewRef] {
    if (auto* v = viewRef.Get()) v->Close();
  });
  view.Advance(0);  // the first picture before the first frame
  e.EndBatch();
  return root.handle();
}

void AdvertView::Update() { Advance(engine().clock().unscaledDeltaTime); }

// The whole picture is computed from elapsed_, not stepped from the last frame, so a long frame
// skips ahead without drift.
void AdvertView::Advance(float dt) {
  if (closed_) return;
  elapsed_ += dt;
  // A disc that breathes inside a ring that keeps filling, in a slow colour cycle.
  float hue = std::fmod(elapsed_ * 0.12f, 1.0f);
  // The ring fills in 1 / 0.8 = 1.25 seconds and starts again: at 2 seconds, fmod(1.6, 1) gives
  // 0.6.
  float sweep = std::fmod(elapsed_ * 0.8f, 1.0f);
  float breath = 1.0f + 0.12f * std::sin(elapsed_ * 4.0f);
  if (auto* r = ring_.Get()) {
    r->color = eng::Color::HSV(hue, 0.65f, 1.0f);
    r->fillAmount = sweep;
  }
  // Half a turn from the ring's hue, wrapped back into range: 0.7 becomes 0.2.
  if (auto* d = disc_.Get()) d->color = eng::Color::HSV(std::fmod(hue + 0.5f, 1.0f), 0.55f, 0.95f);
  if (auto* o = discObject_.Get()) o->transform().SetLocalScale({breath, breath, 1});

  float remaining = seconds_ - elapsed_;
  if (remaining > 0) {
    // Rounding up makes 4.2 seconds read as 5, and the last fraction of a second still reads as 1,
    // never 0.
    if (auto* t = countdown_.Get()) t->SetText("Reward in " + std::to_string(static_cast<int>(std::ceil(remaining))));
    return;
  }
  // Passes once only; later frames keep animating but neither set the text nor report again.
  if (!watched_) {
    watched_ = true;
    if (!viewerDecides_) {
      if (auto* t = countdown_.Get()) t->SetText("Reward earned");
      return;
    }
    if (auto* t = countdown_.Get()) t->SetText("Reward earned: close the advert");
    if (auto p = provider_.lock()) p->AdvertWatched(adId_);
  }
}

void AdvertView::Close() {
  if (closed_) return;
  // Set before the provider is called and the object destroyed, so a nested Close or the OnDestroy
  // that follows sends no second report.
  closed_ = true;
  if (auto p = provider_.lock()) p->AdvertClosed(adId_);
  engine().Destroy(gameObject());
}

void AdvertView::OnDestroy() {
  // Taken away with a scene: for the service, the viewer closed it.
  if (closed_ || !viewerDecides_) return;
  closed_ = true;
  if (auto p = provider_.lock()) p->AdvertClosed(adId_);
}

}  // namespace rf
