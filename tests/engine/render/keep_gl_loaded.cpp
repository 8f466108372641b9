// Mesa keeps allocations for the life of its driver. SDL unloads the driver
// when the last GL window goes, which turns them into leaks LeakSanitizer
// reports with no module names. Pinned for the whole test run they stay
// reachable, as in the game, whose window lives as long as the process.
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class KeepGlLoaded : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* lib : {"libGL.so.1", "libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);  // absent on other systems: fine
  }
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new KeepGlLoaded);

}  // namespace
