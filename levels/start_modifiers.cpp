#include "levels/start_modifiers.h"

#include <algorithm>

#include "arena/player.h"
#include "engine/core/engine.h"

namespace rf {

namespace {

// Runs fn on the arm component of every arm, in index order.
template <class F>
void EachArm(const PlayerArms& players, F&& fn) {
  for (eng::GameObject* o : players)
    if (o)
      if (auto* p = o->GetComponent<Player>()) fn(*p);
}

}  // namespace

void MakeLongHelper(const PlayerArms& players, eng::Vec3 length) {
  EachArm(players, [&](Player& p) { p.SetRelativeSize(length); });
}

void OffsetHelper(const PlayerArms& players, eng::Vec3 length) {
  EachArm(players, [&](Player& p) { p.SetOffset(length); });
}

namespace start_modifier_fns {

void EnableCannon(const PlayerArms& players) {
  EachArm(players, [](Player& p) { p.SetIsCannon(); });
}

void MakeLongShort(const PlayerArms& players) { MakeLongHelper(players, {0, 0, 1.5f}); }

void MakeLong(const PlayerArms& players) { MakeLongHelper(players, {0, 0, 3}); }

void MakeLonger(const PlayerArms& players) { MakeLongHelper(players, {0, 0, 5}); }

void MakeWide(const PlayerArms& players) {
  // Widen by 3, then shift half of that back, so the arm widens about its middle.
  MakeLongHelper(players, {3, 0, 0});
  EachArm(players, [](Player& p) { p.SetOffset({-1.5f, 0, 0}); });
}

void OffsetLong(const PlayerArms& players) { OffsetHelper(players, {0, 0, 6}); }

void OffsetLongTop(const PlayerArms& players) {
  if (players[0])
    if (auto* p = players[0]->GetComponent<Player>()) p->SetOffset({0, 6, 0});
}

void MoveInOut(const PlayerArms& players) {
  EachArm(players, [](Player& p) { p.SetMovingInOut({0, 0, 5}); });
}

void MoveInOutLittle(const PlayerArms& players) {
  EachArm(players, [](Player& p) { p.SetMovingInOut({0, 0, 3}); });
}

void MoveLeftRight(const PlayerArms& players) {
  EachArm(players, [](Player& p) {
    p.SetOffset({-4, 0, 0});
    p.SetMovingInOut({8, 0, 0});
  });
}

void MoveLeftRightOffset(const PlayerArms& players) {
  EachArm(players, [](Player& p) {
    p.SetOffset({-4, 0, 3});
    p.SetMovingInOut({8, 0, 0});
  });
}

void MoveDiagonal(const PlayerArms& players) {
  // The slide's target is fixed before the outward shift, so it lies 6 units
  // back along the arm from where the arm ends up.
  EachArm(players, [](Player& p) {
    p.SetOffset({-4, 0, 0});
    p.SetMovingInOut({8, 0, 0});
  });
  OffsetLong(players);
}

void MoveInOutRotate(const PlayerArms& players) {
  EachArm(players, [](Player& p) { p.SetMovingInOutRotate({0, 0, 5}, 100); });
}

}  // namespace start_modifier_fns

bool HasModifier(const Level& level, const Level::OnStart& modifier) {
  if (!level.onStart) return false;
  return std::any_of(level.onStart->begin(), level.onStart->end(),
                     [&](const Level::OnStart& m) { return m.fn == modifier.fn; });
}

}  // namespace rf
