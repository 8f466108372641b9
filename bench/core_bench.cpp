// One frame of the engine with many live objects, each with one component.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

namespace {

struct Spinner : eng::Component {
  float angle = 0;
  void Update() override {
    angle += engine().deltaTime() * 90.0f;
    transform().SetLocalRotation(eng::Quat::AngleAxis(angle, eng::Vec3::Up()));
  }
};

void BM_FrameWithObjects(benchmark::State& state) {
  eng::Engine e;
  for (int i = 0; i < state.range(0); ++i) e.CreateObject("o").AddComponent<Spinner>();
  e.Frame(1.0f / 60.0f);
  for (auto _ : state) e.Frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithObjects)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
