// The field as the player sees it: a piece that only turns about the centre
// and grows or shrinks evenly is seen by turning and scaling its outline,
// and must come out where a look at its corners in the world puts it, less
// the field's turn.
#include "autoplay/perception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "levels/tags.h"

namespace {

using namespace rf::autoplay;
using eng::Vec2;

struct Row {
  const char* what;
  float yaw;    // the field's turn
  float turn;   // the piece's, on the field
  float scale;  // the piece's on the ground
  int kind;     // 0 ring sector, 1 pointed polygon, 2 circle off the centre, 3 bar, 4 circle round the centre
};

void Build(eng::GameObject& o, int kind) {
  switch (kind) {
    case 0:
      o.AddComponent<eng::CompoundCollider>(eng::CompoundCollider::AnnularSector(4.2f, 5.1f, -22.5f, 22.5f));
      break;
    case 1:
      o.AddComponent<eng::PolygonCollider>(std::vector<Vec2>{{-1.9f, 4.6f}, {1.9f, 4.6f}, {1.6f, 3.9f}, {0, 3.2f}, {-1.6f, 3.9f}});
      break;
    case 2: o.AddComponent<eng::CircleCollider>(0.7f, Vec2{0, 4.6f}); break;
    case 3: o.AddComponent<eng::BoxCollider>(Vec2{4.4f, 0.26f}, Vec2{0, 4.6f}); break;
    default: o.AddComponent<eng::CircleCollider>(0.85f, Vec2{0.3f, 0.2f}); break;
  }
}

// Where a look at each collider's corners in the world puts the piece, on the field.
Polar InTheWorld(eng::GameObject& piece, float yaw) {
  std::vector<Vec2> pts;
  Polar shape;
  for (auto* c : piece.GetComponentsInChildren<eng::Collider>(true))
    if (c->enabled()) Merge(shape, SeenInWorld(*c, pts));
  shape.a0 -= yaw;
  shape.a1 -= yaw;
  return shape;
}

void ExpectSame(const Polar& seen, const Polar& world, const std::string& what) {
  ASSERT_TRUE(seen.valid) << what;
  EXPECT_NEAR(seen.r0, world.r0, 1e-5f * world.r1) << what;
  EXPECT_NEAR(seen.r1, world.r1, 1e-5f * world.r1) << what;
  EXPECT_EQ(seen.Full(), world.Full()) << what;
  // The same directions, and in the same turn: the plan compares them
  // from look to look and sorts pieces by them.
  EXPECT_NEAR(seen.a0, world.a0, 1e-3f) << what;
  EXPECT_NEAR(seen.a1, world.a1, 1e-3f) << what;
}

TEST(Perception, APieceTurnedAndScaledIsSeenWhereItsCornersAre) {
  const Row rows[] = {
      {"a sector as built", 0, 0, 2, 0},
      {"a sector across the world's half turn", 0, 178, 2, 0},
      {"a sector across the field's 0", 0, -10, 2, 0},
      {"a turned field, the sector across its 0", 97, 3, 1.3f, 0},
      {"a turned field, the sector across the world's half turn", 350, 192, 0.41f, 0},
      {"a polygon just short of a full turn", 33, 359, 1.7f, 1},
      {"a polygon across the world's half turn", 181, -1, 0.9f, 1},
      {"a circle off the centre", 270, 45, 1.8f, 2},
      {"a circle across the world's half turn", 10, 170, 1.1f, 2},
      {"a bar", 123, 300, 0.66f, 3},
      {"a circle round the centre", 64, 12, 1.5f, 4},
  };
  eng::Engine e;
  eng::GameObject& world = e.CreateObject("World");
  Perception seen;
  seen.reactionSeconds = 0;
  std::vector<eng::GameObject*> pieces;
  for (const Row& r : rows) {
    world.transform().SetLocalRotation(eng::Quat::AngleAxis(r.yaw, eng::Vec3::Up()));
    const float yaw = world.transform().eulerAngles().y;
    seen.Forget();
    eng::GameObject& o = e.CreateObject(r.what, &world.transform());
    o.transform().SetLocalPosition({0, -0.5f, 0});
    o.transform().SetLocalScale({r.scale, 1.5f * r.scale, r.scale});
    o.transform().SetLocalRotation(eng::Quat::AngleAxis(r.turn, eng::Vec3::Up()));
    Build(o, r.kind);
    Sight sight = seen.Look(e, world, yaw);
    ASSERT_FALSE(sight.pieces.empty()) << r.what;
    ExpectSame(sight.pieces.back().shape, InTheWorld(o, yaw), r.what);
    // Looked at again after a turn and a shrink, as a piece swings and is drawn in.
    o.transform().SetLocalScale({0.8f * r.scale, 1.2f * r.scale, 0.8f * r.scale});
    o.transform().SetLocalRotation(eng::Quat::Euler(0, r.turn + 37.0f, 0));
    sight = seen.Look(e, world, yaw);
    ExpectSame(sight.pieces.back().shape, InTheWorld(o, yaw), std::string(r.what) + ", turned and shrunk");
    o.SetActive(false);
  }
}

TEST(Perception, APieceIsSeenAfreshWhenItsCollidersChange) {
  eng::Engine e;
  eng::GameObject& world = e.CreateObject("World");
  Perception seen;
  seen.reactionSeconds = 0;
  eng::GameObject& o = e.CreateObject("piece", &world.transform());
  o.transform().SetLocalScale({2, 3, 2});
  auto& ring = o.AddComponent<eng::CompoundCollider>(eng::CompoundCollider::AnnularSector(4, 5, -20, 20));
  o.AddComponent<eng::CircleCollider>(0.5f, Vec2{0, 8});
  ExpectSame(seen.Look(e, world, 0).pieces.at(0).shape, InTheWorld(o, 0), "both on");
  ring.SetEnabled(false);
  ExpectSame(seen.Look(e, world, 0).pieces.at(0).shape, InTheWorld(o, 0), "the ring off");
  // Off the centre the outline no longer turns with the piece: seen corner by corner.
  o.transform().SetLocalPosition({1, 0, 0});
  ExpectSame(seen.Look(e, world, 0).pieces.at(0).shape, InTheWorld(o, 0), "off the centre");
}

// The kill balls are picked out of the bodies the engine keeps, in the
// order of its objects (a slot freed early is taken by a later ball), and
// not one on its way out.
TEST(Perception, KillBallsAreSeenInTheOrderOfTheEnginesObjects) {
  eng::Engine e;
  eng::GameObject& world = e.CreateObject("World");
  Perception seen;
  seen.reactionSeconds = 0;
  const auto ball = [&](const char* name, float x) -> eng::GameObject& {
    eng::GameObject& o = e.CreateObject(name);
    o.AddTag(rf::Tag::KillBall);
    o.transform().SetLocalPosition({x, 0, 10});
    o.AddComponent<eng::Rigidbody>().SetVelocity({0, 0, -3});
    o.AddComponent<eng::CircleCollider>(0.45f);
    return o;
  };
  eng::GameObject& spare = e.CreateObject("spare");
  ball("first made", 1);
  e.DestroyImmediate(spare);
  ball("made in the freed slot", -1);
  e.Destroy(ball("going", 3));
  std::vector<float> want;
  for (eng::GameObject* o : e.FindObjectsWithTag(rf::Tag::KillBall))
    want.push_back(AngleOf({o->transform().position().x, o->transform().position().z}));
  ASSERT_EQ(want.size(), 2u);
  ASSERT_LT(want[0], 0.0f) << "the freed slot comes first";
  const Sight sight = seen.Look(e, world, 0);
  ASSERT_EQ(sight.balls.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(sight.balls[i].angle, want[i]) << i;
}

}  // namespace
