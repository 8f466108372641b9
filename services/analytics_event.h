#pragma once
// One analytics report as the store keeps it and the uploader sends it: a
// name and a few named parameters, each a whole number or a text.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace rf {

using AnalyticsValue = std::variant<std::int64_t, std::string>;

struct AnalyticsEvent {
  std::string name;
  std::vector<std::pair<std::string, AnalyticsValue>> params;

  std::optional<std::int64_t> Int(const std::string& key) const;
  const std::string* Text(const std::string& key) const;
};

// The names the game reports under. The level-start and post-score events and
// their parameters are the service's predefined ones.
namespace analytics_names {
inline constexpr const char* kLevelStart = "level_start";
inline constexpr const char* kPostScore = "post_score";
inline constexpr const char* kScreenView = "screen_view";
inline constexpr const char* kAppActivation = "app_activation";
inline constexpr const char* kLevelName = "level_name";
inline constexpr const char* kLevel = "level";
inline constexpr const char* kSuccess = "success";
inline constexpr const char* kScore = "score";
inline constexpr const char* kScreenName = "screen_name";
inline constexpr const char* kScreenClass = "screen_class";
}  // namespace analytics_names

// JSON text of a string, quoted and escaped (control characters as \u00XX).
std::string JsonQuoted(const std::string& text);
// {"k":v,...} of the parameters.
std::string ParamsJson(const AnalyticsEvent& event);

}  // namespace rf
