#pragma once
// The settings behind the settings panel: sound, vibration, the user's name,
// the wipe of all stored data and the button sound. Each stores its choice at
// once; switches and buttons of the scene call the operations.
//
// Every change a player makes is published as a SettingChange (and traced as
// "setting"): whoever reports settings elsewhere (analytics) listens through
// SettingChanges::Of(engine).Listen.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/event.h"

namespace eng {
class Text;
class InputField;
struct AudioClip;
}  // namespace eng

namespace rf {

class GameManager;

// One change of a setting. `key` is its preference key; `value` is what was
// stored: "0"/"1" for the flags, the stored name for "Username".
struct SettingChange {
  std::string_view key;
  std::string value;
};

class SettingChanges {
 public:
  using Listener = std::function<void(const SettingChange&)>;
  static SettingChanges& Of(eng::Engine& engine);
  void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }
  void Publish(const SettingChange& change) const {
    for (const auto& l : listeners_) l(change);
  }

 private:
  std::vector<Listener> listeners_;
};

// Sets the master volume and traces it when it changes.
void SetMasterVolume(eng::Engine& engine, float volume);

class SoundSettings : public eng::Component {
 public:
  eng::Event onSoundDisabledOnStart;
  void Start() override;
  void DisableSound();
  void EnableSound();
  // What the panel's switch does: off when on, on when off.
  void ToggleSound() { SoundOn(engine()) ? DisableSound() : EnableSound(); }
  static bool SoundOn(eng::Engine& engine);
};

class SettingsVibration : public eng::Component {
 public:
  eng::Event onVibrationDisabledOnStart;
  void Start() override;
  void DisableVibrations();
  void EnableVibrations();
  void ToggleVibrations() { VibrationOn(engine()) ? DisableVibrations() : EnableVibrations(); }
  static bool VibrationOn(eng::Engine& engine);
};

// The longest name kept, in characters (code points).
inline constexpr std::size_t kMaxUsernameLength = 24;

// What a typed name is stored as, or nothing when it is refused: names shorter
// than two UTF-16 units, invalid UTF-8 and control characters are refused; the
// first character is upper-cased as a Unicode character; names are cut to
// kMaxUsernameLength characters. No trimming.
std::optional<std::string> UsernameToStore(std::string_view typed);

class SetUsername : public eng::Component {
 public:
  // Where the stored name shows: a plain text or the name field.
  eng::Ref<eng::Text> usernameText;
  eng::Ref<eng::InputField> usernameField;

  void OnEnable() override;
  std::string GetUsername() const;
  void SetUsernameNow(const std::string& username);
};

class PreferencesDelete : public eng::Component {
 public:
  eng::Ref<GameManager> gameManager;
  void DeleteAll();
};

class SoundPlayer : public eng::Component {
 public:
  std::shared_ptr<const eng::AudioClip> sound;
  float volume = 0.6f;
  void PlaySound();
};

}  // namespace rf
