// The game manager's spawn clock: one row of the level's grid at a time, and
// the pause control offered and pressed by itself when the app loses the focus.
#include "game/game_manager.h"

#include <cmath>
#include <string>

#include "arena/piece_life.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/ui/controls.h"
#include "levels/catalogue.h"
#include "levels/color_gen.h"
#include "levels/tags.h"

namespace rf {

// ----------------------------------------------------------- spawn clock

void GameManager::OnEnable() {
  // Enabled is playing: from now on the pause control is offered.
  if (!setUp) return;
  if (auto* b = buttonPause.Get()) b->SetActive(true);
}

void GameManager::Update() {
  float now = engine().sceneTime();
  CountRowsThatLeftTheField();
  // Another window or the phone's home screen took over: pause as the pause
  // control would, and wait for Resume.
  if (eng::Input::Of(engine()).focusLostThisFrame() && !paused && !levelComplete)
    if (auto* b = buttonPause.Get())
      if (b->activeInHierarchy())
        if (auto* button = b->GetComponent<eng::Button>()) button->onClick.Invoke();
  if (paused) {
    spawnCooldownTime = now + spawnWallDelaySecs;
    return;
  }
  if (!waitingForNextLevel && spawnCooldownTime < now) {
    spawnCooldownTime = now + spawnWallDelaySecs;
    SpawnPattern();
  }
}

void GameManager::SpawnPattern() {
  const Level& level = CurrentLevelRecord();
  if (wave >= level.Waves()) {
    waitingForNextLevel = true;
    return;
  }
  eng::GameObject* w = world.Get();
  const auto& templates = PieceTemplates(engine());
  eng::Color ring = colorGenerator ? colorGenerator->colorRings : eng::Color::White();
  eng::TracePairs spawned;
  CountedRow row{wave, {}};
  float angle = 0;
  for (int i = 0; i < kSectors; ++i, angle += rotOff) {
    PieceCode code = level.pattern[static_cast<std::size_t>(wave)][static_cast<std::size_t>(i)];
    if (code == piece::none) continue;
    auto it = templates.find(code);
    if (it == templates.end() || !it->second) {
      engine().log().Error("No template for piece code " + std::to_string(code));
      continue;
    }
    eng::GameObject& piece = engine().Instantiate(it->second, {0, -0.5f, 0}, eng::Quat::Identity(),
                                                  w ? &w->transform() : nullptr);
    piece.transform().SetLocalScale(eng::Scale(piece.transform().localScale(), {2, 3, 2}));
    piece.transform().SetLocalRotation(eng::Quat::AngleAxis(angle, eng::Vec3::Up()));
    bool unbreakable = piece.HasTag(Tag::Unbreakable);
    bool dontColor = piece.HasTag(Tag::DontColor);
    for (auto* r : piece.GetComponentsInChildren<eng::Renderer>()) {
      if (unbreakable)
        r->SetColor({0.2f, 0.2f, 0.2f, 1});
      else if (!dontColor)
        r->SetColor(ring);
    }
    if (fingerDown) ColorObstacle(piece.transform());
    if (auto* shrink = piece.GetComponent<PieceLife>()) shrink->wave = wave;
    if (code != piece::s && code != piece::a) row.pieces.push_back(piece.handle());
    spawned.emplace_back(i, std::string(1, PieceLetter(code)));
  }
  if (!row.pieces.empty()) countedRows.push_back(std::move(row));
  engine().trace().Emit("wave", {{"wave", wave}, {"pieces", std::move(spawned)}});
  ++wave;
}

}  // namespace rf
