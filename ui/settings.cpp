/*
 * Keeps the player's sound, vibration and name choices in the preferences and announces changes.
 * The switches go through StoreFlag, which reports only a real change; a name passes
 * UsernameToStore first and is reported whenever it is accepted. Listeners sit in one
 * SettingChanges per engine context, which is emptied when a scene unloads, so a new scene has to
 * register its own. Preferences may be absent; the readers then answer sound on, vibration on and
 * the default name.
 */
#include "ui/settings.h"

#include <unicode/uchar.h>

#include "engine/audio/audio_source.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/utf8.h"
#include "game/game_manager.h"
#include "game/pref_keys.h"

namespace rf {

namespace {

eng::Preferences* PrefsOf(eng::Engine& e) { return e.FindContext<eng::Preferences>(); }

// Stores a setting and, when that changes it, tells the trace and the
// listeners (sound switched off again at start is no change).
void StoreFlag(eng::Engine& e, std::string_view key, int value) {
  auto* p = PrefsOf(e);
  // The comparison has to come before the write, which would overwrite the old value. A missing
  // key reads as 0, so storing 0 for the first time is no change, while storing 1 is one. Without
  // preferences there is nothing to compare with, and every call counts as a change.
  const bool changed = !p || p->GetInt(key, 0) != value;
  if (p) p->SetInt(key, value);
  if (!changed) return;
  e.trace().Emit("setting", {{"key", key}, {"value", value}});
  SettingChanges::Of(e).Publish({key, std::to_string(value)});
}

// Only an exact 1 counts as set; a missing key, another number or absent preferences read as not
// set.
bool FlagSet(eng::Engine& e, std::string_view key) {
  auto* p = PrefsOf(e);
  return p && p->GetInt(key, 0) == 1;
}

}  // namespace

SettingChanges& SettingChanges::Of(eng::Engine& engine) {
  if (auto* c = engine.FindContext<SettingChanges>()) return *c;
  auto made = std::make_shared<SettingChanges>();
  // Listeners belong to the scene that added them.
  std::weak_ptr<SettingChanges> weak = made;
  // The hook holds a weak pointer, so it does not keep the object alive and does nothing once the
  // object is gone.
  engine.hooks().sceneUnloading.push_back([weak] {
    if (auto live = weak.lock()) live->listeners_.clear();
  });
  engine.SetContext<SettingChanges>(made);
  return *made;
}

void SetMasterVolume(eng::Engine& engine, float volume) {
  eng::AudioSystem& audio = eng::AudioOf(engine);
  const float before = audio.MasterVolume();
  audio.SetMasterVolume(volume);
  // Compares what the audio system reports before and after, not the argument, so the trace
  // carries the volume actually in force.
  if (audio.MasterVolume() != before) engine.trace().Emit("volume", {{"volume", audio.MasterVolume()}});
}

// ------------------------------------------------------------------ sound

void SoundSettings::Start() {
  // Raises the event without touching the volume itself. A listener that answers with DisableSound
  // stores the same 1 again, which StoreFlag does not report.
  if (FlagSet(engine(), prefs::SoundDisabled)) onSoundDisabledOnStart.Invoke();
}

void SoundSettings::DisableSound() {
  SetMasterVolume(engine(), 0);
  StoreFlag(engine(), prefs::SoundDisabled, 1);
}

void SoundSettings::EnableSound() {
  SetMasterVolume(engine(), 1);
  StoreFlag(engine(), prefs::SoundDisabled, 0);
}

bool SoundSettings::SoundOn(eng::Engine& engine) { return !FlagSet(engine, prefs::SoundDisabled); }

// -------------------------------------------------------------- vibration

void SettingsVibration::Start() {
  if (FlagSet(engine(), prefs::VibrationDisabled)) onVibrationDisabledOnStart.Invoke();
}

void SettingsVibration::DisableVibrations() { StoreFlag(engine(), prefs::VibrationDisabled, 1); }
void SettingsVibration::EnableVibrations() { StoreFlag(engine(), prefs::VibrationDisabled, 0); }

// Read as the game manager reads it at a death: only 0 (or nothing) is on.
bool SettingsVibration::VibrationOn(eng::Engine& engine) {
  auto* p = PrefsOf(engine);
  // FlagSet would not do here: a stored 2 is not "set" for it, yet it turns vibration off in this
  // reading.
  return !p || p->GetInt(prefs::VibrationDisabled, 0) == 0;
}

// ------------------------------------------------------------------- name

std::optional<std::string> UsernameToStore(std::string_view typed) {
  // A length changed by Sanitize is taken as the sign of invalid UTF-8, so the decoding loop below
  // only runs on text that passed this test.
  if (eng::utf8::Sanitize(typed).size() != typed.size()) return std::nullopt;
  std::size_t utf16Units = 0;
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < typed.size(); i += eng::utf8::SequenceLength(typed, i)) {
    const char32_t c = eng::utf8::DecodeAt(typed, i);
    if (u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR) return std::nullopt;
    points.push_back(c);
    // Code points above 0xFFFF need two UTF-16 units. A single emoji such as U+1F600 therefore
    // counts 2 and reaches the minimum, while a lone "a" counts 1 and is refused.
    utf16Units += c > 0xFFFF ? 2 : 1;
  }
  // Empty input ends here with 0 units. Whatever gets past has at least one code point, which
  // points[0] below depends on.
  if (utf16Units < 2) return std::nullopt;
  if (points.size() > kMaxUsernameLength) points.resize(kMaxUsernameLength);
  // ICU's simple mapping: one character in, one out, so the rest stays put.
  points[0] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(points[0])));
  std::string out;
  for (char32_t c : points) eng::utf8::Append(out, c);
  return out;
}

