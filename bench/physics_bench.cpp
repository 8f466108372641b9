// Cost of one physics step: ring segments (triggers) changing size under the
// turning world object, and balls flying about with rigid bodies. Each step
// moves everything, so every shape is rebuilt and the tree sees real motion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace {

using eng::Vec3;

// spread: waves of eight segments in bands that never overlap (as in play,
// where every piece shrinks at the same rate), neighbours in a wave touching
// at their ends. piled: every segment in the same band of the field, the
// worst case, with thousands of touching pairs.
struct Scene {
  Scene(int shapes, bool piled) {
    engine.log().SetEcho(false);
    world = &engine.CreateObject("World");
    const int rings = shapes * 3 / 5;
    float field = 0;
    for (int i = 0; i < rings; ++i) {
      eng::GameObject& piece = engine.CreateObject("Piece", &world->transform());
      piece.transform().SetLocalEulerAngles({0, 45.0f * static_cast<float>(i % 8), 0});
      float inner = piled ? 2.6f : 1.5f + 0.5f * static_cast<float>(i / 8);
      field = std::max(field, inner + 0.4f);
      // Non-uniform, as the templates are: only x and z reach the shape.
      piece.transform().SetLocalScale({1, 1.5f, 1});
      piece.AddComponent<eng::CompoundCollider>(eng::CompoundCollider::AnnularSector(inner, inner + 0.35f, 0, 45))
          .SetIsTrigger(true);
      pieces.push_back(&piece);
    }
    radius = piled ? 9.0f : field;
    for (int i = rings; i < shapes; ++i) {
      eng::GameObject& ball = engine.CreateObject("Ball");
      float a = static_cast<float>(i) * 2.399f;  // golden angle: an even spread
      float r = radius * std::sqrt(static_cast<float>(i - rings + 1) / static_cast<float>(shapes - rings + 1));
      ball.transform().SetPosition({r * std::sin(a), 0, r * std::cos(a)});
      ball.AddComponent<eng::CircleCollider>(0.15f);
      ball.AddComponent<eng::Rigidbody>().SetVelocity({3 * std::cos(a * 3), 0, 3 * std::sin(a * 3)});
      balls.push_back(&ball);
    }
  }

  void Frame() {
    ++frame;
    world->transform().SetLocalEulerAngles({0, 1.5f * static_cast<float>(frame), 0});
    // Every piece changes size every step; the same factor for all keeps waves apart.
    float s = 0.8f + 0.2f * std::sin(0.05f * static_cast<float>(frame));
    for (auto* p : pieces) p->transform().SetLocalScale({s, 1.5f * s, s});
    for (auto* b : balls) {
      Vec3 pos = b->transform().position();
      if (pos.x * pos.x + pos.z * pos.z > radius * radius)
        b->GetComponent<eng::Rigidbody>()->SetVelocity(-pos.Normalized() * 3.0f);
    }
    physics.Step(1.0f / 60.0f);
  }

  eng::Engine engine;
  eng::PhysicsWorld& physics = eng::PhysicsWorld::Of(engine);
  eng::GameObject* world = nullptr;
  std::vector<eng::GameObject*> pieces;
  std::vector<eng::GameObject*> balls;
  float radius = 0;
  int frame = 0;
};

void BM_PhysicsStep(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (int i = 0; i < 60; ++i) scene.Frame();  // settle the tree
  for (auto _ : state) scene.Frame();
  state.counters["touching"] = static_cast<double>(scene.physics.touchingPairCount());
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"shapes", "piled"})
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Args({200, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
