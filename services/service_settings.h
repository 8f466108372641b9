#pragma once
// Settings of the push, social and promotion services, kept in the engine
// context (engine.Context<rf::ServiceSettings>()); the program fills them.
// The addresses and ids are the publisher's configuration, not code.
#include <cstdlib>
#include <string>
#include <string_view>

namespace rf {

#ifndef RINGFALL_ASSETS_DIR
#define RINGFALL_ASSETS_DIR "assets"
#endif

inline std::string AssetsDir() {
  const char* env = std::getenv("RINGFALL_ASSETS");
  return env && *env ? env : RINGFALL_ASSETS_DIR;
}

struct ServiceSettings {
  // The push service's application id: 8-4-4-4-12 hexadecimal digits.
  std::string pushAppId = "3f2b8c1e-5d4a-4e7b-9c21-7a6d5e4f3b2a";
  std::string storePageUrl = "https://store.example.com/apps/ringfall-companion";
  std::string privacyPolicyUrl = "https://ringfall.example.com/privacy";
  std::string promoClip = AssetsDir() + "/promo/promo.mp4";
  bool pushFails = false;    // the simulated push service refuses the registration
  bool socialFails = false;  // the simulated social SDK does not initialise
};

// 36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits elsewhere.
inline bool IsUuid(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    char c = id[i];
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (hyphen ? c != '-' : !hex) return false;
  }
  return true;
}

}  // namespace rf
