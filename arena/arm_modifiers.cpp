#include "arena/arm_modifiers.h"

#include "arena/arm.h"

namespace rf {

namespace {

constexpr eng::Vec3 kNone{};

// Each arm's steps touch only that arm, so doing one arm fully before the next
// leaves the same arms as doing each step on all of them in turn.
void ApplyToArm(const StartModifier& m, Arm& arm) {
  using Kind = StartModifier::Kind;
  switch (m.kind) {
    case Kind::Cannon:
      arm.SetIsCannon();
      break;
    case Kind::Grow:
      arm.SetRelativeSize(m.size);
      if (m.shift != kNone) arm.SetOffset(m.shift);
      break;
    case Kind::Shift:
      arm.SetOffset(m.shift);
      break;
    case Kind::Slide:
      if (m.shift != kNone) arm.SetOffset(m.shift);
      arm.SetMovingInOut(m.slide);
      if (m.shiftAfter != kNone) arm.SetOffset(m.shiftAfter);
      break;
    case Kind::SlideTurning:
      arm.SetMovingInOutRotate(m.slide, m.turnRate);
      break;
  }
}

}  // namespace

void ApplyStartModifier(const StartModifier& modifier, const PlayerArms& arms) {
  const std::size_t count = modifier.firstArmOnly ? 1 : arms.size();
  for (std::size_t i = 0; i < count; ++i)
    if (arms[i])
      if (auto* arm = arms[i]->GetComponent<Arm>()) ApplyToArm(modifier, *arm);
}

void ApplyStartModifiers(const Level& level, const PlayerArms& arms) {
  if (!level.onStart) return;
  for (const StartModifier& modifier : *level.onStart) ApplyStartModifier(modifier, arms);
}

}  // namespace rf
