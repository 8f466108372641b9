#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using eng::BoxCollider;
using eng::CircleCollider;
using eng::Collider;
using eng::Collision;
using eng::CompoundCollider;
using eng::Engine;
using eng::GameObject;
using eng::PhysicsWorld;
using eng::Quat;
using eng::RaycastHit;
using eng::Rigidbody;
using eng::Vec3;

constexpr float kStep = 1.0f / 60.0f;

// Writes "me<other" for a trigger enter and "me*other" (+rb when the other
// side has a rigid body) for a solid one.
class Recorder : public eng::Component {
 public:
  explicit Recorder(std::vector<std::string>& log) : log_(log) {}
  void OnTriggerEnter(Collider& other) override {
    log_.push_back(gameObject().name() + "<" + other.gameObject().name());
    if (onTrigger) onTrigger(other);
  }
  void OnCollisionEnter(const Collision& c) override {
    log_.push_back(gameObject().name() + "*" + c.gameObject->name() + (c.rigidbody ? "+rb" : ""));
    EXPECT_EQ(c.rigidbody, c.collider->attachedRigidbody());
  }
  std::function<void(Collider&)> onTrigger;

 private:
  std::vector<std::string>& log_;
};

// One running game with a physics world; a struct so that table cases can
// each build a fresh one.
struct Arena {
  Arena() { engine.log().SetEcho(false); }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(kStep);
  }
  GameObject& Circle(const std::string& name, Vec3 at, float radius, bool trigger = false,
                     eng::Transform* parent = nullptr) {
    GameObject& o = engine.CreateObject(name, parent);
    o.transform().SetPosition(at);
    o.AddComponent<Recorder>(events);
    o.AddComponent<CircleCollider>(radius).SetIsTrigger(trigger);
    return o;
  }
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  Engine engine;
  PhysicsWorld& world = PhysicsWorld::Of(engine);
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST(PhysicsEnter, OncePerPairWhileOverlappingAndAgainAfterSeparating) {
  Arena a;
  a.Circle("T", {0, 0, 0}, 1, true);
  GameObject& b = a.Circle("B", {1.5f, 0, 0}, 1);
  a.Step(5);
  EXPECT_EQ(a.Take(), (Events{"T<B", "B<T"}));
  EXPECT_EQ(a.world.touchingPairCount(), 1u);

  b.transform().SetPosition({2.5f, 0, 0});
  a.Step(2);
  EXPECT_TRUE(a.Take().empty());
  EXPECT_EQ(a.world.touchingPairCount(), 0u);

  b.transform().SetPosition({1.9f, 0, 0.2f});
  a.Step(3);
  EXPECT_EQ(a.Take(), (Events{"T<B", "B<T"}));
}

TEST(PhysicsEnter, DeliveredInColliderOrder) {
  Arena a;
  a.Circle("A", {1.5f, 0, 0}, 0.6f, true);
  a.Circle("B", {0, 0, 1.5f}, 0.6f, true);
  a.Circle("C", {-1.5f, 0, 0}, 0.6f, true);
  a.Circle("X", {0, 0, 0}, 1);
  a.Step();
  EXPECT_EQ(a.Take(), (Events{"A<X", "X<A", "B<X", "X<B", "C<X", "X<C"}));
}

