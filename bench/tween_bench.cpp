// The cost of one frame's tween step with a busy arena's worth of pieces.
#include <benchmark/benchmark.h>

#include "engine/tween/tween.h"

namespace {

void BM_AdvanceThousandScaleTweens(benchmark::State& state) {
  eng::Engine engine;
  eng::Tweens tweens(engine);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    eng::GameObject& obj = engine.CreateObject("piece");
    // Endless, so every iteration measures the same number of running tweens.
    tweens.Scale(obj, {2, 2, 2}, 0.5f).SetEase(eng::Ease::OutQuad).SetLoopPingPong();
  }
  tweens.Advance(1.0f / 60.0f);  // start values read outside the timing
  for (auto _ : state) {
    tweens.Advance(1.0f / 60.0f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AdvanceThousandScaleTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
