/*
 * Exercises the Device service of an Engine: opening URLs, vibration, reachability and platform
 * reporting. Each fixture test gets its own Engine and collects its log lines, so a call can be
 * checked through the callback it fires, the value it returns and the line it logs. The address
 * filter and the platform name lookup are free functions, tested from tables without an Engine.
 */
#include "engine/device/device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eng::Device;
using eng::Engine;
using eng::NetworkReachability;
using eng::RuntimePlatform;

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() {
    engine.log().SetEcho(false);
    // The view is copied into a string, so the text can be checked after the log call has
    // returned.
    engine.log().Subscribe([this](eng::LogLevel, std::string_view m) { lines.emplace_back(m); });
  }
  Engine engine;
  // Needs engine to be built first, hence the member order. It also runs before the constructor
  // body subscribes, so anything logged while the service is created stays out of the exact line
  // counts.
  Device& device = Device::Of(engine);
  std::vector<std::string> lines;
};

TEST(UrlRefusal, OnlyWellFormedWebAddressesPass) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://example.com/app?id=1&x=%20", true},
      {"http://example.com", true},
      {"HTTPS://Example.com/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"http:/example.com", false},
      {"https://", false},
      {"https:///path", false},
      {"https://exa mple.com", false},
      {"https://example.com/\n", false},
      {"https://example.com/\x7f", false},
      {"https://ex\xc3\xa4mple.com", false},
      {"", false},
      {" https://example.com", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // UrlRefusal yields a value when it refuses, so an empty result means the address passes.
    EXPECT_EQ(!eng::UrlRefusal(c.url).has_value(), c.ok);
  }
}

TEST_F(DeviceTest, OpenUrlRefusesOtherSchemesAndAcceptsHttpsInDryRun) {
  // Set before the first call because the accepted address must be logged as a dry run.
  device.dryRun = true;
  std::vector<std::pair<std::string, bool>> seen;
  device.onOpenURL = [&](std::string_view url, bool accepted) { seen.emplace_back(url, accepted); };

  EXPECT_FALSE(device.OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(device.OpenURL("javascript:alert(1)"));
  EXPECT_TRUE(device.OpenURL("https://example.com/store"));

  // A fatal check, since the indexing below would run past the end if a call had gone unreported.
  // Refused calls reach the callback too.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(std::string("file:///etc/passwd"), false));
  EXPECT_EQ(seen[1].second, false);
  EXPECT_EQ(seen[2], std::make_pair(std::string("https://example.com/store"), true));
  ASSERT_EQ(lines.size(), 3u) << "one line per call";
  EXPECT_NE(lines[0].find("OpenURL refused"), std::string::npos);
  EXPECT_NE(lines[0].find("file:///etc/passwd"), std::string::npos);
  EXPECT_NE(lines[2].find("dry run"), std::string::npos);
}

TEST_F(DeviceTest, RefusedUrlLogLineCarriesNoControlCharacters) {
  device.dryRun = true;
  // The address is refused but still logged, and its line breaks must not split the entry in two.
  EXPECT_FALSE(device.OpenURL("ftp://x\n\rINJECTED"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find_first_of("\n\r"), std::string::npos);
}

TEST_F(DeviceTest, VibrateWithoutHapticDeviceLogsOncePerCall) {
  // Fixes the outcome as "no rumble" whatever hardware is attached, so the exact log text can be
  // compared.
  device.useHapticDevice = false;
  std::vector<bool> seen;
  device.onVibrate = [&](bool rumbled) { seen.push_back(rumbled); };
  device.Vibrate();
  device.Vibrate();
  EXPECT_EQ(seen, (std::vector<bool>{false, false}));
  EXPECT_EQ(lines, (std::vector<std::string>{"Vibrate (no haptic device)", "Vibrate (no haptic device)"}));
}

TEST_F(DeviceTest, VibrateWithRealProbeReportsEveryCall) {
  // Whatever hardware this machine has, each call is observed and nothing breaks.
  int calls = 0;
  device.onVibrate = [&](bool) { ++calls; };
  device.Vibrate();
  device.Vibrate();
  EXPECT_EQ(calls, 2);
}

TEST_F(DeviceTest, ReachabilityOverrideReplacesTheProbe) {
  for (auto r : {NetworkReachability::NotReachable, NetworkReachability::ViaCarrierData,
                 NetworkReachability::ViaLocalAreaNetwork}) {
    device.reachabilityOverride = r;
    EXPECT_EQ(device.internetReachability(), r);
  }
  // With no override, the answer must match a direct probe, which is not expected to report
  // carrier data.
  device.reachabilityOverride.reset();
  EXPECT_EQ(device.internetReachability(), eng::ProbeNetworkInterfaces());
  EXPECT_NE(device.internetReachability(), NetworkReachability::ViaCarrierData);
}

TEST(Platform, SdlNamesMapToPlatforms) {
  struct Case {
    const char* sdl;
    RuntimePlatform platform;
  };
  const Case cases[] = {
      {"Linux", RuntimePlatform::LinuxPlayer},   {"Windows", RuntimePlatform::WindowsPlayer},
      {"Mac OS X", RuntimePlatform::OSXPlayer},  {"iOS", RuntimePlatform::IPhonePlayer},
      {"Android", RuntimePlatform::Android},     {"Emscripten", RuntimePlatform::Other},
      {"", RuntimePlatform::Other},
  };
  // Names without a mapping, the empty one included, fall back to Other rather than failing.
  for (const Case& c : cases) EXPECT_EQ(eng::PlatformFromSdlName(c.sdl), c.platform) << c.sdl;
}

TEST_F(DeviceTest, InfoDefaultsAndIsShared) {
  EXPECT_EQ(device.productName(), "Ringfall");
#ifdef __linux__
  EXPECT_EQ(device.platform(), RuntimePlatform::LinuxPlayer);
#endif
  // Written through one reference and read through a second lookup, which shows that both reach
  // the same Device.
  device.info.platform = RuntimePlatform::Android;
  EXPECT_EQ(Device::Of(engine).platform(), RuntimePlatform::Android);
}

}  // namespace