TEST(PhysicsEnter, SolidContactNeedsARigidBody) {
  struct Case {
    const char* name;
    bool triggerA;
    bool bodyOnA;
    bool bUnderBody;  // B is a child of an object "Body" with a rigid body
    bool aUnderBody;  // A is a child of that same body too
    Events expected;
  };
  const Case cases[] = {
      {"two solids, no body", false, false, false, false, {}},
      {"body on A", false, true, false, false, {"A*B", "B*A+rb"}},
      {"B's body on its parent", false, false, true, false, {"A*Body+rb", "B*A"}},
      {"trigger needs no body", true, false, false, false, {"A<B", "B<A"}},
      {"one body's own colliders", false, false, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arena a;
    GameObject& body = a.engine.CreateObject("Body");
    body.AddComponent<Rigidbody>();
    body.transform().SetPosition({0, 0, 0});
    GameObject& oa = a.Circle("A", {0, 0, 0}, 1, c.triggerA, c.aUnderBody ? &body.transform() : nullptr);
    if (c.bodyOnA) oa.AddComponent<Rigidbody>();
    a.Circle("B", {1, 0, 0}, 1, false, c.bUnderBody ? &body.transform() : nullptr);
    a.Step(2);
    EXPECT_EQ(a.Take(), c.expected);
  }
}

// A ring segment under the rotated, shrunk world object: contacts follow the
// segment to where it is now, and its concave inside stays empty.
TEST(PhysicsShapes, ScaledRotatedCompoundOverlapsWhereItIsNow) {
  Arena a;
  GameObject& world = a.engine.CreateObject("World");
  GameObject& ring = a.engine.CreateObject("Ring", &world.transform());
  ring.AddComponent<CompoundCollider>(CompoundCollider::AnnularSector(4, 6, 0, 45)).SetIsTrigger(true);
  // A box stretched (2, 1, 0.5) and mirrored in x under the same parent.
  GameObject& box = a.engine.CreateObject("Box", &world.transform());
  box.transform().SetLocalScale({-2, 1, 0.5f});
  box.AddComponent<BoxCollider>(eng::Vec2{1, 1}).SetIsTrigger(true);

  auto polar = [](float deg, float r) {
    return Vec3{r * std::sin(deg * eng::kDegToRad), 0, r * std::cos(deg * eng::kDegToRad)};
  };
  a.Circle("old", polar(22.5f, 5), 0.02f);
  a.Step();
  EXPECT_EQ(a.Take(), (Events{"old<Ring"}));

  // A quarter turn carries +z to +x: the segment now spans 90..135 degrees,
  // radius 2..3; the box is 0.25 wide in x and 1 deep in z.
  world.transform().SetLocalEulerAngles({0, 90, 0});
  world.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
  struct Probe {
    const char* name;
    Vec3 at;
    const char* touches;  // the shape it should enter, or nullptr
  };
  const Probe probes[] = {
      {"mid", polar(112.5f, 2.5f), "Ring"},
      {"nearStart", polar(92, 2.1f), "Ring"},
      {"nearEnd", polar(133, 2.9f), "Ring"},
      {"unscaled", polar(112.5f, 5), nullptr},
      {"unrotated", polar(22.5f, 2.5f), nullptr},
      {"hollow", polar(112.5f, 1.9f), nullptr},  // inside the segment's hull, outside the segment
      {"beforeStart", polar(84, 2.5f), nullptr},
      {"afterEnd", polar(141, 2.5f), nullptr},
      {"boxDeep", {0, 0, 0.45f}, "Box"},
      {"boxNarrow", {0.1f, 0, 0}, "Box"},
      {"boxWide", {0.2f, 0, 0}, nullptr},
      {"boxBeyond", {0, 0, 0.56f}, nullptr},
  };
  for (const Probe& p : probes) a.Circle(p.name, p.at, 0.02f);
  a.Step();
  Events expected;
  for (const Probe& p : probes)
    if (p.touches) expected.push_back(std::string(p.name) + "<" + p.touches);
  EXPECT_EQ(a.Take(), expected);

  // A ray straight down through each probe finds the same shapes.
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    RaycastHit hits[4];
    int n = a.world.Raycast(p.at + Vec3{0, 5, 0}, {0, -1, 0}, 10, eng::kAllLayers, hits);
    std::string shape;
    for (int i = 0; i < n; ++i)
      if (hits[i].collider->gameObject().name() != p.name) shape = hits[i].collider->gameObject().name();
    EXPECT_EQ(shape, p.touches ? p.touches : "");
  }
}

