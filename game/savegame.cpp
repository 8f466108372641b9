/*
 * Keeps one save object per engine: the first to awake survives scene loads, and a later copy
 * destroys its own game object.
 */
#include "game/savegame.h"

#include "engine/prefs/preferences.h"

namespace rf {

namespace {
struct SaveStatics {
  eng::Ref<Savegame> save;
};
}  // namespace

Savegame* Savegame::Save(eng::Engine& engine) { return engine.Context<SaveStatics>().save.Get(); }

void Savegame::Awake() {
  auto& statics = engine().Context<SaveStatics>();
  if (Savegame* existing = statics.save.Get(); existing && existing != this) {
    engine().Destroy(gameObject());
    return;
  }
  statics.save = eng::RefOf(this);
  engine().DontDestroyOnLoad(gameObject());
}

eng::Preferences& PreferencesOf(eng::Engine& engine) {
  if (auto* p = engine.FindContext<eng::Preferences>()) return *p;
  auto mem = std::make_shared<eng::MemoryPreferences>();
  // The context keeps the store alive after this function returns and hands the same one to later
  // calls.
  engine.SetContext<eng::Preferences>(mem);
  return *mem;
}

}  // namespace rf
