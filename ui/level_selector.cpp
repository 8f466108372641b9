/*
 * Builds the menu's level buttons once at start and decides what a press does. Start chooses a
 * playable or a locked button for each level index, and both kinds are made by MakeCopy from their
 * own template. Pressing a playable one goes through LoadLevel, which stores the level and then
 * loads the game scene; a locked one traces the press and opens the notice.
 */
#include "ui/level_selector.h"

#include <algorithm>
#include <charconv>

#include "engine/prefs/preferences.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/game_manager.h"
#include "game/pref_keys.h"
#include "game/savegame.h"
#include "ui/screen_flow.h"

namespace rf {

std::string LevelButtonName(std::string_view label) { return "level " + std::string(label); }

LockedNotice LockedNoticeFor(std::string_view label) {
  return {"Level " + std::string(label) + " is locked", "Play on to reach it."};
}

// The stored value is a zero-based index and counts as playable itself, so the default 0 opens
// level 1. With unlocked = 2 and last = 9, three buttons are playable and seven locked. Labels are
// one higher than the index.
void LevelSelector::Start() {
  const int unlocked = PreferencesOf(engine()).GetInt(prefs::LevelsUnlocked, 0);
  const int last = GameManager::GetLastLevelIndex();
  int playable = 0;
  for (int id = 0; id <= last; ++id) {
    const std::string label = std::to_string(id + 1);
    if (id <= unlocked || cheatUnlockAll) {
      AddLevelButton(id, label);
      ++playable;
    } else {
      AddLevelButtonLocked(label);
    }
  }
  engine().trace().Emit("selector", {{"playable", playable}, {"locked", last + 1 - playable}});
}

namespace {

// Gives null after a warning when the template or the panel is missing; both callers then return
// without a button, though Start still counts the level in its trace.
eng::GameObject* MakeCopy(eng::Engine& e, const eng::Template& tmpl, const eng::ObjectHandle& panel,
                          const std::string& name) {
  eng::GameObject* parent = panel.Get();
  if (!tmpl || !parent) {
    e.log().Warn("selector: no button template or panel for " + name);
    return nullptr;
  }
  eng::GameObject& copy = e.Instantiate(tmpl, {}, {}, &parent->transform(), LevelButtonName(name));
  // A canvas element sits by its anchored position, not where Instantiate put it.
  copy.transform().SetLocalPosition({});
  return &copy;
}

}  // namespace

void LevelSelector::AddLevelButton(int id, const std::string& name) {
  eng::GameObject* copy = MakeCopy(engine(), levelButtonTemplate, targetPanel, name);
  if (!copy) return;
  if (auto* button = copy->GetComponentInChildren<eng::Button>(true)) {
    // The listener holds a reference that can read empty instead of this, so a press after the
    // selector is gone does nothing.
    auto self = eng::RefOf(this);
    button->onClick.AddListener([self, id] {
      if (auto* s = self.Get()) s->LoadLevel(id);
    });
  }
  if (auto* text = copy->GetComponentInChildren<eng::Text>(true)) text->SetText(name);
}

void LevelSelector::AddLevelButtonLocked(const std::string& name) {
  eng::GameObject* copy = MakeCopy(engine(), levelButtonLockedTemplate, targetPanel, name);
  if (!copy) return;
  auto* button = copy->GetComponentInChildren<eng::Button>(true);
  if (!button) return;
  // The listener captures copies of what it needs and does not touch the selector. The engine is
  // held as a plain pointer, so it must outlive the button.
  auto notice = notificationManager;
  eng::Engine* e = &engine();
  int label = 0;  // the trace names the level by its index
  // Label "7" gives index 6. A label that does not start with a number leaves 0, which is traced
  // as -1.
  std::from_chars(name.data(), name.data() + name.size(), label);
  const int level = label - 1;
  button->onClick.AddListener([notice, e, name, level] {
    e->trace().Emit("notice", {{"level", level}});
    const LockedNotice words = LockedNoticeFor(name);
    if (auto* n = notice.Get()) n->Open(words.title, words.text);
  });
}

void LevelSelector::LoadLevel(int id) {
  // An index outside the catalogue is pulled to the nearest valid level before it is stored. The
  // store comes before the scene load, so the choice is in place when the scene starts.
  const int level = std::clamp(id, 0, GameManager::GetLastLevelIndex());
  PreferencesOf(engine()).SetInt(prefs::CurrentLevel, level);
  engine().LoadScene(kGameSceneName);
}

// Leaves CurrentLevel as it is, unlike LoadLevel.
void LevelSelector::gotoMain() { engine().LoadScene(kGameSceneName); }

}  // namespace rf
