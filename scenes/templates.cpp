#include "scenes/templates.h"

#include <array>
#include <cmath>

#include "arena/destroy_on_touch.h"
#include "arena/moving_obstacle.h"
#include "arena/obstacle_enemy.h"
#include "arena/piece_life.h"
#include "engine/physics/physics.h"
#include "engine/render/shape_renderer.h"
#include "engine/tween/tween.h"
#include "levels/tags.h"
#include "scenes/object_names.h"
#include "scenes/sounds.h"

namespace rf::scene {

namespace {

eng::Vec2 Polar(float radius, float degrees) {
  float a = degrees * eng::kDegToRad;
  // 0 degrees along +z, 90 along +x: a positive turn about +y.
  return {radius * std::sin(a), radius * std::cos(a)};
}

PieceLife& Piece(eng::GameObject& o, char letter, const char* name) {
  o.SetName(name);
  o.SetLayer(kLayerPieces);
  auto& s = o.AddComponent<PieceLife>();
  s.letter = letter;
  return s;
}

void Ring(eng::GameObject& o, float inner, float outer, float half) {
  o.AddComponent<eng::ShapeRenderer>().SetRingSegment(inner, outer, -half, half);
}

void RingCollider(eng::GameObject& o, float inner, float outer, float half) {
  o.AddComponent<eng::CompoundCollider>(eng::CompoundCollider::AnnularSector(inner, outer, -half, half));
}

// A child drawn at a point of the piece's local plane.
eng::GameObject& ChildAt(eng::GameObject& parent, const char* name, eng::Vec3 local) {
  eng::GameObject& c = parent.engine().CreateObject(name, &parent.transform());
  c.transform().SetLocalPosition(local);
  return c;
}

}  // namespace

eng::Template PlainRing() {
  return [](eng::GameObject& o) {
    Piece(o, 'w', "ring");
    Ring(o, kRingInner, kRingOuter, kRingHalfAngle);
    RingCollider(o, kRingInner, kRingOuter, kRingHalfAngle);
  };
}

eng::Template BreakableRing() {
  return [](eng::GameObject& o) {
    Piece(o, 'b', "breakable ring");
    Ring(o, kRingInner, kRingOuter, kRingHalfAngle);
    RingCollider(o, kRingInner, kRingOuter, kRingHalfAngle);
  };
}

eng::Template LinePiece() {
  return [](eng::GameObject& o) {
    Piece(o, 'l', "line");
    eng::GameObject& bar = ChildAt(o, "line bar", {0, 0, kPieceMid});
    bar.AddComponent<eng::ShapeRenderer>().SetRectangle(4.4f, 0.26f);
    o.AddComponent<eng::BoxCollider>(eng::Vec2{4.4f, 0.26f}, eng::Vec2{0, kPieceMid});
  };
}

eng::Template ThickRing() {
  return [](eng::GameObject& o) {
    Piece(o, 't', "thick ring");
    Ring(o, kRingInner - 0.6f, kRingOuter, kRingHalfAngle);
    RingCollider(o, kRingInner - 0.6f, kRingOuter, kRingHalfAngle);
  };
}

eng::Template EdgyPiece() {
  return [](eng::GameObject& o) {
    Piece(o, 'e', "edgy");
    // A segment whose inner edge comes to a point toward the centre.
    std::array<eng::Vec2, 5> pts{Polar(kRingOuter, -kRingHalfAngle), Polar(kRingOuter, kRingHalfAngle),
                                 Polar(kRingInner, kRingHalfAngle), Polar(kRingInner - 0.75f, 0),
                                 Polar(kRingInner, -kRingHalfAngle)};
    o.AddComponent<eng::ShapeRenderer>().SetPolygon(pts);
    o.AddComponent<eng::PolygonCollider>(std::vector<eng::Vec2>(pts.begin(), pts.end()));
  };
}

eng::Template BallPiece() {
  return [](eng::GameObject& o) {
    Piece(o, 'c', "ball");
    constexpr float r = 0.7f;
    eng::GameObject& b = ChildAt(o, "ball body", {0, 0, kPieceMid});
    b.AddComponent<eng::ShapeRenderer>().SetBall(r);
    o.AddComponent<eng::CircleCollider>(r, eng::Vec2{0, kPieceMid});
  };
}

eng::Template PointyPiece() {
  return [](eng::GameObject& o) {
    Piece(o, 'p', "spike");
    std::array<eng::Vec2, 3> pts{Polar(kRingOuter, -14), Polar(kRingOuter, 14), Polar(kRingInner - 0.9f, 0)};
    o.AddComponent<eng::ShapeRenderer>().SetPolygon(pts);
    o.AddComponent<eng::PolygonCollider>(std::vector<eng::Vec2>(pts.begin(), pts.end()));
  };
}

eng::Template KillBallRing() {
  return [](eng::GameObject& o) {
    // Its row does not count toward the level: its suck-in is not scored.
    Piece(o, 's', "kill-ball ring").reportSuckIn = false;
    // Two thin arcs read as a different piece at a glance.
    eng::GameObject& outer = ChildAt(o, "arc outer", {});
    outer.AddComponent<eng::ShapeRenderer>().SetRingSegment(kRingOuter - 0.3f, kRingOuter, -kRingHalfAngle,
                                                            kRingHalfAngle);
    eng::GameObject& inner = ChildAt(o, "arc inner", {});
    inner.AddComponent<eng::ShapeRenderer>().SetRingSegment(kRingInner, kRingInner + 0.3f, -kRingHalfAngle,
                                                            kRingHalfAngle);
    for (float a : {-14.0f, 0.0f, 14.0f}) {
      eng::Vec2 p = Polar((kRingInner + kRingOuter) * 0.5f, a);
      ChildAt(o, "stud", {p.x, 0, p.y}).AddComponent<eng::ShapeRenderer>().SetDisc(0.14f, 16);
    }
    RingCollider(o, kRingInner, kRingOuter, kRingHalfAngle);
    // The balls set off as the ring is sucked in: the player sees where they
    // come from and has the whole flight to turn a piece into their way.
    auto spawner = eng::RefOf(&o.AddComponent<KillBallSpawner>());
    o.GetComponent<PieceLife>()->onSuckIn.AddListener([spawner] {
      if (auto* k = spawner.Get()) k->SpawnKillBalls();
    });
  };
}

eng::Template UnbreakableRing() {
  return [](eng::GameObject& o) {
    Piece(o, 'u', "unbreakable ring");
    o.AddTag(Tag::Unbreakable);
    Ring(o, kRingInner, kRingOuter, kRingHalfAngle);
    RingCollider(o, kRingInner, kRingOuter, kRingHalfAngle);
  };
}

eng::Template EnemyPiece() {
  return [](eng::GameObject& o) {
    Piece(o, 'a', names::kEnemy.data());
    o.AddTag(Tag::DontColor);
    eng::GameObject& body = ChildAt(o, "enemy body", {0, 0, kPieceMid});
    auto& r = body.AddComponent<eng::ShapeRenderer>();
    std::array<eng::Vec2, 8> star{};
    for (int i = 0; i < 8; ++i) star[static_cast<std::size_t>(i)] = Polar(i % 2 ? 0.58f : 0.95f, 45.0f * static_cast<float>(i));
    r.SetPolygon(star);  // drawn as its convex hull: an octagon with points
    r.SetColor({0.85f, 0.15f, 0.2f, 1});
    eng::GameObject& eye = ChildAt(o, "enemy eye", {0, 0.05f, kPieceMid});
    auto& e = eye.AddComponent<eng::ShapeRenderer>();
    e.SetDisc(0.28f, 20);
    e.SetColor({1, 1, 1, 1});
    o.AddComponent<eng::CircleCollider>(0.85f, eng::Vec2{0, kPieceMid});
    o.AddComponent<ObstacleEnemy>().obstacleTemplate = EnemyRing();
  };
}

eng::Template EnemyRing() {
  return [](eng::GameObject& o) {
    // Not scored: the level counts the enemy, not what it adds.
    Piece(o, 'w', "enemy ring").reportSuckIn = false;
    o.AddTag(Tag::DontColor);
    // Built at twice a wave piece's spawn size, so that the enemy's halving
    // lets it come in from the rim like any wave.
    o.transform().SetLocalScale({4, 6, 4});
    Ring(o, kRingInner, kRingOuter, kRingHalfAngle);
    o.GetComponent<eng::ShapeRenderer>()->SetColor({0.85f, 0.3f, 0.33f, 1});
    RingCollider(o, kRingInner, kRingOuter, kRingHalfAngle);
  };
}

eng::Template MovingRing() {
  return [](eng::GameObject& o) {
    Piece(o, 'm', "moving ring");
    Ring(o, kRingInner, kRingOuter, kRingHalfAngle);
    // A notch of arrows marks it as one that swings.
    std::array<eng::Vec2, 3> arrow{Polar(kRingOuter + 0.4f, -5), Polar(kRingOuter + 0.4f, 5),
                                   Polar(kRingOuter + 0.08f, 0)};
    ChildAt(o, "moving mark", {}).AddComponent<eng::ShapeRenderer>().SetPolygon(arrow);
    RingCollider(o, kRingInner, kRingOuter, kRingHalfAngle);
    o.AddComponent<MovingObstacle>();
  };
}

eng::Template KillBall() {
  return [](eng::GameObject& o) {
    o.SetName("kill ball");
    o.AddTag(Tag::KillBall);
    o.SetLayer(kLayerBalls);
    auto& r = o.AddComponent<eng::ShapeRenderer>();
    r.SetBall(0.45f);
    r.SetColor({0.95f, 0.2f, 0.25f, 1});
    o.AddComponent<eng::Rigidbody>();
    o.AddComponent<eng::CircleCollider>(0.45f);
    auto& d = o.AddComponent<DestroyOnTouch>();
    d.soundOnDestroy = sounds::Destruction();
    d.burstTemplate = Burst({0.95f, 0.2f, 0.25f, 1});
    o.AddComponent<PlayerKillBall>();
    // Long enough to cross from its spawn point (23 units out at 3 units a
    // second) to the arms, with time to spare for a pause.
    o.AddComponent<DestroyOutOfScreen>().maxAliveTime = kKillBallLifetime;
  };
}

eng::Template CannonBall() {
  return [](eng::GameObject& o) {
    o.SetName("cannon ball");
    o.SetLayer(kLayerBalls);
    auto& r = o.AddComponent<eng::ShapeRenderer>();
    r.SetBall(0.35f);
    r.SetColor({0.15f, 0.15f, 0.2f, 1});
    o.AddComponent<eng::Rigidbody>();
    o.AddComponent<eng::CircleCollider>(0.35f);
    auto& c = o.AddComponent<rf::CannonBall>();
    c.soundOnDestroy = sounds::Destruction();
    c.burstTemplate = Burst({0.15f, 0.15f, 0.2f, 1});
    o.AddComponent<DestroyOutOfScreen>();
  };
}

eng::Template Burst(eng::Color color) {
  return [color](eng::GameObject& o) {
    o.SetName("burst");
    o.AddTag(Tag::Ignore);
    o.AddComponent<SelfDestruct>().delay = 0.3f;
    auto& tweens = eng::Tweens::Of(o.engine());
    constexpr int kBits = 7;
    for (int i = 0; i < kBits; ++i) {
      eng::GameObject& bit = ChildAt(o, "burst bit", {0, 0.6f, 0});
      auto& r = bit.AddComponent<eng::ShapeRenderer>();
      r.SetDisc(0.16f, 10);
      r.SetColor(color);
      eng::Vec2 out = Polar(1.1f, 360.0f / kBits * static_cast<float>(i) + 20.0f);
      tweens.MoveLocal(bit, {out.x, 0.6f, out.y}, 0.28f).SetEase(eng::Ease::OutCubic);
      tweens.Color(bit, {color.r, color.g, color.b, 0}, 0.28f).SetEase(eng::Ease::InQuad);
    }
  };
}

}  // namespace rf::scene
