#include "levels/start_modifiers.h"

#include <algorithm>

namespace rf {

// The bodies reach each arm's player component; until that component exists
// they leave the arms as they are.
namespace start_modifier_fns {

void EnableCannon(const PlayerArms& /*players*/) {
  // Every arm: SetIsCannon.
}

void MakeLongShort(const PlayerArms& /*players*/) {
  // Every arm: SetRelativeSize (0, 0, 1.5).
}

void MakeLong(const PlayerArms& /*players*/) {
  // Every arm: SetRelativeSize (0, 0, 3).
}

void MakeLonger(const PlayerArms& /*players*/) {
  // Every arm: SetRelativeSize (0, 0, 5).
}

void MakeWide(const PlayerArms& /*players*/) {
  // Every arm: SetRelativeSize (3, 0, 0); then every arm: SetOffset (-1.5, 0, 0).
}

void OffsetLong(const PlayerArms& /*players*/) {
  // Every arm: SetOffset (0, 0, 6).
}

void OffsetLongTop(const PlayerArms& /*players*/) {
  // Arm 0 only: SetOffset (0, 6, 0).
}

void MoveInOut(const PlayerArms& /*players*/) {
  // Every arm: SetMovingInOut (0, 0, 5).
}

void MoveInOutLittle(const PlayerArms& /*players*/) {
  // Every arm: SetMovingInOut (0, 0, 3).
}

void MoveLeftRight(const PlayerArms& /*players*/) {
  // Per arm: SetOffset (-4, 0, 0), then SetMovingInOut (8, 0, 0).
}

void MoveLeftRightOffset(const PlayerArms& /*players*/) {
  // Per arm: SetOffset (-4, 0, 3), then SetMovingInOut (8, 0, 0).
}

void MoveDiagonal(const PlayerArms& /*players*/) {
  // Per arm: SetOffset (-4, 0, 0), SetMovingInOut (8, 0, 0); then OffsetLong.
}

void MoveInOutRotate(const PlayerArms& /*players*/) {
  // Every arm: SetMovingInOutRotate ((0, 0, 5), 100).
}

}  // namespace start_modifier_fns

bool HasModifier(const Level& level, const Level::OnStart& modifier) {
  if (!level.onStart) return false;
  return std::any_of(level.onStart->begin(), level.onStart->end(),
                     [&](const Level::OnStart& m) { return m.fn == modifier.fn; });
}

}  // namespace rf
