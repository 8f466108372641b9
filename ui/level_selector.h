#pragma once
// The level selector of the menu: one button per level, in level order.
// Levels up to the highest unlocked one start the game scene there; the
// others only open a notice.
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace eng {
class NotificationPopup;
}

namespace rf {

// The object name of the button labelled `label` ("level 7"), locked or not:
// what a scenario presses.
std::string LevelButtonName(std::string_view label);
// What the notice says about a locked level.
struct LockedNotice {
  std::string title, text;
};
LockedNotice LockedNoticeFor(std::string_view label);

class LevelSelector : public eng::Component {
 public:
  eng::Ref<eng::NotificationPopup> notificationManager;
  eng::ObjectHandle targetPanel;
  eng::Template levelButtonTemplate;        // holds a button and a text
  eng::Template levelButtonLockedTemplate;  // holds a button
  bool cheatUnlockAll = false;

  void Start() override;
  void AddLevelButton(int id, const std::string& name);
  void AddLevelButtonLocked(const std::string& name);
  void LoadLevel(int id);
  void gotoMain();  // NOLINT: the scene binds it by this name
};

}  // namespace rf
