#pragma once
// The start modifiers a level can list, each a named set of numbers for the
// arms (see StartModifier in level.h). Lengths, shifts and slides are in the
// arm's own units, which the arms' frame halves on screen.
#include <array>

#include "levels/level.h"

namespace rf {

namespace modifiers {
using Kind = StartModifier::Kind;

inline constexpr StartModifier EnableCannon{.name = "EnableCannon", .kind = Kind::Cannon};
inline constexpr StartModifier MakeLongShort{.name = "MakeLongShort", .kind = Kind::Grow, .size = {0, 0, 1.5f}};
inline constexpr StartModifier MakeLong{.name = "MakeLong", .kind = Kind::Grow, .size = {0, 0, 3}};
inline constexpr StartModifier MakeLonger{.name = "MakeLonger", .kind = Kind::Grow, .size = {0, 0, 5}};
// Widens by 3 and shifts half of that back, so the arm widens about its middle.
inline constexpr StartModifier MakeWide{
    .name = "MakeWide", .kind = Kind::Grow, .size = {3, 0, 0}, .shift = {-1.5f, 0, 0}};
inline constexpr StartModifier OffsetLong{.name = "OffsetLong", .kind = Kind::Shift, .shift = {0, 0, 6}};
inline constexpr StartModifier OffsetLongTop{
    .name = "OffsetLongTop", .kind = Kind::Shift, .shift = {0, 6, 0}, .firstArmOnly = true};
inline constexpr StartModifier MoveInOut{.name = "MoveInOut", .kind = Kind::Slide, .slide = {0, 0, 5}};
inline constexpr StartModifier MoveInOutLittle{.name = "MoveInOutLittle", .kind = Kind::Slide, .slide = {0, 0, 3}};
// From 4 to the arm's left, 8 across to 4 to its right and back.
inline constexpr StartModifier MoveLeftRight{
    .name = "MoveLeftRight", .kind = Kind::Slide, .shift = {-4, 0, 0}, .slide = {8, 0, 0}};
inline constexpr StartModifier MoveLeftRightOffset{
    .name = "MoveLeftRightOffset", .kind = Kind::Slide, .shift = {-4, 0, 3}, .slide = {8, 0, 0}};
// The outward shift comes after the slide's target is fixed, so the arm slides
// from 6 out at its left to its plain line at its right: a diagonal.
inline constexpr StartModifier MoveDiagonal{.name = "MoveDiagonal",
                                            .kind = Kind::Slide,
                                            .shift = {-4, 0, 0},
                                            .slide = {8, 0, 0},
                                            .shiftAfter = {0, 0, 6}};
inline constexpr StartModifier MoveInOutRotate{
    .name = "MoveInOutRotate", .kind = Kind::SlideTurning, .slide = {0, 0, 5}, .turnRate = 100};

// All thirteen, in a fixed order.
inline constexpr std::array<StartModifier, 13> kAll{
    EnableCannon,        MakeLongShort, MakeLong,       MakeLonger,      MakeWide,
    OffsetLong,          OffsetLongTop, MoveInOut,      MoveInOutLittle, MoveLeftRight,
    MoveLeftRightOffset, MoveDiagonal,  MoveInOutRotate};

// True for the modifiers that set the arms sliding (they stop the arms' turning).
constexpr bool Slides(const StartModifier& modifier) {
  return modifier.kind == Kind::Slide || modifier.kind == Kind::SlideTurning;
}
}  // namespace modifiers

// True when the level lists this modifier.
bool HasModifier(const Level& level, const StartModifier& modifier);

}  // namespace rf
