#pragma once
// The small components the screens are wired from: each raises an event at
// one moment (first start, start of a screen, a touch, the back key, a delay)
// or does one fixed thing (switch objects off, go to the menu, set the frame
// rate). The listeners are connected where the scene is built.
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/event.h"

namespace rf {

class AdManager;

// The scene names the flow loads.
inline constexpr const char* kGameSceneName = "Game";
inline constexpr const char* kMenuSceneName = "Menu";

// Raises onFirstStart on the very first start of the app (until a wipe).
class OnFirstStart : public eng::Component {
 public:
  eng::Event onFirstStart;
  void Start() override;
};

// Raises onStartIOS on an iPhone or macOS player, onStartAndroid anywhere else.
class OnPlatformStart : public eng::Component {
 public:
  eng::Event onStartAndroid;
  eng::Event onStartIOS;
  void Start() override;
};

// Raises onStart once before the first frame.
class OnStart : public eng::Component {
 public:
  eng::Event onStart;
  void Start() override;
};

// Raises its events before the first frame and at every enabling and disabling.
class OnState : public eng::Component {
 public:
  eng::Event onStart;
  eng::Event whenEnabled;
  eng::Event whenDisabled;
  void Start() override { onStart.Invoke(); }
  void OnEnable() override { whenEnabled.Invoke(); }
  void OnDisable() override { whenDisabled.Invoke(); }
};

// Raises OnFirstTouchedScreen at the first touch that begins or ends at
// least `delay` seconds after the component was enabled, then switches
// itself off; a held finger does not count until it is lifted.
class OnTouchedScreen : public eng::Component {
 public:
  float delay = 0;
  eng::Event OnFirstTouchedScreen;
  double activeSince = 0;
  void OnEnable() override;
  void Update() override;
};

// Raises onBackPress at every release of the back key. On a desktop the
// escape key is the back key, so this answers on every platform.
class OnAndroidBackPress : public eng::Component {
 public:
  eng::Event onBackPress;
  void Update() override;
};

// Raises afterDelay `delay` seconds after its start, even if its object has
// been switched off or removed meanwhile: the call belongs to no object, and
// only a reset of every delayed call drops it. The event is the scene's, and
// is shared so that it outlives this component.
class AfterDelayDo : public eng::Component {
 public:
  float delay = 0;
  std::shared_ptr<eng::Event> afterDelay;
  void Start() override;
};

// Switches its objects off, in order.
class DeactivateObjects : public eng::Component {
 public:
  std::vector<eng::ObjectHandle> deativateObjects;
  void Deactivate();
};

// Leaves for the level selector, releasing any advert on screen first.
class GotoMenu : public eng::Component {
 public:
  eng::Ref<AdManager> adManager;
  void GotoMenuNow();
};

// Asks the engine for a frame rate once.
class SetFramerate : public eng::Component {
 public:
  int targetFramerate = 60;
  void Start() override;
};

// Switches its object off when the device has no internet connection.
class DisableWithoutInternet : public eng::Component {
 public:
  void Start() override;
};

}  // namespace rf
