#pragma once
// A whole "Game" scene in memory, driven frame by frame at 60 frames a second.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/device/device.h"
#include "engine/physics/physics.h"
#include "engine/prefs/preferences.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "game/savegame.h"
#include "scenes/game_scene.h"

namespace rf::testing {

class GameFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  // Starts a run: the stored preferences survive between Boot calls (a restart).
  void Boot(int level = -1) {
    engine.reset();
    engine = std::make_unique<eng::Engine>();
    if (!prefs) prefs = std::make_shared<eng::MemoryPreferences>();
    if (level >= 0) prefs->SetInt("CurrentLevel", level);
    engine->SetContext<eng::Preferences>(prefs);
    engine->log().SetEcho(false);
    events.clear();
    engine->trace().SetSink([this](std::string_view ev, std::span<const eng::TraceField> fields) {
      std::string line(ev);
      for (auto& f : fields) {
        line += " ";
        line += f.key;
        if (auto* i = std::get_if<std::int64_t>(&f.value)) {
          line += '=';
          line += std::to_string(*i);
        }
        if (auto* s = std::get_if<std::string>(&f.value)) {
          line += '=';
          line += *s;
        }
      }
      events.push_back(line);
    });
    auto& device = eng::Device::Of(*engine);
    device.useHapticDevice = false;
    device.dryRun = true;
    device.onVibrate = [this](bool) { events.push_back("vibrate"); };
    if (beforeScene) beforeScene(*engine);
    scene::RegisterScenes(*engine);
    engine->LoadSceneNow("Game");
    Frame();
  }

  // Runs on each booted engine before its scene loads (settings of a test).
  std::function<void(eng::Engine&)> beforeScene;

  GameManager& gm() { return *engine->FindComponent<GameManager>(); }
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine->Frame(kDt);
  }
  void Seconds(float s) { Frame(static_cast<int>(s * 60.0f + 0.5f)); }
  bool Press(const std::string& name) {
    bool ok = eng::UISystem::Of(*engine).Press(name);
    Frame();
    return ok;
  }
  // Leaves the start screen (and, on the first level, the hint) and plays.
  void StartPlaying() {
    ASSERT_TRUE(Press("start"));
    if (gm().GetCurrentLevel() == 0) {
      ASSERT_TRUE(Press("hint"));
    }
    ASSERT_TRUE(gm().enabled());
  }
  // Frames until pred holds, at most maxSeconds of game time; false if it never did.
  template <class P>
  bool FramesUntil(P&& pred, float maxSeconds = 30) {
    double end = engine->time() + maxSeconds;
    while (!pred()) {
      if (engine->time() > end) {
        ADD_FAILURE() << "condition not reached within " << maxSeconds << " s";
        return false;
      }
      Frame();
    }
    return true;
  }
  // Arms that nothing can touch, for tests of everything but death.
  void DisarmArms() {
    for (int i = 0; i < 4; ++i)
      if (auto* a = engine->FindObject("arm " + std::to_string(i)))
        if (auto* c = a->GetComponent<eng::Collider>()) c->SetEnabled(false);
  }
  // Events of this name.
  int Count(std::string_view name) const {
    int n = 0;
    for (auto& e : events) {
      if (e.rfind(name, 0) == 0 && (e.size() == name.size() || e[name.size()] == ' ')) ++n;
    }
    return n;
  }
  eng::GameObject& World() { return *engine->FindObject("world"); }

  void TearDown() override { engine.reset(); }

  std::shared_ptr<eng::Preferences> prefs;  // a test may put in a store of its own
  std::unique_ptr<eng::Engine> engine;
  std::vector<std::string> events;
};

}  // namespace rf::testing
