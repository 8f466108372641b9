#pragma once
// Object templates of the arena: the eleven pieces, the balls, and the sizes
// the scene is laid out with.
#include "engine/core/engine.h"

namespace rf::scene {

// Layers.
inline constexpr int kLayerPieces = 0;
inline constexpr int kLayerPlaySurface = 8;
inline constexpr int kLayerArms = 9;
inline constexpr int kLayerBalls = 10;

// Piece geometry at local scale 1 (pieces spawn at scale (2, 3, 2) and
// shrink toward 0.3): a ring segment spans 44 degrees of its 45-degree sector.
inline constexpr float kRingInner = 5.5f;
inline constexpr float kRingOuter = 6.3f;
// Where balls, spikes and enemies sit in their sector.
inline constexpr float kPieceMid = 5.9f;
inline constexpr float kRingHalfAngle = 22.0f;

// Arms: a bar one unit long at scale 1, centred on its pivot, standing where
// every piece passes before its suck-in (a piece's inner edge is at about
// 2.9 units then); breakers further out, so a gap they cut reaches the arms.
// The level modifiers move arms by up to 6 units and lengthen them by up to
// 5: that still keeps them inside the 11 units at which pieces appear.
inline constexpr float kArmDistance = 3.1f;
// The arms stand in a frame of half the world's scale, so that the level
// modifiers' shifts and slides (in the arm's own units) move them half as far
// in the world: a sliding arm then never leaves the ring of pieces' path so
// far that a full ring meets it before a cannon can open it.
inline constexpr float kArmFrameScale = 0.5f;
inline constexpr float kArmWidth = 0.6f;
inline constexpr float kArmLength = 1.0f;
inline constexpr float kBreakerDistance = 5.0f;
inline constexpr float kBreakerWidth = 0.7f;
inline constexpr float kBreakerLength = 1.4f;
// Kill balls live this long (seconds) before they fade out.
inline constexpr float kKillBallLifetime = 15.0f;
// The visible arena's rim.
inline constexpr float kArenaRadius = 13.2f;

eng::Template PlainRing();
eng::Template BreakableRing();
eng::Template LinePiece();
eng::Template ThickRing();
eng::Template EdgyPiece();
eng::Template BallPiece();
eng::Template PointyPiece();
eng::Template KillBallRing();
eng::Template UnbreakableRing();
eng::Template EnemyPiece();
// What the enemy adds: a plain ring that scores nothing.
eng::Template EnemyRing();
eng::Template MovingRing();
eng::Template KillBall();
eng::Template CannonBall();
// A short puff of small discs where a ball breaks.
eng::Template Burst(eng::Color color);

}  // namespace rf::scene
