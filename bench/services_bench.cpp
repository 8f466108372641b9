// A frame of the game while the analytics uploader is stuck on an endpoint
// that accepts the connection and never answers: the frame's reports go to
// the store's writer and nothing on the frame thread waits for the network.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "engine/core/engine.h"
#include "services/analytics.h"
#include "tests/services/loopback_socket.h"

namespace {

struct HangingEndpoint {
  // The kernel accepts; nobody ever reads or answers.
  HangingEndpoint() { fd = rf::testing::ListenOnLoopback(64, port); }
  ~HangingEndpoint() { ::close(fd); }
  int fd = -1;
  int port = 0;
};

void BM_FrameWhileUploadHangs(benchmark::State& state) {
  HangingEndpoint endpoint;
  auto dir = std::filesystem::temp_directory_path() / ("rf-bench-upload-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    eng::Engine engine;
    engine.log().SetEcho(false);
    auto& s = engine.Context<rf::AnalyticsSettings>();
    s.storeFile = dir / "analytics.db";
    s.endpoint = "http://127.0.0.1:" + std::to_string(endpoint.port) + "/events";
    auto& manager = engine.CreateObject("Services").AddComponent<rf::AnalyticsManager>();
    engine.Frame(1.0f / 60);
    int level = 0;
    for (auto _ : state) {
      // A busy frame's worth of reports, then the frame itself.
      manager.OnLevelStart(level);
      manager.OnLevelEnd(level, true);
      manager.SetScreen("Promo");
      ++level;
      engine.Frame(1.0f / 60);
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameWhileUploadHangs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