void SetUsername::OnEnable() {
  const std::string name = GetUsername();
  if (auto* t = usernameText.Get()) t->SetText(name);
  // In the field the default is only a hint: typing replaces it.
  if (auto* f = usernameField.Get()) {
    auto* p = PrefsOf(engine());
    f->placeholder = std::string(prefs::kDefaultUsername);
    // The field stays empty until a name has been stored, although the plain text above then shows
    // the default.
    f->SetText(p && p->HasKey(prefs::Username) ? name : std::string());
  }
}

std::string SetUsername::GetUsername() const {
  auto* p = PrefsOf(engine());
  return p ? p->GetString(prefs::Username, prefs::kDefaultUsername) : std::string(prefs::kDefaultUsername);
}

void SetUsername::SetUsernameNow(const std::string& username) {
  std::optional<std::string> name = UsernameToStore(username);
  if (!name) {
    // Refused text may be invalid UTF-8, so its sanitized form is logged. The name stored earlier
    // stays as it was.
    engine().log().Info("settings: the name \"" + eng::utf8::Sanitize(username) + "\" was not taken");
    return;
  }
  if (auto* p = PrefsOf(engine())) p->SetString(prefs::Username, *name);
  engine().trace().Emit("setting", {{"key", prefs::Username}, {"value", *name}});
  // Listeners receive the name as stored, not as typed: "anna" arrives as "Anna".
  SettingChanges::Of(engine()).Publish({prefs::Username, *name});
}

// ------------------------------------------------------------------- wipe

void PreferencesDelete::DeleteAll() {
  if (auto* p = PrefsOf(engine())) p->DeleteAll();
  // The stored sound flag is back at "on"; so is what is heard.
  SetMasterVolume(engine(), 1);
  // The reset comes after the wipe, so the game manager starts over with the stored data already
  // deleted.
  if (auto* gm = gameManager.Get()) gm->ResetGame();
}

// ------------------------------------------------------------------ sound

void SoundPlayer::PlaySound() {
  if (sound) eng::AudioSource::PlayClipOnce(engine(), sound, volume);
}

}  // namespace rf
