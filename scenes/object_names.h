#pragma once
// The names the game scene gives the objects and controls that are looked up
// by name from outside it: the built-in player (autoplay/) reads the field
// and taps the controls by these. Header-only and free of the scene's code,
// so that whoever looks things up depends on the names, not on the scene.
#include <string>
#include <string_view>

namespace rf::scene::names {

// Objects.
inline constexpr std::string_view kWorld = "world";    // the field: the pieces are its children
inline constexpr std::string_view kCannon = "cannon";  // an arm's barrel, a child of the arm
inline constexpr std::string_view kEnemy = "enemy";    // the red star piece
// The arms and the breakers, numbered from 0.
inline std::string Arm(int index) { return "arm " + std::to_string(index); }
inline std::string Breaker(int index) { return "breaker " + std::to_string(index); }

// Controls.
inline constexpr std::string_view kStart = "start";        // the start screen's play button
inline constexpr std::string_view kHint = "hint";          // the controls hint, tapped away
inline constexpr std::string_view kContinue = "continue";  // the level-completed panel
inline constexpr std::string_view kDecline = "decline";    // the revive offer's "no thanks"
inline constexpr std::string_view kRevive = "revive";      // the lose screen (and the offer's revive)
inline constexpr std::string_view kLevels = "levels";      // the start screen's way to the level selector
inline constexpr std::string_view kBack = "back";          // the level selector's way back to the game

}  // namespace rf::scene::names
