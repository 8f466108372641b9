/*
 * Turns moments of a scene's life into events and small one-off actions. Several components act
 * once, in Start or on the first matching touch, and then disable themselves, while the back key
 * is polled every frame. Only the first-start check keeps state beyond the scene, as a flag in the
 * preferences.
 */
#include "ui/screen_flow.h"

#include <string>

#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/prefs/preferences.h"
#include "engine/tween/tween.h"
#include "game/pref_keys.h"
#include "game/savegame.h"
#include "services/ad_manager.h"

namespace rf {

void OnFirstStart::Start() {
  eng::Preferences& prefs = PreferencesOf(engine());
  if (prefs.GetInt(prefs::StartedGame, 0) != 0) return;
  // The flag is stored before the event is raised, so a listener that reads it already finds 1,
  // and a later start returns above.
  prefs.SetInt(prefs::StartedGame, 1);
  onFirstStart.Invoke();
}

void OnPlatformStart::Start() {
  const eng::RuntimePlatform p = eng::Device::Of(engine()).platform();
  if (p == eng::RuntimePlatform::IPhonePlayer || p == eng::RuntimePlatform::OSXPlayer)
    onStartIOS.Invoke();
  else
    onStartAndroid.Invoke();
  SetEnabled(false);
}

void OnStart::Start() {
  onStart.Invoke();
  SetEnabled(false);
}

void OnTouchedScreen::OnEnable() { activeSince = engine().time(); }

void OnTouchedScreen::Update() {
  // With a delay of 0.5 and enabling at time 10, touches are ignored until 10.5. Enabling again
  // restarts the wait through OnEnable.
  if (engine().time() - activeSince < static_cast<double>(delay)) return;
  const eng::Input& input = eng::Input::Of(engine());
  if (input.touchCount() < 1) return;
  const eng::TouchPhase phase = input.GetTouch(0).phase;
  if (phase != eng::TouchPhase::Began && phase != eng::TouchPhase::Ended) return;
  OnFirstTouchedScreen.Invoke();
  SetEnabled(false);
}

void OnAndroidBackPress::Update() {
  if (eng::Input::Of(engine()).backReleasedThisFrame()) onBackPress.Invoke();
}

void AfterDelayDo::Start() {
  if (!afterDelay) {
    engine().log().Warn("flow: \"" + gameObject().name() + "\" has a delayed event with no event to raise");
    return;
  }
  // The lambda captures this copy of the pointer and not the component, so the delayed call needs
  // nothing from an object that may be gone by then.
  std::shared_ptr<eng::Event> event = afterDelay;
  eng::Tweens::Of(engine()).DelayedCall(delay, [event] { event->Invoke(); });
}

void DeactivateObjects::Deactivate() {
  for (const auto& h : deativateObjects)
    if (eng::GameObject* o = h.Get()) o->SetActive(false);
}

void GotoMenu::GotoMenuNow() {
  if (AdManager* ads = adManager.Get()) ads->DestroyAllAds();
  engine().LoadScene(kMenuSceneName);
}

void SetFramerate::Start() {
  if (targetFramerate > 0)
    engine().clock().targetFrameRate = targetFramerate;
  else
    engine().log().Warn("flow: frame rate " + std::to_string(targetFramerate) + " is not above 0; kept " +
                        std::to_string(engine().clock().targetFrameRate));
  SetEnabled(false);
}

void DisableWithoutInternet::Start() {
  if (eng::Device::Of(engine()).internetReachability() == eng::NetworkReachability::NotReachable)
    gameObject().SetActive(false);
  SetEnabled(false);
}

}  // namespace rf
