#pragma once
// What the game asks of the device it runs on: vibration, opening a web
// address, internet reachability, the platform and the product name. One
// Device per engine, in its context; tests and headless runs switch the
// outward effects off (dryRun, overrides) and watch the observers instead.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace eng {

enum class NetworkReachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };
const char* ToString(NetworkReachability reachability);

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, IPhonePlayer, Android, Other };
const char* ToString(RuntimePlatform platform);
// From SDL_GetPlatform()'s names ("Linux", "Windows", "Mac OS X", "iOS", "Android").
RuntimePlatform PlatformFromSdlName(std::string_view name);

struct DeviceInfo {
  std::string productName = "Ringfall";
  RuntimePlatform platform = PlatformFromSdlName(CurrentSdlPlatformName());
  static std::string_view CurrentSdlPlatformName();
};

// Why a URL may not be opened, or empty when it may: http and https only,
// with a host, printable ASCII without spaces.
std::optional<std::string> UrlRefusal(std::string_view url);

// The real internet check: any interface other than loopback up and running.
NetworkReachability ProbeNetworkInterfaces();

class Device {
 public:
  // The engine's device services, created on first use.
  static Device& Of(Engine& engine);

  explicit Device(Engine& engine);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  DeviceInfo info;

  // A short rumble (80 ms) on the first haptic device with rumble, else a log line.
  void Vibrate();
  // False: never touch SDL's haptic subsystem (headless runs, tests).
  bool useHapticDevice = true;
  // Told of every Vibrate; true when a device rumbled.
  std::function<void(bool rumbled)> onVibrate;

  // Opens an http or https address in the system's browser; refuses anything
  // else with a log line. Returns whether it was accepted.
  bool OpenURL(std::string_view url);
  // Accepts and reports as usual, but opens nothing.
  bool dryRun = false;
  // Told of every OpenURL, accepted or not.
  std::function<void(std::string_view url, bool accepted)> onOpenURL;

  NetworkReachability internetReachability() const;
  // Replaces the real check when set.
  std::optional<NetworkReachability> reachabilityOverride;

  RuntimePlatform platform() const { return info.platform; }
  const std::string& productName() const { return info.productName; }

 private:
  struct Haptic;
  bool OpenHaptic();

  Engine& engine_;
  std::unique_ptr<Haptic> haptic_;
  bool hapticProbed_ = false;
};

}  // namespace eng
