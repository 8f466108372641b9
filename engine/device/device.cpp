/*
 * Connects the game's requests to SDL and the operating system: rumble, web addresses, network
 * state and platform names. Device::Of keeps one Device in the engine's context. Vibrate and
 * OpenURL tell their observer the outcome whether or not the action worked. Addresses must pass
 * UrlRefusal before SDL sees them, and haptic hardware is opened at the first rumble that needs
 * it, then held until the Device is destroyed.
 */
#include "engine/device/device.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <ifaddrs.h>
#include <net/if.h>

#include <cctype>
#include <string>

namespace eng {

namespace {

constexpr Uint32 kRumbleMs = 80;
constexpr float kRumbleStrength = 0.75f;

// Only s is lowered, so prefix must already be lower case. The cast matters because tolower is
// undefined for negative char values.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// A URL for a log line: control characters would break the line.
std::string Printable(std::string_view s) {
  constexpr std::size_t kMax = 200;
  std::string out;
  for (char c : s.substr(0, kMax)) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  if (s.size() > kMax) out += "...";
  return out;
}

}  // namespace

const char* ToString(NetworkReachability r) {
  switch (r) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ViaCarrierData: return "ViaCarrierData";
    case NetworkReachability::ViaLocalAreaNetwork: return "ViaLocalAreaNetwork";
  }
  return "?";
}

const char* ToString(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::Other: return "Other";
  }
  return "?";
}

RuntimePlatform PlatformFromSdlName(std::string_view name) {
  if (name == "Linux") return RuntimePlatform::LinuxPlayer;
  if (name == "Windows") return RuntimePlatform::WindowsPlayer;
  if (name == "Mac OS X") return RuntimePlatform::OSXPlayer;
  if (name == "iOS") return RuntimePlatform::IPhonePlayer;
  if (name == "Android") return RuntimePlatform::Android;
  return RuntimePlatform::Other;
}

std::string_view DeviceInfo::CurrentSdlPlatformName() {
#ifdef __EMSCRIPTEN__
  // SDL names every browser "Emscripten"; a page on a touch screen is a phone
  // or tablet to the game (its words say "Tap"), an Apple one by its agent.
  const int touch = EM_ASM_INT({
    if (!(navigator.maxTouchPoints > 0)) return 0;
    return /iPhone|iPad|iPod/.test(navigator.userAgent) ? 2 : 1;
  });
  if (touch == 2) return "iOS";
  if (touch == 1) return "Android";
#endif
  return SDL_GetPlatform();
}

std::optional<std::string> UrlRefusal(std::string_view url) {
  std::size_t schemeLen = 0;
  if (StartsWithNoCase(url, "https://"))
    schemeLen = 8;
  else if (StartsWithNoCase(url, "http://"))
    schemeLen = 7;
  else
    return std::string("not an http or https address");
  // The whole address is checked, not just the host, leaving bytes 0x21 to 0x7e. OpenURL relies on
  // this to log an accepted address as it stands.
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return std::string("contains a space or a control or non-ASCII character");
  }
  const std::string_view rest = url.substr(schemeLen);
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
    return std::string("has no host");
  return std::nullopt;
}

// Looks at local interfaces only and contacts nothing, so a network without internet still counts
// as reachable. It never reports ViaCarrierData, and a failed query counts as not reachable.
NetworkReachability ProbeNetworkInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  // Frees the list on both returns below.
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  constexpr unsigned kUp = IFF_UP | IFF_RUNNING;
  for (const ifaddrs* a = list; a; a = a->ifa_next)
    if ((a->ifa_flags & kUp) == kUp && !(a->ifa_flags & IFF_LOOPBACK))
      return NetworkReachability::ViaLocalAreaNetwork;
  return NetworkReachability::NotReachable;
}

// ------------------------------------------------------------------ Device

struct Device::Haptic {
  std::unique_ptr<SDL_Haptic, decltype(&SDL_HapticClose)> device{nullptr, &SDL_HapticClose};
  bool subsystem = false;  // we started SDL's haptic subsystem
  ~Haptic() {
    // The device has to be closed before its subsystem quits. Left to the member's own destructor,
    // it would close after this body had run.
    device.reset();
    if (subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  }
};

Device& Device::Of(Engine& engine) {
  if (Device* d = engine.FindContext<Device>()) return *d;
  auto d = std::make_shared<Device>(engine);
  engine.SetContext<Device>(d);
  return *d;
}

Device::Device(Engine& engine) : engine_(engine) {}
// Defined here because unique_ptr needs the complete Haptic type to delete it.
Device::~Device() = default;

bool Device::OpenHaptic() {
  // One probe per Device, and failure is remembered too, so hardware plugged in later is not
  // found.
  if (hapticProbed_) return haptic_ && haptic_->device;
  hapticProbed_ = true;
  haptic_ = std::make_unique<Haptic>();
  // Failure here is reported by Vibrate's own line.
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return false;
  haptic_->subsystem = true;
  const int count = SDL_NumHaptics();
  // Stops at the first device that opens, supports rumble and initialises; one that fails a later
  // check is closed before the next is tried.
  for (int i = 0; i < count && !haptic_->device; ++i) {
    haptic_->device.reset(SDL_HapticOpen(i));
    if (!haptic_->device) continue;
    if (SDL_HapticRumbleSupported(haptic_->device.get()) != SDL_TRUE ||
        SDL_HapticRumbleInit(haptic_->device.get()) != 0)
      haptic_->device.reset();
  }
  return haptic_->device != nullptr;
}

void Device::Vibrate() {
  bool rumbled = false;
  // The flag is tested first, so when it is false OpenHaptic never runs and SDL's haptic subsystem
  // stays untouched.
  if (useHapticDevice && OpenHaptic())
    rumbled = SDL_HapticRumblePlay(haptic_->device.get(), kRumbleStrength, kRumbleMs) == 0;
  if (!rumbled) engine_.log().Info("Vibrate (no haptic device)");
  if (onVibrate) onVibrate(rumbled);
}

bool Device::OpenURL(std::string_view url) {
  if (auto why = UrlRefusal(url)) {
    // A refused address may hold control characters or be very long, hence Printable here and not
    // in the lines below.
    engine_.log().Info("OpenURL refused (" + *why + "): " + Printable(url));
    if (onOpenURL) onOpenURL(url, false);
    return false;
  }
  // SDL needs a terminated string, which a string_view does not promise.
  const std::string u(url);
  bool accepted = true;
  if (dryRun) {
    engine_.log().Info("OpenURL (dry run): " + u);
  } else if (SDL_OpenURL(u.c_str()) != 0) {
    engine_.log().Error("OpenURL failed: " + u + ": " + SDL_GetError());
    accepted = false;
  } else {
    engine_.log().Info("OpenURL: " + u);
  }
  // A dry run reports true here, just like a real opening.
  if (onOpenURL) onOpenURL(url, accepted);
  return accepted;
}

NetworkReachability Device::internetReachability() const {
  // The real check runs again on each call; nothing is cached.
  return reachabilityOverride ? *reachabilityOverride : ProbeNetworkInterfaces();
}

}  // namespace eng