TEST(PhysicsEnter, SwitchedOffCollidersTakeNoPartAndEnterAgainWhenBack) {
  struct Case {
    const char* name;
    std::function<void(GameObject& obj, bool on)> set;
  };
  const Case cases[] = {
      {"collider disabled", [](GameObject& o, bool on) { o.GetComponent<CircleCollider>()->SetEnabled(on); }},
      {"object inactive", [](GameObject& o, bool on) { o.SetActive(on); }},
      {"parent inactive", [](GameObject& o, bool on) { o.transform().parent()->gameObject().SetActive(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arena a;
    a.Circle("T", {0, 0, 0}, 1, true);
    GameObject& parent = a.engine.CreateObject("P");
    GameObject& b = a.Circle("B", {1, 0, 0}, 1, false, &parent.transform());
    c.set(b, false);
    a.Step(2);
    EXPECT_TRUE(a.Take().empty());
    c.set(b, true);
    a.Step(2);
    EXPECT_EQ(a.Take(), (Events{"T<B", "B<T"}));
    // Off for a step, then back.
    c.set(b, false);
    a.Step();
    EXPECT_EQ(a.world.touchingPairCount(), 0u);
    c.set(b, true);
    a.Step();
    EXPECT_EQ(a.Take(), (Events{"T<B", "B<T"}));
    // Off and on again between two steps still counts as leaving.
    c.set(b, false);
    c.set(b, true);
    a.Step();
    EXPECT_EQ(a.Take(), (Events{"T<B", "B<T"}));
  }
}

TEST(PhysicsEnter, ObjectDestroyedByACallbackGetsNothingMoreThatStep) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
    Arena a;
    GameObject& killer = a.Circle("Killer", {0, 0, 0}, 1, true);
    a.Circle("Victim", {1.5f, 0, 0}, 1);
    a.Circle("Witness", {3, 0, 0}, 1, true);  // touches the victim only
    Engine& engine = a.engine;
    killer.GetComponent<Recorder>()->onTrigger = [&engine, immediate](Collider& other) {
      GameObject& o = other.gameObject();
      if (immediate)
        engine.DestroyImmediate(o);
      else
        engine.Destroy(o);
    };
    a.Step();
    EXPECT_EQ(a.Take(), (Events{"Killer<Victim"}));
    a.Step(2);
    EXPECT_TRUE(a.Take().empty());
    EXPECT_EQ(a.world.touchingPairCount(), 0u);
    EXPECT_EQ(a.world.colliderCount(), 2u);
  }
}

TEST(PhysicsEnter, ObjectCreatedOverlappingEntersOnTheNextStep) {
  Arena a;
  GameObject& t = a.Circle("T", {0, 0, 0}, 1, true);
  a.Step();
  a.Circle("B", {0.5f, 0, 0}, 0.2f);
  EXPECT_TRUE(a.Take().empty());
  // T answers B by spawning another circle on top of itself.
  bool spawned = false;
  t.GetComponent<Recorder>()->onTrigger = [&](Collider&) {
    if (!spawned) a.Circle("Spawn", {0, 0, 0}, 0.2f);
    spawned = true;
  };
  a.Step();
  EXPECT_EQ(a.Take(), (Events{"T<B", "B<T"}));
  a.Step();
  EXPECT_EQ(a.Take(), (Events{"T<Spawn", "Spawn<T"}));
}

// Nothing moves, only the shapes change: the world shape is built anew all the same.
TEST(PhysicsShapes, ReshapedWhereItStandsMeetsWithItsNewShape) {
  Arena a;
  GameObject& t = a.Circle("T", {0, 0, 0}, 0.5f, true);
  GameObject& box = a.engine.CreateObject("Box");
  box.transform().SetPosition({2, 0, 0});
  box.AddComponent<Recorder>(a.events);
  auto& boxShape = box.AddComponent<BoxCollider>(eng::Vec2{1, 1});  // its near side at 1.5
  a.Step(2);
  EXPECT_TRUE(a.Take().empty());
  t.GetComponent<CircleCollider>()->SetRadius(1.2f);  // still short of it
  a.Step();
  EXPECT_TRUE(a.Take().empty());
  boxShape.SetSize({2, 2});  // its near side comes to 1
  a.Step();
  EXPECT_EQ(a.Take(), (Events{"T<Box", "Box<T"}));
  boxShape.SetSize({1, 1});
  a.Step();
  EXPECT_EQ(a.world.touchingPairCount(), 0u);
}

// Pairs in a crowded world come from the tree, in a sparse one from every
// collider's box: the same pairs either way, also once a world is crowded again
// after its shapes moved while the tree was not kept up.
TEST(PhysicsEnter, CrowdedAndSparseWorldsFindTheSamePairs) {
  Arena a;
  std::vector<GameObject*> row;
  for (int i = 0; i < 80; ++i)
    row.push_back(&a.Circle("T" + std::to_string(i), {1.5f * static_cast<float>(i), 0, 0}, 1, true));
  // Radius 1 each: circles closer than 2 overlap.
  auto expected = [&] {
    std::size_t n = 0;
    for (std::size_t i = 0; i < row.size(); ++i)
      for (std::size_t j = i + 1; j < row.size(); ++j)
        if (row[i]->activeSelf() && row[j]->activeSelf() &&
            (row[i]->transform().position() - row[j]->transform().position()).Length() < 2)
          ++n;
    return n;
  };
  a.Step();
  EXPECT_EQ(a.world.touchingPairCount(), 79u);
  // The last ten stay and move (the colliders met by the others' searches), the rest come back.
  for (std::size_t i = 0; i < 70; ++i) row[i]->SetActive(false);
  a.Step();
  EXPECT_EQ(a.world.touchingPairCount(), 9u);
  for (std::size_t i = 70; i < row.size(); ++i)
    row[i]->transform().SetPosition({3.0f * static_cast<float>(i - 70), 0, 0});
  a.Step();
  EXPECT_EQ(a.world.touchingPairCount(), 0u);
  for (std::size_t i = 0; i < 70; ++i) row[i]->SetActive(true);
  a.Step();
  EXPECT_EQ(a.world.touchingPairCount(), expected());
  EXPECT_GT(expected(), 79u);
}

TEST(PhysicsBodies, VelocityMovesInXZAndKeepsHeight) {
  Arena a;
  GameObject& ball = a.Circle("Ball", {1, 2, 1}, 0.5f);
  auto& rb = ball.AddComponent<Rigidbody>();
  rb.SetVelocity({3, 7, -6});
  GameObject& held = a.Circle("Held", {-5, 0, -5}, 0.5f);
  auto& heldBody = held.AddComponent<Rigidbody>();
  heldBody.SetVelocity({3, 0, 3});
  heldBody.SetIsKinematic(true);
  a.Circle("Wall", {2.5f, 0, -2}, 0.1f);  // solid, on the ball's path
  a.Step(30);
  Vec3 p = ball.transform().position();
  EXPECT_NEAR(p.x, 2.5f, 1e-3f);
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_NEAR(p.z, -2, 1e-3f);
  EXPECT_EQ(held.transform().position(), (Vec3{-5, 0, -5}));
  EXPECT_EQ(a.Take(), (Events{"Ball*Wall", "Wall*Ball+rb"}));
  EXPECT_EQ(rb.velocity(), (Vec3{3, 7, -6}));
}

TEST(PhysicsQueries, RaycastNearestFirstWithinMaskRangeAndBuffer) {
  Arena a;
  auto flat = [&](const char* name, Vec3 at, int layer, bool trigger, float radius) -> GameObject& {
    GameObject& o = a.Circle(name, at, radius, trigger);
    o.SetLayer(layer);
    return o;
  };
  GameObject& floor = a.engine.CreateObject("Floor");
  floor.SetLayer(8);
  floor.AddComponent<BoxCollider>(eng::Vec2{20, 20});
  flat("Mid", {0, 1, 0}, 9, false, 1);
  GameObject& top = flat("Top", {0, 2, 0}, 9, true, 1);
  flat("Aside", {5, 1, 0}, 9, false, 1);

  struct Case {
    const char* name;
    Vec3 origin, direction;
    float maxDistance;
    std::uint32_t mask;
    std::size_t capacity;
    std::vector<std::string> hits;
    float firstDistance;
  };
  const std::uint32_t l8 = eng::LayerBit(8), l9 = eng::LayerBit(9);
  const Case cases[] = {
      {"all, nearest first", {0, 10, 0}, {0, -2, 0}, 100, eng::kAllLayers, 10, {"Top", "Mid", "Floor"}, 8},
      {"floor layer", {0, 10, 0}, {0, -1, 0}, 100, l8, 10, {"Floor"}, 10},
      {"piece layer", {0, 10, 0}, {0, -1, 0}, 100, l9, 10, {"Top", "Mid"}, 8},
      {"short ray", {0, 10, 0}, {0, -1, 0}, 8.5f, eng::kAllLayers, 10, {"Top"}, 8},
      {"small buffer", {0, 10, 0}, {0, -1, 0}, 100, eng::kAllLayers, 2, {"Top", "Mid"}, 8},
      {"empty mask", {0, 10, 0}, {0, -1, 0}, 100, 0, 10, {}, 0},
      {"miss", {50, 10, 50}, {0, -1, 0}, 100, eng::kAllLayers, 10, {}, 0},
      {"pointing away", {0, -1, 0}, {0, -1, 0}, 100, eng::kAllLayers, 10, {}, 0},
      {"level ray", {0, 1, -5}, {0, 0, 1}, 100, eng::kAllLayers, 10, {}, 0},
      {"tilted", {3, 10, -7}, {-3, -10, 7}, 100, eng::kAllLayers, 10, {"Mid", "Floor"}, 0.9f * std::sqrt(158.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RaycastHit> buffer(c.capacity + 1);
    buffer.back().distance = -1;  // beyond the span: must stay untouched
    int n = a.world.Raycast(c.origin, c.direction, c.maxDistance, c.mask, std::span(buffer).first(c.capacity));
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(buffer[static_cast<std::size_t>(i)].collider->gameObject().name());
    EXPECT_EQ(names, c.hits);
    if (n > 0) {
      EXPECT_NEAR(buffer[0].distance, c.firstDistance, 1e-3f);
    }
    EXPECT_EQ(buffer.back().distance, -1);
  }
  // The tilted ray meets the middle disc at its own height.
  RaycastHit hit;
  ASSERT_EQ(a.world.Raycast({3, 10, -7}, {-3, -10, 7}, 100, l9, std::span(&hit, 1)), 1);
  EXPECT_NEAR(hit.point.x, 0.3f, 1e-4f);
  EXPECT_NEAR(hit.point.y, 1, 1e-4f);
  EXPECT_NEAR(hit.point.z, -0.7f, 1e-4f);
  // Switched-off colliders are not hit.
  top.GetComponent<CircleCollider>()->SetEnabled(false);
  ASSERT_EQ(a.world.Raycast({0, 10, 0}, {0, -1, 0}, 100, l9, std::span(&hit, 1)), 1);
  EXPECT_EQ(hit.collider->gameObject().name(), "Mid");

  Collider* found[4] = {};
  EXPECT_EQ(a.world.OverlapCircle({5.5f, 0, 0}, 0.1f, eng::kAllLayers, found), 2);
  EXPECT_EQ(found[0]->gameObject().name(), "Floor");
  EXPECT_EQ(found[1]->gameObject().name(), "Aside");
  EXPECT_EQ(a.world.OverlapCircle({5.5f, 0, 0}, 0.1f, l9, found), 1);
}

}  // namespace

namespace {

TEST(PhysicsLayers, IgnoredLayerPairsNeverEnterButRaysStillHit) {
  eng::Engine e;
  auto& world = eng::PhysicsWorld::Of(e);
  world.IgnoreLayerCollision(8, 0);
  struct Count : eng::Component {
    int enters = 0;
    void OnTriggerEnter(eng::Collider&) override { ++enters; }
  };
  eng::GameObject& surface = e.CreateObject("surface");
  surface.SetLayer(8);
  surface.AddComponent<eng::BoxCollider>(eng::Vec2{100, 100}).SetIsTrigger(true);
  auto& hits = surface.AddComponent<Count>();
  eng::GameObject& piece = e.CreateObject("piece");
  piece.AddComponent<eng::CircleCollider>(1.0f);
  eng::GameObject& other = e.CreateObject("other");
  other.SetLayer(3);
  other.AddComponent<eng::CircleCollider>(1.0f);
  for (int i = 0; i < 3; ++i) e.Frame(1.0f / 60.0f);
  EXPECT_EQ(hits.enters, 1) << "only the layer-3 object enters";
  EXPECT_TRUE(world.GetIgnoreLayerCollision(0, 8));
  std::array<eng::RaycastHit, 4> buf{};
  EXPECT_EQ(world.Raycast({0, 10, 0}, {0, -1, 0}, 100, eng::LayerBit(8), buf), 1);
}

}  // namespace
