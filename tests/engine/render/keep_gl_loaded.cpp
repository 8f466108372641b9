// LeakSanitizer reports what Mesa leaves behind, but by the time it looks
// SDL has unloaded the GL driver, so those stacks have no module names and
// lsan.supp cannot match them. Pinning the driver libraries keeps the names.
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
