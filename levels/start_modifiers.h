#pragma once
// The start modifiers a level can list: each reshapes or animates the four
// player arms once at level start. The catalogue only needs their names and
// entry points; the bodies (start_modifiers.cpp) drive the arm component.
#include <array>

#include "engine/core/math.h"
#include "levels/level.h"

namespace rf {

// The shared loops: SetRelativeSize / SetOffset on every arm in index order.
void MakeLongHelper(const PlayerArms& players, eng::Vec3 length);
void OffsetHelper(const PlayerArms& players, eng::Vec3 length);

// Entry points, one per modifier. Each gets all four arms in their fixed order,
// whether or not the level activates them.
namespace start_modifier_fns {
void EnableCannon(const PlayerArms& players);
void MakeLongShort(const PlayerArms& players);
void MakeLong(const PlayerArms& players);
void MakeLonger(const PlayerArms& players);
void MakeWide(const PlayerArms& players);
void OffsetLong(const PlayerArms& players);
void OffsetLongTop(const PlayerArms& players);
void MoveInOut(const PlayerArms& players);
void MoveInOutLittle(const PlayerArms& players);
void MoveLeftRight(const PlayerArms& players);
void MoveLeftRightOffset(const PlayerArms& players);
void MoveDiagonal(const PlayerArms& players);
void MoveInOutRotate(const PlayerArms& players);
}  // namespace start_modifier_fns

// The modifiers as the catalogue lists them.
namespace modifiers {
inline constexpr Level::OnStart EnableCannon{"EnableCannon", &start_modifier_fns::EnableCannon};
inline constexpr Level::OnStart MakeLongShort{"MakeLongShort", &start_modifier_fns::MakeLongShort};
inline constexpr Level::OnStart MakeLong{"MakeLong", &start_modifier_fns::MakeLong};
inline constexpr Level::OnStart MakeLonger{"MakeLonger", &start_modifier_fns::MakeLonger};
inline constexpr Level::OnStart MakeWide{"MakeWide", &start_modifier_fns::MakeWide};
inline constexpr Level::OnStart OffsetLong{"OffsetLong", &start_modifier_fns::OffsetLong};
inline constexpr Level::OnStart OffsetLongTop{"OffsetLongTop", &start_modifier_fns::OffsetLongTop};
inline constexpr Level::OnStart MoveInOut{"MoveInOut", &start_modifier_fns::MoveInOut};
inline constexpr Level::OnStart MoveInOutLittle{"MoveInOutLittle", &start_modifier_fns::MoveInOutLittle};
inline constexpr Level::OnStart MoveLeftRight{"MoveLeftRight", &start_modifier_fns::MoveLeftRight};
inline constexpr Level::OnStart MoveLeftRightOffset{"MoveLeftRightOffset",
                                                    &start_modifier_fns::MoveLeftRightOffset};
inline constexpr Level::OnStart MoveDiagonal{"MoveDiagonal", &start_modifier_fns::MoveDiagonal};
inline constexpr Level::OnStart MoveInOutRotate{"MoveInOutRotate", &start_modifier_fns::MoveInOutRotate};

// All thirteen, in a fixed order.
inline constexpr std::array<Level::OnStart, 13> kAll{
    EnableCannon,        MakeLongShort, MakeLong,       MakeLonger,      MakeWide,
    OffsetLong,          OffsetLongTop, MoveInOut,      MoveInOutLittle, MoveLeftRight,
    MoveLeftRightOffset, MoveDiagonal,  MoveInOutRotate};

// True for the modifiers that set the arms sliding (they stop the arms' turning).
constexpr bool Slides(const Level::OnStart& modifier) {
  return modifier.fn == MoveInOut.fn || modifier.fn == MoveInOutLittle.fn ||
         modifier.fn == MoveLeftRight.fn || modifier.fn == MoveLeftRightOffset.fn ||
         modifier.fn == MoveDiagonal.fn || modifier.fn == MoveInOutRotate.fn;
}
}  // namespace modifiers

// True when the level lists this modifier (by entry point).
bool HasModifier(const Level& level, const Level::OnStart& modifier);

}  // namespace rf
